// The beeper component and its worker.
#include "kernel/btBeeper.h"
#include <QFile>
#include <chrono>

namespace vel {

// Turns notes, presets and song texts into lists of frequency and duration, and plays them on a
// worker thread. The public calls all end in Enqueue, which appends to FQueue and starts the
// worker on first use; Work takes one command at a time and hands it to Play. FLock guards the
// queue, the flags, the sink and the clock. FWake rouses the worker for new commands or shutdown,
// and FIdle tells WaitUntilIdle that a command has finished.
VEL_PUBLISHED(TbtBeeper)
{
    // The defaults named here equal the initial values of FBeatDuration and FDefaultSound and have
    // to change together with them.
    p.Property("BeatDuration", &TbtBeeper::BeatDuration, &TbtBeeper::SetBeatDuration).Default(bd_1000);
    p.Property("DefaultSound", &TbtBeeper::DefaultSound, &TbtBeeper::SetDefaultSound).Default(psOK);
}

// Twelve notes per octave in rising order, so a note sits at octave * 12 + letter: A_1 is 2 * 12 +
// 9 = 33. The script bindings compute that index, so the order matters.
const TNote Tones[61] = {
    {"C_0", 65},   {"Cp_0", 69},   {"D_0", 73},   {"Dp_0", 78},   {"E_0", 82},   {"F_0", 87},
    {"Fp_0", 92},  {"G_0", 98},    {"Gp_0", 104}, {"A_0", 110},   {"Ap_0", 116}, {"B_0", 123},
    {"C", 131},    {"Cp", 138},    {"D", 149},    {"Dp", 155},    {"E", 165},    {"F", 174},
    {"Fp", 189},   {"G", 196},     {"Gp", 207},   {"A", 220},     {"Ap", 233},   {"B", 247},
    {"C_1", 261},  {"Cp_1", 277},  {"D_1", 293},  {"Dp_1", 311},  {"E_1", 329},  {"F_1", 349},
    {"Fp_1", 370}, {"G_1", 392},   {"Gp_1", 415}, {"A_1", 440},   {"Ap_1", 466}, {"B_1", 494},
    {"C_2", 523},  {"Cp_2", 554},  {"D_2", 587},  {"Dp_2", 622},  {"E_2", 659},  {"F_2", 698},
    {"Fp_2", 740}, {"G_2", 784},   {"Gp_2", 830}, {"A_2", 880},   {"Ap_2", 932}, {"B_2", 988},
    {"C_3", 1046}, {"Cp_3", 1109}, {"D_3", 1174}, {"Dp_3", 1244}, {"E_3", 1318}, {"F_3", 1397},
    {"Fp_3", 1480}, {"G_3", 1568}, {"Gp_3", 1661}, {"A_3", 1760}, {"Ap_3", 1864}, {"B_3", 1975},
    {"REST", REST},
};

// The name REST yields 1, not 0, which lets ParseSong tell a pause from an unknown note.
quint16 NoteFrequency(const QString &Name)
{
    for (const TNote &n : Tones)
        if (Name == QLatin1String(n.Name))
            return n.Freq;
    return 0;
}

namespace {

QList<TBeepCommand> Each(std::initializer_list<quint16> Freqs, quint32 Duration)
{
    QList<TBeepCommand> r;
    for (quint16 f : Freqs)
        r.append({f, Duration});
    return r;
}

QList<TBeepCommand> Times(int Count, const QList<TBeepCommand> &Part)
{
    QList<TBeepCommand> r;
    for (int i = 0; i < Count; ++i)
        r += Part;
    return r;
}

class TSteadyClock : public TBeepClock {
public:
    void Wait(std::unique_lock<std::mutex> &Lock, std::condition_variable &Wake, quint32 Ms,
              const std::function<bool()> &Stop) override
    {
        // The deadline is fixed once, so wakeups for newly queued commands do not stretch or
        // shorten the tone. The lock is released during the wait, and Enqueue can take it
        // meanwhile.
        Wake.wait_until(Lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms), Stop);
    }
};

bool IsSongChar(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

} // namespace

// A REST inside Each becomes a pause of the same length as the notes around it.
QList<TBeepCommand> PresetCommands(TPresetSound Sound)
{
    switch (Sound) {
    case psOK: return Each({932, 988, 1046}, 100);
    case psError: return {{92, 150}, {REST, 200}, {65, 500}};
    case psWelcome: return Each({932, 988, 1046, REST, 1046, 988, 932}, 100);
    case psEmergency: return Times(4, {{698, 200}, {494, 200}});
    case psWrong:
        // Fourteen commands lasting one second: 150 ms, eleven steps of 50 ms, then 100 and 200
        // ms.
        return QList<TBeepCommand>{{261, 150}} + Each({247, 233, 220, 207, 196, 189, 174, 165, 155, 149, 138}, 50) +
               QList<TBeepCommand>{{131, 100}, {65, 200}};
    case psCall: return {{196, 650}, {REST, 100}, {165, 500}};
    case psOfficial:
        return Times(3, {{196, 200}, {REST, 50}}) + QList<TBeepCommand>{{165, 700}, {REST, 100}} +
               Times(3, {{261, 200}, {REST, 50}}) + QList<TBeepCommand>{{131, 700}};
    case psDaze: return Times(3, Each({329, 311, 293, 311}, 100));
    case psFall: return Each({329, 311, 293, 311, 349, 329, 311, 329, 370, 349, 329, 349}, 100);
    case psChord: return Each({494, 466, 440, 415, 392, 370, 349, 329, 311, 293, 277, 261}, 80);
    case psWhisle: return Each({523, 698, 784, 1046}, 80);
    case psHanging: return Each({784, 1046, 830, 1109, 880, 1174, 932, 1244, 988, 1318, 1046, 1397}, 80);
    case psClimb: return Each({261, 277, 293, 311, 329, 349, 370, 392, 415, 440, 466, 494}, 80);
    }
    // A value outside the enumeration gives an empty list, which Enqueue ignores.
    return {};
}

void StartBeep(quint16 Freq)
{
    if (Freq >= LOW_FREQ && Freq <= HIGH_FREQ)
        CurrentToneSink()->Start(Freq);
}

void StopBeep()
{
    CurrentToneSink()->Stop();
}

// The clock keeps no state, so one instance, created on first use, serves every beeper that has
// not been given another.
std::shared_ptr<TBeepClock> SteadyBeepClock()
{
    static const auto clock = std::make_shared<TSteadyClock>();
    return clock;
}

// For the song Tune, the text "Tune: A,200,B,100,FINE" gives {220, 200} and {247, 100}. Each value
// needs a comma after it, including the last one before FINE.
QList<TBeepCommand> ParseSong(const QString &Text, const QString &SongName, const QString &FileName)
{
    const qsizetype found = SongName.isEmpty() ? -1 : Text.indexOf(SongName);
    if (found < 0)
        throw EBeepError(QStringLiteral("Can Not Locate Song %1 in %2").arg(SongName, FileName));
    // Steps over the name and one character after it; skip() then drops any further separators.
    qsizetype i = found + SongName.size() + 1;
    auto skip = [&] {
        while (i < Text.size() && !IsSongChar(Text[i]))
            ++i;
    };
    auto upToComma = [&] {
        const qsizetype comma = i < Text.size() ? Text.indexOf(QLatin1Char(','), i) : -1;
        if (comma < 0)
            throw EBeepError(QStringLiteral("Beeper: Wrong Char"));
        const QString token = Text.mid(i, comma - i);
        i = comma + 1;
        return token;
    };
    QList<TBeepCommand> song;
    for (;;) {
        skip();
        // The end mark is looked for only where a note would start. A text that runs out before it
        // ends in the Wrong Char error, because upToComma finds no comma.
        if (QStringView(Text).mid(i, 4) == QLatin1String(THE_END))
            break;
        const QString note = upToComma();
        skip();
        const QString duration = upToComma().trimmed();
        bool ok = false;
        const quint32 ms = duration.toUInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid duration").arg(duration));
        // An unknown note is dropped with its duration, but only after the duration has been
        // checked, so a bad number there still raises an error.
        if (const quint16 freq = NoteFrequency(note))
            song.append({freq, ms});
    }
    return song;
}

TbtBeeper::TbtBeeper(TComponent *AOwner) : TComponent(AOwner), FClock(SteadyBeepClock()) {}

TbtBeeper::~TbtBeeper()
{
    {
        // The flag is set under the lock so that the worker cannot miss it between testing its
        // condition and going to sleep.
        std::lock_guard lock(FLock);
        FTerminate = true;
        FQueue.clear();
    }
    FWake.notify_all();
    // Not joinable when no command was ever queued, since Enqueue creates the thread.
    if (FWorker.joinable())
        FWorker.join();
}

void TbtBeeper::SetBeatDuration(TBeatDuration v)
{
    FBeatDuration = v;
    // Relies on the enumerators rising in steps of 500 ms from bd_500 at 0: bd_2000 is 3, giving
    // 500 * 4 = 2000.
    FBeat = 500u * (quint32(v) + 1);
}

void TbtBeeper::Beep(quint16 Freq)
{
    // The beat is read now, so a later SetBeatDuration does not alter commands already queued.
    BeepFor(Freq, FBeat);
}

void TbtBeeper::BeepFor(quint16 Freq, quint32 Duration)
{
    Enqueue({{Freq, Duration}});
}

void TbtBeeper::Pause()
{
    PauseFor(FBeat);
}

void TbtBeeper::PauseFor(quint32 Duration)
{
    Enqueue({{REST, Duration}});
}

void TbtBeeper::PlayPresetSound(TPresetSound Sound)
{
    Enqueue(PresetCommands(Sound));
}

void TbtBeeper::PlayDefaultSound()
{
    PlayPresetSound(FDefaultSound);
}

void TbtBeeper::BeepSequence(const QList<quint32> &Pairs)
{
    QList<TBeepCommand> commands;
    // Five numbers give two commands; the bound i + 1 leaves the fifth out.
    for (qsizetype i = 0; i + 1 < Pairs.size(); i += 2)
        commands.append({quint16(Pairs[i]), Pairs[i + 1]});
    Enqueue(commands);
}

void TbtBeeper::PlayTextFile(const QString &FileName, const QString &SongName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    // Parsing runs on the caller's thread, so its errors reach the caller and not the worker.
    Enqueue(ParseSong(QString::fromUtf8(f.readAll()), SongName, FileName));
}

void TbtBeeper::SetOutput(std::shared_ptr<TToneSink> Sink, std::shared_ptr<TBeepClock> Clock)
{
    std::lock_guard lock(FLock);
    FSink = std::move(Sink);
    // A null clock brings back the steady one; a null sink makes Play ask for the current sink at
    // each command.
    FClock = Clock ? std::move(Clock) : SteadyBeepClock();
}

bool TbtBeeper::WaitUntilIdle(int TimeoutMs)
{
    std::unique_lock lock(FLock);
    // Both tests are needed: the queue is already empty while the last command is still sounding.
    return FIdle.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [this] { return FQueue.empty() && !FPlaying; });
}

