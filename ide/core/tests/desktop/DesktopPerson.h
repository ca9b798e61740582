#pragma once
// What the desktop tests of the environment share: a private X server with a window manager
// (frames, focus and placement as on a person's desktop; other tests on the shared display are
// left alone), and a person's hands: finding widgets by what they show, clicks, keys and
// menus through Qt's test events, waits bounded in time.
#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace vel::desktop {

// Starts Xvfb and openbox once for the program and points DISPLAY at them; false (with the
// reason) when either is missing.
bool StartPrivateDesktop(QString &Why);
// The application on that display, made once.
QApplication *GuiApplication();

// Text as shown: accelerator marks gone.
QString Shown(const QString &Text);
// Lets the program run until Done holds or Ms have passed; Done's last answer.
bool WaitUntil(const std::function<bool()> &Done, int Ms = 10000);
// Lets the program run for Ms.
void Pause(int Ms);

// The visible widgets of type W that Match accepts, in creation order.
template <typename W = QWidget> QList<W *> Visible(const std::function<bool(W *)> &Match = {})
{
    QList<W *> out;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *t = qobject_cast<W *>(w); t && t->isVisible() && (!Match || Match(t)))
            out << t;
    return out;
}
// The visible top-level window whose title is Title (or, with Prefix, starts with it).
QWidget *WindowTitled(const QString &Title, bool Prefix = false);
// The visible button (tool button, push button) showing Text (its text or its action's).
QAbstractButton *ButtonShowing(const QString &Text, QWidget *Within = nullptr);

void Click(QWidget *Widget, QPoint At = {}, Qt::KeyboardModifiers Mods = {});
void DoubleClick(QWidget *Widget, QPoint At);
// Keys to the widget that has the keyboard focus (the active window's focus widget).
void Press(QKeyCombination Key);
void Type(const QString &Text);
// Opens the menus of the bar by their shown captions and clicks the last one's entry.
void ChooseMenu(QMenuBar *Bar, const QStringList &Path);
// Whether the entry at the end of Path (a menu's caption, then its entry's) shows enabled
// when a click opens the menu; the menu closes again.
bool MenuEntryEnabled(QMenuBar *Bar, const QStringList &Path);
// Drags with the left button from From to To inside Widget, through a few moves.
void Drag(QWidget *Widget, QPoint From, QPoint To);

// The whole screen into the build folder as desktop_<Name>.png, for a person to look at.
void Shot(const QString &Name);

// The window has the keyboard focus (active, as the window manager set it).
bool HasFocus(QWidget *Window);
// Once the program is back in its event loop: the file dialog that comes up gets Path typed
// into its name box and Enter, as a person answers it; Seen tells whether one came.
void AnswerNextFileDialog(const QString &Path, bool &Seen);

// What a command line tool prints, trimmed (within ten seconds).
QString Said(const QString &Program, const QStringList &Arguments);

} // namespace vel::desktop
