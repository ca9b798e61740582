// The script error log: its folder, entries appended under a lock, repeats counted, the size bound
// and the move to ".1".
#include "engine/scripter/ErrorLog.h"
#include "platform/rtl/DroppedError.h"
#include "platform/rtl/SysUtils.h"
#include "platform/settings/SettingsRegistry.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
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

// The entry this process wrote last and how often it came again since: a script that fails
// the same way in a loop writes its error once, then the count.
struct TRepeats {
    QString Path;
    QString Last;
    qint64 Count = 0;
};

TRepeats &Repeats()
{
    static auto *repeats = new TRepeats;
    return *repeats;
}

qint64 ReadMaxLogBytes()
{
    const qint64 kb = ReadPositiveSetting(QStringLiteral("\\Software\\Velmora\\Script"), QStringLiteral("MaxErrorLogKB"));
    return kb > 0 ? kb << 10 : DefaultMaxErrorLogBytes;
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

qint64 MaxErrorLogBytes()
{
    static const qint64 max = ReadMaxLogBytes();
    return max;
}

namespace {

// Under the log's lock.
QString RepeatedErrorLine(qint64 Count)
{
    const TDateTime now = Clock() ? Clock()() : Now();
    return DateToStr(now) + QStringLiteral("\tThe error above came %1 more times\r\r\n").arg(Count);
}

void WriteAll(int Fd, const QByteArray &Bytes, int &Error)
{
    qsizetype done = 0;
    while (done < Bytes.size() && !Error) {
        const ssize_t n = write(Fd, Bytes.constData() + done, size_t(Bytes.size() - done));
        if (n < 0 && errno != EINTR)
            Error = errno;
        else if (n > 0)
            done += n;
    }
}

// Appends Bytes, first moving a log that would grow past Max to "<name>.1" (the one before
// it goes): the log and its predecessor never hold more than Max each.
void AppendBounded(const QString &Path, QByteArray Bytes, qint64 Max)
{
    if (Bytes.size() > Max)
        Bytes.truncate(qsizetype(Max));
    const QByteArray name = QFile::encodeName(Path);
    int fd = open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        RaiseLogError(Path, errno);
    // Other processes append to the same file: one whole entry at a time.
    flock(fd, LOCK_EX);
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_size + Bytes.size() > Max) {
        // Moved under the lock; a writer that opened the old file before appends to it (it
        // checks the size again once it holds the lock, on the file it has).
        const QByteArray old = QFile::encodeName(Path + QStringLiteral(".1"));
        struct stat now {};
        if (stat(name.constData(), &now) == 0 && now.st_ino == st.st_ino)
            rename(name.constData(), old.constData());
        flock(fd, LOCK_UN);
        close(fd);
        fd = open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            RaiseLogError(Path, errno);
        flock(fd, LOCK_EX);
    }
    int error = 0;
    WriteAll(fd, Bytes, error);
    flock(fd, LOCK_UN);
    if (close(fd) != 0 && !error)
        error = errno;
    if (error)
        RaiseLogError(Path, error);
}

} // namespace

bool AppendErrorLog(const QString &Text)
{
    const QString folder = ErrorLogFolder();
    const QString path = IncludeTrailingPathDelimiter(folder) + ErrorLogFileName;
    if (!DirectoryExists(folder))
        ForceDirectories(folder);
    std::lock_guard threads(LogLock());
    TRepeats &r = Repeats();
    if (r.Path == path && r.Last == Text) {
        ++r.Count;
        return false;
    }
    QByteArray bytes;
    if (r.Count > 0 && r.Path == path)
        bytes = RepeatedErrorLine(r.Count).toUtf8();
    bytes += Text.toUtf8();
    r = {path, Text, 0};
    AppendBounded(path, bytes, MaxErrorLogBytes());
    return true;
}

void FlushErrorLog()
{
    std::lock_guard threads(LogLock());
    TRepeats &r = Repeats();
    r.Last.clear();
    if (r.Count == 0)
        return;
    const QByteArray bytes = RepeatedErrorLine(r.Count).toUtf8();
    r.Count = 0;
    try {
        AppendBounded(r.Path, bytes, MaxErrorLogBytes());
    } catch (const Exception &) {
        DropError("the count of a repeated entry could not be written to the error log at the end of the process",
                  TDropKind::Noteworthy);
    }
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
