#pragma once
// What the screenshot tests share: the application made once a display is there, the folder
// the shots go to, grabbing a window until it has reached the screen, and telling a drawn
// window from a blank one.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <utility>

// Skips the test on a machine without an X display (the tests run under xvfb-run).
#define VEL_SKIP_WITHOUT_DISPLAY()                                                                                 \
    if (qEnvironmentVariableIsEmpty("DISPLAY"))                                                                    \
    GTEST_SKIP() << "no X display (run under xvfb-run)"

namespace vel::screenshot {

// Made only once a display is known to be there: a window system without one aborts.
inline QApplication *EnsureGuiApplication(const char *Name)
{
    static int argc = 1;
    static QByteArray name;
    static char *argv[] = {nullptr, nullptr};
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return app;
    name = Name;
    argv[0] = name.data();
    return new QApplication(argc, argv);
}

// Where a shot is saved: beside the build, so a person can look at it afterwards.
inline QString ShotPath(const QString &FileName)
{
    return QDir(qEnvironmentVariable("VELMORA_BINARY_DIR", QDir::tempPath())).filePath(FileName);
}

// What the display shows of the window, not what its widgets think they paint: grabs until
// Drawn says the first paint has reached the screen, or five seconds have passed. Raise
// brings the window to the top first (other programs may share the virtual display).
inline QImage GrabWindowUntil(QWidget *Window, const std::function<bool(const QImage &)> &Drawn, bool Raise = false)
{
    QImage shot;
    QElapsedTimer waited;
    waited.start();
    do {
        if (Raise)
            Window->raise();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        shot = Window->screen()->grabWindow(Window->winId()).toImage();
    } while (!Drawn(shot) && waited.elapsed() < 5000);
    return shot;
}

// Pixels of the shot that differ from its most common colour.
inline int ColouredPixels(const QImage &Shot)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < Shot.height(); y += 2)
        for (int x = 0; x < Shot.width(); x += 2)
            ++counts[Shot.pixel(x, y)];
    int most = 0, total = 0;
    for (int n : counts) {
        most = std::max(most, n);
        total += n;
    }
    return total - most;
}

// Distinct colours and dark (text) pixels of a shot: a blank window has one colour and no ink.
inline std::pair<int, int> ColoursAndInk(const QImage &Shot)
{
    QSet<QRgb> colours;
    int ink = 0;
    for (int y = 0; y < Shot.height(); y += 2)
        for (int x = 0; x < Shot.width(); x += 2) {
            const QRgb p = Shot.pixel(x, y);
            colours.insert(p);
            if (qGray(p) < 110)
                ++ink;
        }
    return {int(colours.size()), ink};
}

} // namespace vel::screenshot
