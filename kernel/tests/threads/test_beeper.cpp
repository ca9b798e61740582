// The beeper plays into a recording sink on a clock of the test's own.
#include "kernel/tests/BeepRecorder.h"
#include <QFile>
#include <linux/input.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vel {
namespace {

// Plays sounds through the beeper and compares what reached the sink with the expected tones, each
// given as frequency, start and duration. The fixture gives the beeper a recording sink and a
// manual clock that the two share, so long sounds need no real waiting and start times are exact.
// Sounds are queued and played in the background, so tests fetch the tones through Played, which
// first waits for the queue to empty. The later tests go below the beeper, to the process-wide
// sink, the note table and the device that sounds the tones.
class Beeper : public ::testing::Test {
protected:
    void SetUp() override { Beep.SetOutput(Sink, Clock); }
    std::vector<TRecorded> Played()
    {
        // The tones may be read only once the beeper is idle; before that the list could still be
        // growing.
        EXPECT_TRUE(Beep.WaitUntilIdle(5000));
        return Sink->Tones();
    }
    // The order of these members matters: the sink is built from the clock, and the beeper,
    // declared last, is destroyed first, while both still exist.
    std::shared_ptr<TManualClock> Clock = std::make_shared<TManualClock>();
    std::shared_ptr<TRecordingSink> Sink = std::make_shared<TRecordingSink>(Clock);
    TbtBeeper Beep{nullptr};
};

TEST_F(Beeper, APresetPlaysItsTonesAndPausesInOrder)
{
    Beep.PlayPresetSound(psError);
    // The pause is not recorded as a tone but shows as a gap: the first tone ends at 150 and the
    // second starts at 350, so 200 were silent. It ends at 350 + 500 = 850, which is where the
    // clock stands.
    EXPECT_EQ(Played(), (std::vector<TRecorded>{{92, 0, 150}, {65, 350, 500}}));
    EXPECT_EQ(Clock->Now, 850u);
    EXPECT_FALSE(Sink->On());
}

TEST_F(Beeper, TheDefaultSound)
{
    EXPECT_EQ(Beep.DefaultSound(), psOK);
    Beep.SetDefaultSound(psWhisle);
    Beep.PlayDefaultSound();
    EXPECT_EQ(Played().size(), 4u);
    // The fourth tone starts at 240 and lasts 80, which makes the 320 that the table below expects
    // for this preset.
    EXPECT_EQ(Played()[3], (TRecorded{1046, 240, 80}));
}

TEST_F(Beeper, ThePresetTables)
{
    // Total adds up tones and pauses. Fifth is a sample from inside the longer presets; {0, 0}
    // marks those with fewer than five commands, where there is nothing to compare.
    const struct {
        TPresetSound Sound;
        int Count;
        quint32 Total;
        TBeepCommand Fifth;
    } cases[] = {
        {psOK, 3, 300, {0, 0}},
        {psWelcome, 7, 700, {1046, 100}},
        {psEmergency, 8, 1600, {698, 200}},
        {psWrong, 14, 150 + 11 * 50 + 300, {207, 50}},
        {psCall, 3, 1250, {0, 0}},
        {psOfficial, 15, 3 * 250 + 800 + 3 * 250 + 700, {196, 200}},
        {psDaze, 12, 1200, {329, 100}},
        {psFall, 12, 1200, {349, 100}},
        {psChord, 12, 960, {392, 80}},
        {psWhisle, 4, 320, {0, 0}},
        {psHanging, 12, 960, {880, 80}},
        {psClimb, 12, 960, {329, 80}},
    };
    for (const auto &c : cases) {
        const auto cmds = PresetCommands(c.Sound);
        quint32 total = 0;
        for (const auto &cmd : cmds)
            total += cmd.Duration;
        EXPECT_EQ(cmds.size(), c.Count) << int(c.Sound);
        EXPECT_EQ(total, c.Total) << int(c.Sound);
        if (c.Fifth.Freq) {
            EXPECT_EQ(cmds[4], c.Fifth) << int(c.Sound);
        }
    }
}

TEST_F(Beeper, BeatsSequencesAndOutOfRangeFrequencies)
{
    Beep.SetBeatDuration(bd_2000);
    Beep.Pause();             // 0..2000 silent
    Beep.Beep(440);           // 2000..4000
    // The numbers are pairs of frequency and duration, and the final 660 has no duration and is
    // not played. After 880 ends at 4100, the two silent entries take 50 and 10, so the next tone
    // starts at 4160.
    Beep.BeepSequence({880, 100, 30, 50, 6000, 10, 660});  // 30 Hz and 6000 Hz keep their time in silence
    // Sounds already queued keep their length: the 440 above still lasts 2000, and only the beep
    // that follows takes 500.
    Beep.SetBeatDuration(bd_500);
    Beep.Beep(523);
    Beep.BeepSequence({});
    EXPECT_EQ(Played(), (std::vector<TRecorded>{{440, 2000, 2000}, {880, 4000, 100}, {523, 4160, 500}}));
    EXPECT_EQ(Clock->Now, 4660u);
}

TEST_F(Beeper, ASongFromATextFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("songs.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // "Gamma" is first found inside "Gammay": the song starts there. Unknown notes
    // (lower-case c, a long token) are skipped with their durations.
    f.write("Gammay,E_1,100,\n"
            " C_1,200, c,999, E_1, 200 ,REST,50, Cp_0123,77, G_1,400, FINE\n"
            "Gamma E_1,9,FINE\n"
            "Broken C_1,100, E_1\n");
    // Closing writes the buffered text out, so the player finds the whole file.
    f.close();
    Beep.PlayTextFile(path, QStringLiteral("Gamma"));
    // Skipped notes take no time, but REST does: the third tone ends at 500, the rest lasts 50,
    // and the last tone starts at 550.
    EXPECT_EQ(Played(), (std::vector<TRecorded>{{329, 0, 100}, {261, 100, 200}, {329, 300, 200}, {392, 550, 400}}));

    // The inner try checks the message and throws again, so that the outer check still sees the
    // type of the exception.
    EXPECT_THROW(
        {
            try {
                Beep.PlayTextFile(path, QStringLiteral("Polka"));
            } catch (const EBeepError &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Can Not Locate Song Polka in %1").arg(path));
                throw;
            }
        },
        EBeepError);
    EXPECT_THROW(
        {
            try {
                // The last note has neither a duration nor a closing FINE, so the song breaks off
                // and is refused as a whole.
                Beep.PlayTextFile(path, QStringLiteral("Broken"));
            } catch (const EBeepError &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Beeper: Wrong Char"));
                throw;
            }
        },
        EBeepError);
    EXPECT_THROW(Beep.PlayTextFile(dir.filePath(QStringLiteral("none.txt")), QStringLiteral("Gamma")), EFOpenError);
    // A duration has to be a number throughout; "2x0" is not read as 2.
    EXPECT_THROW(ParseSong(QStringLiteral("S C_1,2x0, FINE"), QStringLiteral("S"), QString()), EConvertError);
    // A song with an error queues nothing.
    EXPECT_EQ(Played().size(), 4u);
}

TEST_F(Beeper, DestroyingTheBeeperDropsWhatIsQueuedAndLeavesTheSpeakerOff)
{
    auto realClockSink = std::make_shared<TRecordingSink>(nullptr);
    {
        TbtBeeper b(nullptr);
        b.SetOutput(realClockSink, nullptr);  // the steady clock: the first tone would last a minute
        b.BeepFor(440, 60000);
        b.BeepFor(880, 60000);
        // Waits until the first tone has really started. Without this the beeper could be
        // destroyed before it plays, and the count below would be 0.
        while (realClockSink->Tones().empty())
            std::this_thread::yield();
    }
    // The second tone was still queued and is dropped, and the test ends without waiting out the
    // minute of the first.
    EXPECT_EQ(realClockSink->Tones().size(), 1u);
    EXPECT_FALSE(realClockSink->On());
}

TEST(StartBeep, SwitchesTheProcessSinkWithinItsRange)
{
    auto sink = std::make_shared<TRecordingSink>(nullptr);
    SetCurrentToneSink(sink);
    // Frequencies outside the range are ignored and never reach the sink, as 39 and 5001 show.
    StartBeep(39);
    StartBeep(5001);
    EXPECT_TRUE(sink->Tones().empty());
    StartBeep(440);
    EXPECT_TRUE(sink->On());
    StopBeep();
    EXPECT_FALSE(sink->On());
    ASSERT_EQ(sink->Tones().size(), 1u);
    EXPECT_EQ(sink->Tones()[0].Freq, 440);
    // The sink belongs to the whole process, so it is taken out again for the tests that follow.
    SetCurrentToneSink(nullptr);
}

TEST(NoteTable, NamesAndFrequencies)
{
    EXPECT_EQ(NoteFrequency(QStringLiteral("C_0")), 65);
    EXPECT_EQ(NoteFrequency(QStringLiteral("D")), 149);
    EXPECT_EQ(NoteFrequency(QStringLiteral("Fp")), 189);
    EXPECT_EQ(NoteFrequency(QStringLiteral("A_1")), 440);
    EXPECT_EQ(NoteFrequency(QStringLiteral("B_3")), 1975);
    EXPECT_EQ(NoteFrequency(QStringLiteral("REST")), REST);
    // Note names depend on case: A_1 is 440, while a_1 is unknown and gives 0.
    EXPECT_EQ(NoteFrequency(QStringLiteral("a_1")), 0);
    EXPECT_STREQ(Tones[12].Name, "C");
    EXPECT_STREQ(Tones[60].Name, "REST");
}

TEST(ToneSink, TheEventDeviceGetsSoundToneEvents)
{
    // A pipe takes the place of the device, so the bytes the sink writes can be read back as
    // events.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        auto sink = InputEventSinkOn(fds[1]);
        sink->Start(440);
        sink->Stop();
    }
    input_event ev[2];
    // Both events were written before this, so one read returns the two together; a missing one
    // would show as a short count.
    ASSERT_EQ(::read(fds[0], ev, sizeof ev), ssize_t(sizeof ev));
    ::close(fds[0]);
    EXPECT_EQ(ev[0].type, EV_SND);
    EXPECT_EQ(ev[0].code, SND_TONE);
    EXPECT_EQ(ev[0].value, 440);
    EXPECT_EQ(ev[1].type, EV_SND);
    // Stopping is sent as a tone of frequency 0.
    EXPECT_EQ(ev[1].value, 0);
}

TEST(ToneSink, WithoutASpeakerTheMachineSinkStillWorks)
{
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("event0")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Being able to open a file is not enough: neither a plain file nor /dev/null is an event
    // device, so no sink is made for them.
    EXPECT_EQ(OpenInputEventSink(plain.fileName()), nullptr);
    EXPECT_EQ(OpenInputEventSink(QStringLiteral("/dev/null")), nullptr);
    // There is always one; the test does not sound it (a machine with a speaker would beep).
    const auto sink = MachineToneSink();
    ASSERT_NE(sink, nullptr);
    EXPECT_FALSE(sink->Name().isEmpty());
    // The silent sink has to accept a tone like the others, without a device behind it.
    SilentToneSink()->Start(440);
}

} // namespace
} // namespace vel
