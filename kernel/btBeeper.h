#pragma once
// TbtBeeper: tones on the PC speaker without blocking the caller. Every tone or pause
// is queued as a command and played in order by the beeper's own worker thread.
#include "platform/rtl/SysUtils.h"
#include "platform/sound/ToneSink.h"
#include "platform/vcl/Component.h"
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vel {

VEL_ENUM(TBeatDuration, bd_500, bd_1000, bd_1500, bd_2000)
VEL_ENUM(TPresetSound, psOK, psError, psWelcome, psEmergency, psWrong, psCall, psOfficial, psDaze, psFall, psChord,
         psWhisle, psHanging, psClimb)

VEL_DECLARE_EXCEPTION(EBeepError, Exception)

inline constexpr quint16 LOW_FREQ = 40;
inline constexpr quint16 HIGH_FREQ = 5000;
inline constexpr quint16 REST = 1;  // a command of this frequency is a pause
inline constexpr const char *THE_END = "FINE";

// The 61 notes: C_0 .. B_0, C .. B, C_1 .. B_3, then REST.
struct TNote {
    const char *Name;
    quint16 Freq;
};
extern const TNote Tones[61];
// The frequency of a note name (exact, case-sensitive); 0 when there is none.
quint16 NoteFrequency(const QString &Name);

struct TBeepCommand {
    quint16 Freq;
    quint32 Duration;  // ms
    friend bool operator==(const TBeepCommand &, const TBeepCommand &) = default;
};
// The commands of a preset, in order.
QList<TBeepCommand> PresetCommands(TPresetSound Sound);

// Switches the process's speaker directly; frequencies outside 40..5000 Hz do nothing.
void StartBeep(quint16 Freq);
void StopBeep();

// How the worker waits out a command: the real one waits on the clock, a test one
// moves its own time on at once.
class TBeepClock {
public:
    virtual ~TBeepClock() = default;
    // Waits Ms with Lock held around Wake, returning early when Stop() becomes true.
    virtual void Wait(std::unique_lock<std::mutex> &Lock, std::condition_variable &Wake, quint32 Ms,
                      const std::function<bool()> &Stop) = 0;
};
std::shared_ptr<TBeepClock> SteadyBeepClock();

class TbtBeeper : public TComponent {
    VEL_CLASS(TbtBeeper, TComponent)

public:
    explicit TbtBeeper(TComponent *AOwner);
    // Tells the worker to stop, wakes it and waits for it; queued commands are dropped.
    ~TbtBeeper() override;

    TBeatDuration BeatDuration() const { return FBeatDuration; }
    void SetBeatDuration(TBeatDuration v);
    quint32 Beat() const { return FBeat; }
    TPresetSound DefaultSound() const { return FDefaultSound; }
    void SetDefaultSound(TPresetSound v) { FDefaultSound = v; }

    // These return at once: they only queue commands.
    void Beep(quint16 Freq);
    void BeepFor(quint16 Freq, quint32 Duration);
    void Pause();
    void PauseFor(quint32 Duration);
    void PlayPresetSound(TPresetSound Sound);
    void PlayDefaultSound();
    // Pairs of frequency and duration; a trailing unpaired number is ignored.
    void BeepSequence(const QList<quint32> &Pairs);
    // Queues the song SongName of a text file: the name, then note,duration, pairs up to FINE.
    // Nothing is queued when the song has an error.
    void PlayTextFile(const QString &FileName, const QString &SongName);

    // Where the beeper plays and how it keeps time (before its first command; tests).
    void SetOutput(std::shared_ptr<TToneSink> Sink, std::shared_ptr<TBeepClock> Clock);
    // Waits until every queued command has been played; false on timeout.
    bool WaitUntilIdle(int TimeoutMs);

private:
    void Enqueue(const QList<TBeepCommand> &Commands);
    void Work();
    void Play(std::unique_lock<std::mutex> &Lock, const TBeepCommand &Command);

    TBeatDuration FBeatDuration = bd_1000;
    quint32 FBeat = 1000;
    TPresetSound FDefaultSound = psOK;
    std::shared_ptr<TToneSink> FSink;  // nullptr: the process's sink at play time
    std::shared_ptr<TBeepClock> FClock;

    std::mutex FLock;
    std::condition_variable FWake, FIdle;
    std::deque<TBeepCommand> FQueue;
    bool FPlaying = false;
    bool FTerminate = false;
    std::thread FWorker;
};

// Parses a song text: the commands of SongName (unknown notes skipped). EBeepError
// "Can Not Locate Song ..." or "Beeper: Wrong Char"; EConvertError for a bad duration.
QList<TBeepCommand> ParseSong(const QString &Text, const QString &SongName, const QString &FileName);

} // namespace vel
