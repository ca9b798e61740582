// The service's systemd unit written and removed, its stop signal, and readiness told to the
// manager.
#include "platform/svc/ServiceShell.h"
#include "platform/rtl/StopSignals.h"
#include "platform/rtl/SysUtils.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vel {

namespace {

QString UnitFileOf(const QString &Dir, const QString &Name)
{
    return QDir(Dir).filePath(Name + QStringLiteral(".service"));
}

// systemd expands "%x" specifiers in both lines; the program path is quoted (blanks kept), the
// working folder is taken whole and unquoted (quotes there would make it a relative path).
QString UnitSpecifierEscaped(QString Path)
{
    return Path.replace(u'%', QStringLiteral("%%"));
}

} // namespace

QString ProgramFileWithExtension(const QString &ProgramPath, const QString &Extension)
{
    const QFileInfo info(ProgramPath);
    const QString base = info.suffix().isEmpty() ? info.filePath()
                                                 : info.filePath().chopped(info.suffix().size() + 1);
    return base + Extension;
}

QString SystemdUnitDir(const QString &Override)
{
    if (!Override.isEmpty())
        return Override;
    const QString env = qEnvironmentVariable("VELMORA_UNIT_DIR");
    return env.isEmpty() ? QStringLiteral("/etc/systemd/system") : env;
}

QString WriteSystemdUnit(const QString &Dir, const TUnitFile &Unit)
{
    const QString path = QFileInfo(Unit.ProgramPath).absoluteFilePath();
    // The path goes into a unit file line: refuse what would end the line or the quotes, and
    // blanks at the folder's end, which systemd trims off the working folder.
    if (path.contains(u'\n') || path.contains(u'\r') || path.contains(u'"') || path.contains(u'\\')
        || QFileInfo(path).absolutePath().endsWith(u' '))
        throw Exception(QStringLiteral("The program path cannot be written to a unit file: ") + path);
    const QString text = QStringLiteral("# %1\n"
                                        "[Unit]\n"
                                        "Description=%2\n"
                                        "After=network.target\n"
                                        "\n"
                                        "[Service]\n"
                                        "Type=%3\n"
                                        "ExecStart=\"%4\"\n"
                                        "WorkingDirectory=%5\n"
                                        "KillSignal=SIGTERM\n"
                                        "Restart=on-failure\n"
                                        "\n"
                                        "[Install]\n"
                                        "WantedBy=multi-user.target\n")
                             .arg(Unit.DisplayName, Unit.Description,
                                  Unit.NotifyReady ? QStringLiteral("notify") : QStringLiteral("simple"),
                                  UnitSpecifierEscaped(path), UnitSpecifierEscaped(QFileInfo(path).absolutePath()));
    const QString file = UnitFileOf(Dir, Unit.Name);
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(file, f.errorString()));
    return file;
}

void RemoveSystemdUnit(const QString &Dir, const QString &Name)
{
    const QString file = UnitFileOf(Dir, Name);
    if (QFile::exists(file) && !QFile::remove(file))
        throw Exception(QStringLiteral("Cannot remove ") + file);
}

TStopSignal::TStopSignal(std::function<void()> OnStop) : FOnStop(std::move(OnStop))
{
    InstallStopSignals();
    ReassertStopSignals();
    if (StopSignalFd() < 0)
        throw Exception(QStringLiteral("Cannot create the stop signal pipe: ") + QString::fromLocal8Bit(std::strerror(errno)));
    // A signal that came before this watcher existed is still in the pipe: it is seen at once.
    FNotifier = std::make_unique<QSocketNotifier>(StopSignalFd(), QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, this, [this] {
        bool stop = false;
        while (TakeStopSignal() != 0)
            stop = true;
        if (stop && !FStopping) {
            FStopping = true;
            if (FOnStop)
                FOnStop();
        }
    });
    // Libraries that install handlers of their own outside a database attach are
    // undone within a second.
    FKeeper = std::make_unique<QTimer>();
    QObject::connect(FKeeper.get(), &QTimer::timeout, this, [] { ReassertStopSignals(); });
    FKeeper->start(1000);
}

// The handler stays: a second signal during the shutdown only lands in the pipe.
TStopSignal::~TStopSignal() = default;

bool NotifyServiceManager(const QByteArray &State)
{
    QByteArray socketName = qgetenv("NOTIFY_SOCKET");
    if (socketName.isEmpty())
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (std::size_t(socketName.size()) >= sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, socketName.constData(), std::size_t(socketName.size()));
    if (addr.sun_path[0] == '@')
        addr.sun_path[0] = '\0';  // an abstract socket
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(socketName.size()));
    const bool sent = ::sendto(fd, State.constData(), std::size_t(State.size()), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr *>(&addr), len)
                      == State.size();
    ::close(fd);
    return sent;
}

} // namespace vel
