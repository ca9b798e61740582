#pragma once
// Answers desktop tests give as a person would: a modal window's button pressed as the window
// comes up, and a stand-in for a program the desktop starts (a browser, a viewer).
#include "platform/forms/testing/OnScreen.h"
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <functional>

namespace vel::onscreen {

// Presses the button showing Button on the next modal window, once it is up (its loop runs
// inside the step that opened it, so the test cannot wait for it), and keeps what its labels
// said. Shown, when given, sees the window first.
class TModalAnswer {
public:
    explicit TModalAnswer(const QString &Button, std::function<void(QWidget *)> Shown = {})
    {
        FTimer.setInterval(100);
        QObject::connect(&FTimer, &QTimer::timeout, [this, Button, Shown] {
            QWidget *box = QApplication::activeModalWidget();
            QAbstractButton *pressed = box ? ShownButton(box, Button) : nullptr;
            if (!pressed)
                return;
            FTimer.stop();
            for (QLabel *l : box->findChildren<QLabel *>())
                Said += l->text();
            if (Shown)
                Shown(box);
            QTest::mouseClick(pressed, Qt::LeftButton);
        });
        FTimer.start();
    }
    QString Said;

private:
    QTimer FTimer;
};

// Writes at Path a program that notes in Noted the first argument it was started with: what
// the desktop handed to it. False when it cannot be written.
inline bool WriteNotingProgram(const QString &Path, const QString &Noted)
{
    QFile script(Path);
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(Noted).toUtf8());
    script.close();
    return QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace vel::onscreen
