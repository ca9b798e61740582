// The font and colour dialog components on a desktop: Qt's own dialogs come up and what a
// person sets there is what the component takes. Skips without a display.
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/PaletteDialogs.h"
#include "platform/forms/testing/Screenshot.h"
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

using namespace vel;

namespace {

// Waits for a modal dialog of type D, then lets Act work it as a person would; Came says one did.
template <class D> void WhenUp(const std::function<void(D *)> &Act, bool &Came)
{
    auto *poll = new QTimer;
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, [poll, Act, &Came] {
        auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        Came = true;
        Act(dialog);
    });
    poll->start();
}

void TypeInto(QLineEdit *Edit, const QString &Text)
{
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClicks(Edit, Text);
    QTest::keyClick(Edit, Qt::Key_Tab);
}

void ClickOk(QDialog *Dialog)
{
    QTest::mouseClick(Dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

} // namespace

TEST(PaletteDialogs, FontAndColourDialogsAreQtsOwnOnADesktop)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("forms_gui_tests");
    TDialogService &service = TDialogService::Instance();
    const auto mode = service.Mode();
    const auto restore = qScopeGuard([&] { service.SetMode(mode); });
    service.SetMode(TDialogService::dmInteractive);
    service.ClearAnswers();

    TColorDialog colour(nullptr);
    bool came = false;
    WhenUp<QColorDialog>([](QColorDialog *d) {
        for (QLineEdit *e : d->findChildren<QLineEdit *>())
            if (e->text().startsWith(u'#'))  // the "HTML:" box
                TypeInto(e, QStringLiteral("#ff0000"));
        ClickOk(d);
    }, came);
    EXPECT_TRUE(colour.Execute());
    EXPECT_TRUE(came) << "no colour dialog";
    EXPECT_EQ(colour.Color(), TColor(0x0000FF));  // red, in the class library's order

    TFontDialog font(nullptr);
    came = false;
    WhenUp<QFontDialog>([](QFontDialog *d) {
        for (QLineEdit *e : d->findChildren<QLineEdit *>())
            if (qobject_cast<const QIntValidator *>(e->validator()))  // the size box
                TypeInto(e, QStringLiteral("14"));
        ClickOk(d);
    }, came);
    EXPECT_TRUE(font.Execute());
    EXPECT_TRUE(came) << "no font dialog";
    EXPECT_EQ(font.Font()->Size(), 14);

    // Cancelled: nothing taken.
    came = false;
    WhenUp<QColorDialog>([](QColorDialog *d) {
        QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    }, came);
    EXPECT_FALSE(colour.Execute());
    EXPECT_TRUE(came);
    EXPECT_EQ(colour.Color(), TColor(0x0000FF));
}
