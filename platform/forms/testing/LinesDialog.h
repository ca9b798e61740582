#pragma once
// Typing into a lines' dialog (a modal dialog with a plain text editor and OK) as a person
// does, once the click that opens it has brought it up.
#include <QApplication>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>

namespace vel::onscreen {

// From its construction on, watches for the lines' dialog; when it is shown, types Text into
// its editor and clicks OK. Typed() says whether that happened.
class TLinesDialogTyper {
public:
    explicit TLinesDialogTyper(const QString &Text) : FText(Text)
    {
        FPoll.setInterval(100);
        QObject::connect(&FPoll, &QTimer::timeout, [this] {
            QWidget *dialog = QApplication::activeModalWidget();
            auto *text = dialog ? dialog->findChild<QPlainTextEdit *>() : nullptr;
            auto *buttons = dialog ? dialog->findChild<QDialogButtonBox *>() : nullptr;
            if (!text || !buttons || !text->isVisible())
                return;
            FPoll.stop();
            QTest::keyClicks(text->viewport(), FText);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            FTyped = true;
        });
        FPoll.start();
    }
    TLinesDialogTyper(const TLinesDialogTyper &) = delete;
    TLinesDialogTyper &operator=(const TLinesDialogTyper &) = delete;

    bool Typed() const { return FTyped; }

private:
    QString FText;
    QTimer FPoll;
    bool FTyped = false;
};

} // namespace vel::onscreen