void TbtBeeper::Enqueue(const QList<TBeepCommand> &Commands)
{
    if (Commands.isEmpty())
        return;
    {
        std::lock_guard lock(FLock);
        // The whole list goes in under one lock, so sequences queued from two threads do not mix.
        FQueue.insert(FQueue.end(), Commands.begin(), Commands.end());
        if (!FWorker.joinable())
            FWorker = std::thread([this] { Work(); });
    }
    FWake.notify_all();
}

void TbtBeeper::Work()
{
    std::unique_lock lock(FLock);
    for (;;) {
        // Testing the queue as well as the flag covers commands that arrived while Play had the
        // worker busy.
        FWake.wait(lock, [this] { return FTerminate || !FQueue.empty(); });
        if (FTerminate)
            return;
        const TBeepCommand c = FQueue.front();
        FQueue.pop_front();
        // Set under the same lock as the removal, so WaitUntilIdle cannot see an empty queue and
        // no playing command in between.
        FPlaying = true;
        Play(lock, c);
        FPlaying = false;
        FIdle.notify_all();
    }
}

void TbtBeeper::Play(std::unique_lock<std::mutex> &Lock, const TBeepCommand &Command)
{
    // Out of range is silence of the same length; so is a pause.
    const bool tone = Command.Freq != REST && Command.Freq >= LOW_FREQ && Command.Freq <= HIGH_FREQ;
    // Local copies keep the sink and clock alive while the lock is open, and send Start and Stop
    // to the same sink even if SetOutput runs meanwhile.
    const std::shared_ptr<TToneSink> sink = FSink ? FSink : CurrentToneSink();
    const std::shared_ptr<TBeepClock> clock = FClock;
    if (tone) {
        // The sink is called without the lock, so a slow device does not block callers that are
        // queuing commands.
        Lock.unlock();
        sink->Start(Command.Freq);
        Lock.lock();
    }
    // The stop condition is tested before sleeping, so a shutdown requested while the lock was
    // open ends the wait at once. The tone is still stopped below before Work returns.
    clock->Wait(Lock, FWake, Command.Duration, [this] { return FTerminate; });
    if (tone) {
        Lock.unlock();
        sink->Stop();
        Lock.lock();
    }
}

} // namespace vel
