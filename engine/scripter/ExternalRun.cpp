// A project run in a child loader process, with the error event and block shared with it through
// POSIX named objects.
#include "engine/scripter/ExternalRun.h"
#include "engine/scripter/Notifiers.h"
#include "engine/scripter/RunningModules.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <semaphore.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts a project in a child process and relays the script errors it reports to this process's
// notifiers. The parent makes a semaphore and a shared block, passes their names in the child's
// environment and spawns it; the child opens the pair and writes each first announcement of an
// error into it. A detached thread in the parent polls the channel and the child's state, and
// sends its news on through the GUI thread. The channel has to exist before the spawn, and is
// closed only after the last drain.
extern char **environ;

namespace vel {

namespace {

// The record and its text area together, 48 + 4096 = 4144 bytes; both processes map exactly this
// much.
constexpr size_t BlockSize = sizeof(TExternalErrorRecord) + ExternalErrorTextCapacity;
// Write joins the four texts with it and TryRead splits on it, so both ends must use the same
// character.
constexpr QChar TextSeparator = QChar(0x1F);

std::function<QStringList()> &PackagesProvider()
{
    static std::function<QStringList()> p;
    return p;
}
std::atomic<int> gGraceMs{3000};

QString SystemError(int Err) { return QString::fromLocal8Bit(std::strerror(Err)); }

[[noreturn]] void RaiseStartError(const QString &Why)
{
    throw EOSError(Format(SRunStartError, {Why}));
}

// Names of this run's event and block: the fixed names, the user, this process and a count.
QString RunObjectName(const QString &Base, int Serial)
{
    // For user 1000, process 4321 and the second run, the event is named
    // "/EXRUNSCRIPTERROREVENT.1000.4321.2". The count keeps runs of one process apart.
    return QStringLiteral("/%1.%2.%3.%4").arg(Base).arg(getuid()).arg(getpid()).arg(Serial);
}

// The shared pair: a semaphore posted per error and the block it announces.
class TErrorChannel {
public:
    ~TErrorChannel() { Close(); }
    // Unmaps and closes; the maker also removes the names.
    void Close()
    {
        // Each part is tested on its own because Close also cleans up after a Create or Open that
        // stopped halfway. The members are reset below, so the destructor can call it again after
        // Watch has.
        if (FBlock)
            munmap(FBlock, BlockSize);
        if (FEvent)
            sem_close(FEvent);
        if (FCreated) {
            shm_unlink(FBlockName.constData());
            sem_unlink(FEventName.constData());
        }
        FBlock = nullptr;
        FEvent = nullptr;
        FCreated = false;
    }
    // The parent makes both, readable and writable by this user only.
    void Create(const QString &EventName, const QString &BlockName)
    {
        FEventName = EventName.toLocal8Bit();
        FBlockName = BlockName.toLocal8Bit();
        // O_EXCL makes an existing name an error, so a semaphore left by someone else is never
        // joined. The count starts at 0: no error announced yet.
        FEvent = sem_open(FEventName.constData(), O_CREAT | O_EXCL, 0600, 0);
        if (FEvent == SEM_FAILED) {
            FEvent = nullptr;
            RaiseStartError(SystemError(errno));
        }
        // Set as soon as the semaphore exists, so that when a later step raises, the destructor
        // still removes its name.
        FCreated = true;
        const int fd = shm_open(FBlockName.constData(), O_CREAT | O_EXCL | O_RDWR, 0600);
        if (fd < 0)
            RaiseStartError(SystemError(errno));
        // fchmod sets the mode whatever the umask took away. A new shared-memory object has length
        // 0, and touching a mapping of it before ftruncate would end the process with SIGBUS.
        const bool sized = fchmod(fd, 0600) == 0 && ftruncate(fd, off_t(BlockSize)) == 0;
        const int err = errno;
        if (sized)
            Map(fd);
        close(fd);
        if (!sized || !FBlock)
            RaiseStartError(SystemError(sized ? errno : err));
    }
    // The child opens what its parent made; false when that is not possible.
    bool Open(const QByteArray &EventName, const QByteArray &BlockName)
    {
        // On failure the caller deletes the channel, which closes what was opened. FCreated stays
        // false here, so the names are left to the parent.
        FEvent = sem_open(EventName.constData(), 0);
        if (FEvent == SEM_FAILED) {
            FEvent = nullptr;
            return false;
        }
        const int fd = shm_open(BlockName.constData(), O_RDWR, 0);
        if (fd < 0)
            return false;
        struct stat st {};
        // The block must belong to this user and be at least BlockSize long, or writing through
        // the mapping could run past its end.
        if (fstat(fd, &st) == 0 && st.st_uid == getuid() && size_t(st.st_size) >= BlockSize)
            Map(fd);
        close(fd);
        return FBlock != nullptr;
    }
    void Write(const TScriptErrorInfo &Info)
    {
        auto *rec = static_cast<TExternalErrorRecord *>(FBlock);
        // The order is source, description, filer id, file name; TryRead takes them back by
        // position.
        QByteArray text = QStringList{Info.ExcepInfo.bstrSource, Info.ExcepInfo.bstrDescription, Info.FilerID,
                                      Info.FileName}
                              .join(TextSeparator)
                              .toUtf8();
        if (text.size() > ExternalErrorTextCapacity) {
            // If a three-byte character fills bytes 4095 to 4097, byte 4096 is a continuation
            // byte, so the cut moves back to 4095 and the whole character is dropped.
            int cut = ExternalErrorTextCapacity;
            while (cut > 0 && (quint8(text[cut]) & 0xC0) == 0x80)  // not inside a character
                --cut;
            text.truncate(cut);
        }
        rec->CharNo = Info.CharNo;
        rec->LineNo = Info.LineNo;
        rec->wCode = Info.ExcepInfo.wCode;
        rec->dwHelpContext = qint32(Info.ExcepInfo.dwHelpContext);
        rec->scode = Info.ExcepInfo.scode;
        rec->TextSize = quint32(text.size());
        std::memcpy(rec + 1, text.constData(), size_t(text.size()));
        ++rec->Sequence;
        // Posted last, so that the reader is told only once the record and text are complete.
        sem_post(FEvent);
    }
    // One error announced since the last call, read from the block.
    bool TryRead(TScriptErrorInfo &Info)
    {
        if (sem_trywait(FEvent) != 0)
            return false;
        TExternalErrorRecord rec;
        // Copied once, so the size that is limited below is the very one used for reading.
        std::memcpy(&rec, FBlock, sizeof rec);
        // The limit keeps the read inside the mapping whatever size the block states.
        const quint32 size = std::min<quint32>(rec.TextSize, ExternalErrorTextCapacity);
        const QStringList parts =
            QString::fromUtf8(static_cast<const char *>(FBlock) + sizeof rec, qsizetype(size)).split(TextSeparator);
        Info = TScriptErrorInfo();
        Info.CharNo = rec.CharNo;
        Info.LineNo = rec.LineNo;
        Info.ExcepInfo.wCode = rec.wCode;
        Info.ExcepInfo.dwHelpContext = quint32(rec.dwHelpContext);
        Info.ExcepInfo.scode = rec.scode;
        // Truncation may have cut off the later texts; value() then gives an empty string for a
        // missing part.
        Info.ExcepInfo.bstrSource = parts.value(0);
        Info.ExcepInfo.bstrDescription = parts.value(1);
        Info.FilerID = parts.value(2);
        Info.FileName = parts.value(3);
        return true;
    }

private:
    void Map(int Fd)
    {
        void *p = mmap(nullptr, BlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
        FBlock = p == MAP_FAILED ? nullptr : p;
    }
    QByteArray FEventName, FBlockName;
    sem_t *FEvent = nullptr;
    void *FBlock = nullptr;
    bool FCreated = false;
};

// On the GUI thread (or at once when there is no application object).
void OnGuiThread(std::function<void()> F)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        F();
        return;
    }
    // Queued calls run later, in the order they were posted, so F must own what it uses and not
    // refer to the caller's locals.
    QMetaObject::invokeMethod(app, std::move(F), Qt::QueuedConnection);
}

class TChildProcess : public TChildRun, public std::enable_shared_from_this<TChildProcess> {
public:
    TErrorChannel Channel;

