// Tone sinks over the Linux input event device and the console tone ioctl.
#include "platform/sound/ToneSink.h"
#include <QDir>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vel {
namespace {

class TFd {
public:
    explicit TFd(int Fd = -1) : FFd(Fd) {}
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    int Get() const { return FFd; }
    int Release()
    {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }

private:
    int FFd;
};

// Bits is an array of words as the kernel fills it, lowest bit first: with 64-bit words, bit 70 is
// bit 6 of word 1.
bool TestBit(const unsigned long *Bits, int Bit)
{
    const int per = int(sizeof(unsigned long) * 8);
    return (Bits[Bit / per] >> (Bit % per)) & 1ul;
}

// An event device that can sound a tone.
bool HasToneCapability(int Fd)
{
    // The sizes round up to whole words and the arrays start zeroed, so bits the kernel doesn't
    // fill read as unsupported.
    unsigned long types[(EV_MAX + 1 + sizeof(unsigned long) * 8 - 1) / (sizeof(unsigned long) * 8)] = {};
    unsigned long snd[(SND_MAX + 1 + sizeof(unsigned long) * 8 - 1) / (sizeof(unsigned long) * 8)] = {};
    if (::ioctl(Fd, EVIOCGBIT(0, sizeof types), types) < 0 || !TestBit(types, EV_SND))
        return false;
    return ::ioctl(Fd, EVIOCGBIT(EV_SND, sizeof snd), snd) >= 0 && TestBit(snd, SND_TONE);
}

class TInputEventSink : public TToneSink {
public:
    explicit TInputEventSink(int Fd) : FFd(Fd) {}
    void Start(quint16 Hz) override { Send(Hz); }
    void Stop() override { Send(0); }
    QString Name() const override { return QStringLiteral("input event device"); }

private:
    // The frequency travels as the event's value, and 0 turns the tone off, which is how Stop
    // works.
    void Send(int Value)
    {
        input_event ev{};
        ev.type = EV_SND;
        ev.code = SND_TONE;
        ev.value = Value;
        // A lost tone is silence, never an error of the caller.
        [[maybe_unused]] const ssize_t n = ::write(FFd.Get(), &ev, sizeof ev);
    }
    TFd FFd;
};

class TConsoleSink : public TToneSink {
public:
    explicit TConsoleSink(int Fd) : FFd(Fd) {}
    // The console takes the timer's divisor of its 1193180 Hz clock.
    void Start(quint16 Hz) override { ::ioctl(FFd.Get(), KIOCSOUND, Hz ? 1193180 / Hz : 0); }
    void Stop() override { ::ioctl(FFd.Get(), KIOCSOUND, 0); }
    QString Name() const override { return QStringLiteral("console"); }

private:
    TFd FFd;
};

class TSilentSink : public TToneSink {
public:
    // Lets callers play without checking for a speaker, since MachineToneSink ends here when both
    // devices fail.
    void Start(quint16) override {}
    void Stop() override {}
    QString Name() const override { return QStringLiteral("silence"); }
};

std::mutex gSinkLock;
std::shared_ptr<TToneSink> gCurrent;

} // namespace

std::unique_ptr<TToneSink> OpenInputEventSink(const QString &Device)
{
    QStringList candidates;
    if (!Device.isEmpty()) {
        // A named device is the sole candidate: if it fails, the result is nullptr and no search
        // follows.
        candidates << Device;
    } else {
        // The speaker usually has a stable name; any other event device with a tone will do.
        const QDir byPath(QStringLiteral("/dev/input/by-path"));
        for (const QString &n : byPath.entryList({QStringLiteral("*spkr*")}, QDir::System | QDir::Files))
            candidates << byPath.filePath(n);
        const QDir input(QStringLiteral("/dev/input"));
        // Device nodes are listed only with QDir::System; without it the search would find none.
        for (const QString &n : input.entryList({QStringLiteral("event*")}, QDir::System))
            candidates << input.filePath(n);
    }
    for (const QString &path : candidates) {
        const QByteArray p = QFile::encodeName(path);
        TFd fd(::open(p.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
        if (fd.Get() >= 0 && HasToneCapability(fd.Get()))
            return InputEventSinkOn(fd.Release());
    }
    return nullptr;
}

std::unique_ptr<TToneSink> InputEventSinkOn(int Fd)
{
    return std::make_unique<TInputEventSink>(Fd);
}

std::unique_ptr<TToneSink> OpenConsoleToneSink()
{
    for (const char *path : {"/dev/tty0", "/dev/console"}) {
        TFd fd(::open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        // Setting the sound to 0 tests whether the device accepts the ioctl without making a
        // noise.
        if (fd.Get() >= 0 && ::ioctl(fd.Get(), KIOCSOUND, 0) == 0)
            return std::make_unique<TConsoleSink>(fd.Release());
    }
    return nullptr;
}

std::unique_ptr<TToneSink> SilentToneSink()
{
    return std::make_unique<TSilentSink>();
}

std::shared_ptr<TToneSink> MachineToneSink()
{
    // A static's initialisation is thread-safe, so concurrent first callers wait for one search.
    static const std::shared_ptr<TToneSink> sink = []() -> std::shared_ptr<TToneSink> {
        if (auto s = OpenInputEventSink())
            return s;
        if (auto s = OpenConsoleToneSink())
            return s;
        return SilentToneSink();
    }();
    return sink;
}

std::shared_ptr<TToneSink> CurrentToneSink()
{
    {
        // The lock covers just the copy of the pointer; the device search in MachineToneSink runs
        // outside it.
        std::lock_guard lock(gSinkLock);
        if (gCurrent)
            return gCurrent;
    }
    return MachineToneSink();
}

void SetCurrentToneSink(std::shared_ptr<TToneSink> Sink)
{
    std::lock_guard lock(gSinkLock);
    gCurrent = std::move(Sink);
}

} // namespace vel
