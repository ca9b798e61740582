// The named events, semaphores and shared memory block the outside debugger and a program share,
// over POSIX objects named with the user id.
#include "engine/debug/Dcrpc.h"
#include "platform/rtl/SysUtils.h"
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace vel {

namespace {

[[noreturn]] void CreationError(const char *Kind, const QString &Name, int Code)
{
    throw Exception(QStringLiteral("Error creating %1 named \"%2\". Error code=%3")
                        .arg(QString::fromLatin1(Kind), Name)
                        .arg(Code));
}

QByteArray SysName(const QString &Name)
{
    return LinkObjectName(Name).toUtf8();
}

} // namespace

// VELMORA_DEBUGGER_LINK_SCOPE keeps one debugger session (a test run, say) apart from the
// user's other programs, which would otherwise find its block and register with it.
QString LinkObjectName(const QString &Name)
{
    QString scope = qEnvironmentVariable("VELMORA_DEBUGGER_LINK_SCOPE");
    scope.remove(QLatin1Char('/'));
    if (!scope.isEmpty())
        scope = scope.left(64) + QLatin1Char('.');
    return QStringLiteral("/") + Name + QStringLiteral(".") + scope + QString::number(::getuid());
}

TSemaphoreObject::TSemaphoreObject(const QString &Name, unsigned Initial, const char *Kind, bool Create)
    : THandledObject(Name)
{
    const QByteArray n = SysName(Name);
    // Another user's object of the same name is refused by the mode; ours is opened.
    FSem = Create ? ::sem_open(n.constData(), O_CREAT, 0600, Initial) : ::sem_open(n.constData(), 0);
    if (FSem == SEM_FAILED) {
        FSem = nullptr;
        CreationError(Kind, Name, errno);
    }
}

TSemaphoreObject::~TSemaphoreObject()
{
    if (FSem)
        ::sem_close(FSem);
}

namespace {

qint64 MonotonicMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A step may run this much over what it asked before the excess counts as a stall.
constexpr qint64 StepSlack = 50;
// The longest single wait of a bounded Get: a stall inside it costs at most this.
constexpr int GetSlice = 100;

} // namespace

TWaitBudget::TWaitBudget(int Milliseconds) : FLeft(Milliseconds), FLast(MonotonicMs()) {}

bool TWaitBudget::Spend(int Asked)
{
    const qint64 now = MonotonicMs();
    FLeft -= std::min(now - FLast, qint64(Asked) + StepSlack);
    FLast = now;
    return FLeft > 0;
}

bool TSemaphoreObject::Get(int Milliseconds)
{
    if (Milliseconds < 0) {
        while (::sem_wait(FSem) != 0)
            if (errno != EINTR)
                return false;
        return true;
    }
    TWaitBudget budget(Milliseconds);
    for (;;) {
        const int slice = std::min(budget.Left(), GetSlice);
        timespec t{};
        ::clock_gettime(CLOCK_REALTIME, &t);
        t.tv_nsec += long(slice) * 1000000L;
        if (t.tv_nsec >= 1000000000L) {
            ++t.tv_sec;
            t.tv_nsec -= 1000000000L;
        }
        int r;
        while ((r = ::sem_timedwait(FSem, &t)) != 0 && errno == EINTR) {
        }
        if (r == 0)
            return true;
        if (errno != ETIMEDOUT || !budget.Spend(slice))
            return false;
    }
}

void TSemaphoreObject::Release()
{
    ::sem_post(FSem);
}

int TSemaphoreObject::Value() const
{
    int v = 0;
    ::sem_getvalue(FSem, &v);
    return v;
}

TEvent::TEvent(const QString &Name, bool, bool Create) : TSemaphoreObject(Name, 0, "Event", Create) {}

void TEvent::Signal()
{
    // At most one signal pending, as an event holds.
    if (Value() == 0)
        Release();
}

void TEvent::Reset()
{
    while (::sem_trywait(FSem) == 0) {
    }
}

bool TEvent::Exists(const QString &Name)
{
    sem_t *s = ::sem_open(SysName(Name).constData(), 0);
    if (s == SEM_FAILED)
        return false;
    ::sem_close(s);
    return true;
}

void TSemaphore::Release()
{
    if (unsigned(Value()) < FMax)
        TSemaphoreObject::Release();
}

TSharedMem::TSharedMem(const QString &Name, uint32_t Size, bool Create) : THandledObject(Name)
{
    const QByteArray n = SysName(Name);
    const int fd = ::shm_open(n.constData(), Create ? O_RDWR | O_CREAT : O_RDWR, 0600);
    if (fd < 0)
        CreationError("File mapping", Name, errno);
    struct stat st{};
    // A block that is not ours, or smaller than asked, is not used.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_size < off_t(Size) && ::ftruncate(fd, Size) != 0)) {
        const int code = errno;
        ::close(fd);
        CreationError("File mapping", Name, code);
    }
    void *p = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int code = errno;
    if (p == MAP_FAILED) {
        ::close(fd);
        CreationError("File mapping", Name, code);
    }
    // The maker keeps a shared lock while it lives; the system drops it when the process ends.
    if (Create && ::flock(fd, LOCK_SH) == 0)
        FOwnerFd = fd;
    else
        ::close(fd);
    FBuffer = static_cast<uint8_t *>(p);
    FSize = Size;
}

TSharedMem::~TSharedMem()
{
    if (FBuffer)
        ::munmap(FBuffer, FSize);
    if (FOwnerFd >= 0)
        ::close(FOwnerFd);
}

bool TSharedMem::Exists(const QString &Name)
{
    const int fd = ::shm_open(SysName(Name).constData(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    // An exclusive lock is refused only while a living maker holds its shared one.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

TEvent *GenerateEvent(TMutex &Mutex, QString &Name)
{
    // Bounded: a process that died holding the mutex never gives it back.
    if (!Mutex.Get(4000))
        CreationError("Event", QStringLiteral("ScriptDebuggerEvent_"), ETIMEDOUT);
    struct TRelease {
        TMutex &M;
        ~TRelease() { M.Release(); }
    } release{Mutex};
    for (int n = 0;; ++n) {
        Name = QStringLiteral("ScriptDebuggerEvent_") + QString::number(n);
        if (!TEvent::Exists(Name))
            return new TEvent(Name);
    }
}

} // namespace vel

namespace vel {
void UnlinkLinkEvent(const QString &Name)
{
    ::sem_unlink(LinkObjectName(Name).toUtf8().constData());
}
void UnlinkLinkMemory(const QString &Name)
{
    ::shm_unlink(LinkObjectName(Name).toUtf8().constData());
}
} // namespace vel