    void Start(pid_t Pid)
    {
        FPid = Pid;
        // The thread holds a shared reference, so the object outlives its other owners until Watch
        // returns. Start therefore needs an object already owned by a shared_ptr, with its channel
        // made.
        std::thread([self = shared_from_this()] { self->Watch(); }).detach();
    }
    bool Running() const override
    {
        std::lock_guard lock(FLock);
        return !FReaped;
    }
    void Terminate() override
    {
        std::lock_guard lock(FLock);
        if (FExited || FTermSent)
            return;
        // Only asks the child to end; Watch sends SIGKILL if it is still there at the deadline.
        // With 3000 ms of grace and a 100 ms poll that comes about 3.0 to 3.1 seconds later.
        // Repeated calls return above and do not move the deadline.
        kill(FPid, SIGTERM);
        FTermSent = true;
        FKillAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(gGraceMs.load());
    }
    TRunOutcome Outcome() const override
    {
        std::lock_guard lock(FLock);
        if (!FReaped)
            return TRunOutcome::Running;
        // Exit code 0 after Terminate still counts as Failed, since the run was cut short.
        return WIFEXITED(FStatus) && WEXITSTATUS(FStatus) == 0 && !FTermSent ? TRunOutcome::Succeeded
                                                                              : TRunOutcome::Failed;
    }
    QString EndText() const override
    {
        std::lock_guard lock(FLock);
        if (!FReaped)
            return {};
        // Tested first because an exit code has meaning only for a child that was not killed by a
        // signal.
        if (WIFSIGNALED(FStatus))
            return QStringLiteral("killed by signal %1").arg(WTERMSIG(FStatus));
        if (FTermSent)
            return QStringLiteral("ended on request (exit code %1)").arg(WEXITSTATUS(FStatus));
        return QStringLiteral("exit code %1").arg(WEXITSTATUS(FStatus));
    }

private:
    // Every 100 ms: errors the child announced, the grace period, whether it ended.
    void Watch()
    {
        int status = 0;
        for (;;) {
            Drain();
            // WNOHANG returns 0 while the child runs, so the loop goes on to drain errors and
            // check the deadline.
            const pid_t r = waitpid(FPid, &status, WNOHANG);
            if (r == FPid || (r < 0 && errno == ECHILD)) {
                // This value reads as a normal exit with code 1, which makes Outcome answer
                // Failed.
                if (r != FPid)
                    status = 1 << 8;  // reaped elsewhere: what it ended with is unknown
                std::lock_guard lock(FLock);
                FExited = true;  // its pid may be another process's now: no more signals
                break;
            }
            {
                std::lock_guard lock(FLock);
                if (FTermSent && std::chrono::steady_clock::now() >= FKillAt)
                    kill(FPid, SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        Drain();  // what it wrote just before it ended
        Channel.Close();
        {
            // From here the run counts as ended (and its pid is never signalled again).
            std::lock_guard lock(FLock);
            FStatus = status;
            FReaped = true;
        }
        // Posted after the errors drained above, so with an application object the notifiers hear
        // those first and find the run already ended.
        OnGuiThread([] { BroadCastToNotifiers(nullptr, IDEStateNotifyCode, nullptr, 0); });
    }
    void Drain()
    {
        TScriptErrorInfo info;
        // Each call captures its own copy of info, as the next read overwrites this one. Notifiers
        // get a pointer valid only during the broadcast.
        while (Channel.TryRead(info))
            OnGuiThread([info] { BroadCastToNotifiers(nullptr, ScriptErrorNotifyCode, &info, 0); });
    }

    mutable std::mutex FLock;
    pid_t FPid = 0;
    bool FExited = false;  // waited for
    bool FReaped = false;  // and its channel closed: the run has ended
    bool FTermSent = false;
    int FStatus = 0;
    std::chrono::steady_clock::time_point FKillAt;
};

// The child's end of the channel, kept for the process's life.
TErrorChannel *gReporterChannel = nullptr;

} // namespace

QString ExternalRunnerPath()
{
    const QByteArray over = qgetenv("VELMORA_RUNNER");
    if (!over.isEmpty())
        return QString::fromLocal8Bit(over);
    // applicationDirPath needs an application object. Without one the link to the running program
    // is resolved and its file name stripped: "/opt/app/tool" gives "/opt/app".
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                               : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!QCoreApplication::instance())
        dir = QFileInfo(dir).path();
    return dir + QLatin1Char('/') + ExternalRunner;
}

void SetRuntimePackagesProvider(std::function<QStringList()> Provider) { PackagesProvider() = std::move(Provider); }
// Terminate reads the value when called, so a run already asked to end keeps its deadline.
void SetExternalRunGracePeriod(int Milliseconds) { gGraceMs.store(Milliseconds); }

TRunningModule ExternalRunProject(const QString &FileName)
{
    static std::atomic<int> serial{0};
    const int n = ++serial;
    const QString eventName = RunObjectName(SCRIPTERROREVENTNAME, n);
    const QString blockName = RunObjectName(SCRIPTERRORFILENAME, n);
    auto child = std::make_shared<TChildProcess>();
    // From here on, a raise releases child, whose channel then closes and removes both names.
    child->Channel.Create(eventName, blockName);

    const QString runner = ExternalRunnerPath();
    const QStringList packages = PackagesProvider() ? PackagesProvider()() : QStringList();
    // Arguments go to the child as they are: no shell, no quoting to undo.
    const QByteArray a0 = QFile::encodeName(runner), a1 = QFile::encodeName(FileName),
                     a2 = packages.join(QLatin1Char(';')).toLocal8Bit();
    char *argv[] = {const_cast<char *>(a0.constData()), const_cast<char *>(a1.constData()),
                    const_cast<char *>(a2.constData()), nullptr};
    QList<QByteArray> env;
    // Inherited entries are left out, so a program that is itself a child run does not hand on its
    // own parent's channel beside the new one.
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "VELMORA_RUN_ERROR_", 18) != 0)
            env.append(QByteArray(*e));
    env.append(QByteArray(ExternalErrorEventEnv) + '=' + eventName.toLocal8Bit());
    env.append(QByteArray(ExternalErrorBlockEnv) + '=' + blockName.toLocal8Bit());
    std::vector<char *> envp;
    // The pointers lead into env, which must stay unchanged until the spawn.
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // no handles inherited
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so rc is reported and not errno.
    const int rc = posix_spawn(&pid, a0.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        RaiseStartError(QStringLiteral("%1: %2").arg(runner, SystemError(rc)));
    child->Start(pid);
    return AddChildRun(child);
}

void InstallExternalRunErrorReporter()
{
    const QByteArray eventName = qgetenv(ExternalErrorEventEnv), blockName = qgetenv(ExternalErrorBlockEnv);
    // The channel test makes a second call do nothing, so no error is written twice.
    if (eventName.isEmpty() || blockName.isEmpty() || gReporterChannel)
        return;
    auto *channel = new TErrorChannel;
    if (!channel->Open(eventName, blockName)) {
        delete channel;
        return;
    }
    // Set before registering, because the notifier writes through it as soon as it is called.
    gReporterChannel = channel;
    RegisterNotifier([](TPersistent *, int Code, const void *Value, int Flag) {
        if (Code == ScriptErrorNotifyCode && Flag == 0 && Value)
            gReporterChannel->Write(*static_cast<const TScriptErrorInfo *>(Value));
    });
}

} // namespace vel
