#include "engine/scripter/ErrorLog.h"
#include "platform/rtl/SysUtils.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace vel {

namespace {

std::mutex &LogLock()
{
    static std::mutex lock;
    return lock;
}

TLogClock &Clock()
{
    static TLogClock clock;
    return clock;
}

QString ProgramFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString StateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/velmora");
}

bool FolderWritable(const QString &Folder)
{
    return !Folder.isEmpty() && access(QFile::encodeName(Folder).constData(), W_OK) == 0;
}

[[noreturn]] void RaiseLogError(const QString &Path, int Error)
{
    throw EInOutError(QStringLiteral("Cannot write the error log %1: %2").arg(Path, QString::fromLocal8Bit(strerror(Error))),
                      Error);
}

} // namespace

QString ErrorLogFolder()
{
    const QString set = qEnvironmentVariable("VELMORA_LOG_DIR");
    if (!set.isEmpty())
        return set;
    const QString program = ProgramFolder();
    return FolderWritable(program) ? program : StateFolder();
}

QString ErrorLogPath()
{
    return IncludeTrailingPathDelimiter(ErrorLogFolder()) + ErrorLogFileName;
}

void AppendErrorLog(const QString &Text)
{
    const QString folder = ErrorLogFolder();
    const QString path = IncludeTrailingPathDelimiter(folder) + ErrorLogFileName;
    if (!DirectoryExists(folder))
        ForceDirectories(folder);
    const QByteArray bytes = Text.toUtf8();
    std::lock_guard threads(LogLock());
    const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        RaiseLogError(path, errno);
    // Other processes append to the same file: one whole entry at a time.
    flock(fd, LOCK_EX);
    qsizetype done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        done += n;
    }
    flock(fd, LOCK_UN);
    if (close(fd) != 0 && !error)
        error = errno;
    if (error)
        RaiseLogError(path, error);
}

void SetErrorLogClock(TLogClock NewClock)
{
    std::lock_guard lock(LogLock());
    Clock() = std::move(NewClock);
}

TDateTime ErrorLogNow()
{
    std::lock_guard lock(LogLock());
    return Clock() ? Clock()() : Now();
}

} // namespace vel
