#pragma once
// The PC speaker: a tone sink that starts and stops one tone. The machine's sink is
// the input event device of the speaker (EV_SND / SND_TONE) where one is present and
// writable, else the console's tone ioctl, else silence: a program never fails
// because the machine has no speaker, and every duration is still kept by the caller.
#include <QString>
#include <QtGlobal>
#include <memory>

namespace vel {

class TToneSink {
public:
    virtual ~TToneSink() = default;
    // Starts a tone of Hz (replacing one that sounds); Stop silences it.
    virtual void Start(quint16 Hz) = 0;
    virtual void Stop() = 0;
    // "input event device", "console", "silence" and the like, for logs.
    virtual QString Name() const = 0;
};

// The speaker of this machine, found once.
std::shared_ptr<TToneSink> MachineToneSink();
// The sink the process plays on: the machine's, unless one was set (tests set a recording sink).
std::shared_ptr<TToneSink> CurrentToneSink();
void SetCurrentToneSink(std::shared_ptr<TToneSink> Sink);

// The sinks themselves; nullptr where the device is not there or not writable.
std::unique_ptr<TToneSink> OpenInputEventSink(const QString &Device = {});  // empty: look in /dev/input
// The sink over an event device already open for writing (it takes over Fd).
std::unique_ptr<TToneSink> InputEventSinkOn(int Fd);
std::unique_ptr<TToneSink> OpenConsoleToneSink();
std::unique_ptr<TToneSink> SilentToneSink();

} // namespace vel
