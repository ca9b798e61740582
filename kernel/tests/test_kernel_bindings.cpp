// Scripts reach the kernel's routines, constants, variables and the beeper through the bindings.
#include "engine/pascal/tests/PascalFixture.h"
#include "engine/registry/BindingUnit.h"
#include "kernel/KernelBindings.h"
#include "kernel/Strutils.h"
#include "kernel/tests/BeepRecorder.h"
#include <QFile>
#include <gtest/gtest.h>

namespace vel::test {
namespace {

class KernelScripts : public PascalTest {
protected:
    // The order matters: the engine's own entries must be in the registry before the count, and
    // the kernel's must come after it. Before then holds just what was there without the kernel,
    // and later differences are the kernel's share.
    void SetUp() override
    {
        PascalTest::SetUp();
        InitRegistry();  // the engine's own globals, before the count
        Before = CountRegistry();
        BeforeClasses = GetRegisteredClassesList();
        InitKernelPackage();
    }
    void TearDown() override
    {
        // The script side is taken down first, while the kernel's routines it may refer to are
        // still registered.
        PascalTest::TearDown();
        DoneKernelPackage();
    }
    TRegistryCensus Before;
    QStringList BeforeClasses;
};

TEST_F(KernelScripts, AnInvoiceTotalInWords)
{
    RunText(QStringLiteral(
        "var Line, Ukr: string;\n"
        "var Rub: Integer; Kop: string;\n"
        "begin\n"
        "  Rub := 1234; Kop := '56';\n"
        "  Line := 'Итого: ' + RubToWordRus(Rub) + Kop + ' коп.';\n"
        "  Ukr := GrivnaToWordUkr(2001) + '05 коп.';\n"
        "end."));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    // The words come back with a space at the end, so the kopecks are joined on without one. The
    // currency's form follows the number: 1234 ends in 4 and takes \"рубля\", 2001 ends in 1 and
    // takes \"гривня\".
    EXPECT_EQ(Var(QStringLiteral("Line")).AsString(),
              QStringLiteral("Итого: одна тысяча двести тридцать четыре рубля 56 коп."));
    EXPECT_EQ(Var(QStringLiteral("Ukr")).AsString(), QStringLiteral("дві тисячі одна гривня 05 коп."));
}

TEST_F(KernelScripts, StringUtilitiesConstantsAndSharedVariables)
{
    RunText(QStringLiteral(
        "var Words, Pos: Integer; Rest, First, Digits, Hex, Field, Pad, Quoted: string;\n"
        "begin\n"
        "  Words := WordCount('one, two;three', StdWordDelims);\n"
        "  Rest := 'key=value'; First := Copy2SymbDel(Rest, '=');\n"
        "  Digits := ExtractWordPos(2, 'ab 12cd', ' ', Pos);\n"
        "  Hex := Dec2Hex(255, 4) + CRLF;\n"
        "  Field := ExtractDelimited(3, 'a-b/c', ['-', '/']);\n"
        "  Pad := AddChar('0', '7', 3) + MS('*', 2);\n"
        "  Quoted := QuotedString('a\"b', '\"');\n"
        "  VarInteger1 := 'any value';\n"
        "  VarInteger2 := 42;\n"
        "  VarWordBool3 := True;\n"
        "  VarWideString4 := 'Привет';\n"
        "  VarDouble5 := 2.5;\n"
        "end."));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    // The comma and the space after it count as one gap, so there is no empty word between \"one\"
    // and \"two\".
    EXPECT_EQ(Var(QStringLiteral("Words")).AsInteger(), 3);
    EXPECT_EQ(Var(QStringLiteral("First")).AsString(), QStringLiteral("key"));
    // The routine changes the variable it is given: it returns the part before the sign and leaves
    // the part after it, with the sign itself gone from both.
    EXPECT_EQ(Var(QStringLiteral("Rest")).AsString(), QStringLiteral("value"));
    EXPECT_EQ(Var(QStringLiteral("Digits")).AsString(), QStringLiteral("12cd"));
    // Positions count from 1 as in Pascal strings: in 'ab 12cd' the second word begins at the
    // fourth character.
    EXPECT_EQ(Var(QStringLiteral("Pos")).AsInteger(), 4);
    EXPECT_EQ(Var(QStringLiteral("Hex")).AsString(), QStringLiteral("00FF\r\n"));
    EXPECT_EQ(Var(QStringLiteral("Field")).AsString(), QStringLiteral("c"));
    // The 7 is filled up on the left with zeros to three characters, then two stars are added.
    EXPECT_EQ(Var(QStringLiteral("Pad")).AsString(), QStringLiteral("007**"));
    // A quote inside the text is doubled, and the whole is put between quotes.
    EXPECT_EQ(Var(QStringLiteral("Quoted")).AsString(), QStringLiteral("\"a\"\"b\""));
    // The type in the variable's name doesn't bind it: it takes a string here and a number in its
    // neighbour.
    EXPECT_EQ(VarInteger1.AsString(), QStringLiteral("any value"));
    // The number in the script's name is the index on the C++ side, so VarInteger2 is
    // VarInteger[2].
    EXPECT_EQ(VarInteger[2], 42);
    // True is stored as -1, with all bits set, not as 1.
    EXPECT_EQ(VarWordBool[3], -1);
    EXPECT_EQ(VarWideString[4], QStringLiteral("Привет"));
    EXPECT_EQ(VarDouble[5], 2.5);
}

TEST_F(KernelScripts, TheBeeperFromAScript)
{
    const QString song = LogDir.filePath(QStringLiteral("song.txt"));
    QFile f(song);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Gamma C_1,200,E_1,200,G_1,400,FINE\n");
    f.close();

    // The beeper takes its time from this clock, so the start times recorded below are exact and
    // don't depend on how fast the machine is.
    auto clock = std::make_shared<TManualClock>();
    auto sink = std::make_shared<TRecordingSink>(clock);
    TbtBeeper beeper(nullptr);
    beeper.SetOutput(sink, clock);
    S->AddItem(QStringLiteral("Beeper"), false, GetObjectDispatch(&beeper).Get());
    auto process = std::make_shared<TRecordingSink>(nullptr);
    // There are two separate outputs: the beeper plays into its own sink, while StartBeep and
    // StopBeep use this one, shared by the process.
    SetCurrentToneSink(process);
    RunText(QStringLiteral(
        "begin\n"
        "  Beeper.PlayPresetSound(psOK);\n"
        "  Beeper.BeepSequence([A_1, 100, 880]);\n"
        "  Beeper.BeatDuration := bd_500;\n"
        "  Beeper.Pause;\n"
        "  Beeper.PlayTextFile('%1', 'Gamma');\n"
        "  StartBeep(HIGH_FREQ + 1);\n"
        "  StartBeep(LOW_FREQ);\n"
        "  StopBeep;\n"
        "end.").arg(song));
    // Put back before the first assertion, which could leave the test with the shared output still
    // pointing to the local recorder.
    SetCurrentToneSink(nullptr);
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    ASSERT_TRUE(beeper.WaitUntilIdle(5000));
    // psOK, the one full pair of the sequence, a pause of half a second, the song.
    EXPECT_EQ(sink->Tones(), (std::vector<TRecorded>{{932, 0, 100}, {988, 100, 100}, {1046, 200, 100}, {440, 300, 100},
                                                     {261, 900, 200}, {329, 1100, 200}, {392, 1300, 400}}));
    // One tone, not two: the frequency just above HIGH_FREQ makes no sound, while LOW_FREQ itself
    // is still within the range.
    EXPECT_EQ(process->Tones().size(), 1u);
    EXPECT_EQ(process->Tones()[0].Freq, LOW_FREQ);
    EXPECT_FALSE(process->On());
}

TEST_F(KernelScripts, ConstantsAndRoutinesGoAwayAtTheLastStop)
{
    for (const char *c : {"LOW_FREQ", "C_0", "B_3", "THE_END", "psClimb", "bd_2000", "CRLF", "StdWordDelims"})
        EXPECT_TRUE(IsConstRegistered(QString::fromLatin1(c))) << c;
    // 81 of the beeper and four of the string utilities; 40 variables; 9 + 3 + 58 global routines.
    EXPECT_EQ(CountRegistry().Consts - Before.Consts, 85);
    EXPECT_EQ(CountRegistry().Vars - Before.Vars, 40);
    EXPECT_TRUE(IsVarRegistered(QStringLiteral("VarDouble10")));
    EXPECT_TRUE(IsMethodRegistered(QStringLiteral("RomanToInt")));
    EXPECT_TRUE(IsClassRegistered(QStringLiteral("TbtBeeper")));
    Variant v;
    ASSERT_TRUE(GetRegisteredConst(QStringLiteral("Fp"), v));
    EXPECT_EQ(v.AsInteger(), 189);

    // Starts are counted. SetUp made the first and this is the second, so one stop leaves the
    // names registered and the next one removes them.
    InitKernelPackage();  // a second start does nothing, and needs a second stop
    DoneKernelPackage();
    EXPECT_TRUE(IsConstRegistered(QStringLiteral("A_1")));
    DoneKernelPackage();
    EXPECT_FALSE(IsConstRegistered(QStringLiteral("A_1")));
    EXPECT_FALSE(IsVarRegistered(QStringLiteral("VarInteger1")));
    EXPECT_FALSE(IsMethodRegistered(QStringLiteral("IntToWordRus")));
    EXPECT_FALSE(IsClassRegistered(QStringLiteral("TypedVar")));
    EXPECT_TRUE(CountRegistry() == Before) << "the registry is left as the package found it";
    EXPECT_EQ(GetRegisteredClassesList(), BeforeClasses);
    // TearDown stops the package once more, and each stop needs a start of its own.
    InitKernelPackage();  // for TearDown's stop
}

} // namespace
} // namespace vel::test

#include "platform/designer/DesignRegistry.h"
#include "kernel/CommonEditActions.h"

namespace vel::test {
namespace {

// The routine is filed for scripts as "Register"; the Pascal compiler reads that
// name as its reserved word, so the test calls the routine behind it.
TEST_F(KernelScripts, RegisterPutsTheBeeperOnItsPaletteOnce)
{
    EXPECT_TRUE(IsMethodRegistered(QStringLiteral("Register")));
    // Called twice on purpose: the palette must still list the class once.
    Btbeeper::Register();
    Btbeeper::Register();
    EXPECT_EQ(PaletteComponents(QStringLiteral("Beep")), QList<TClass>{TbtBeeper::StaticClass()});
    EXPECT_EQ(PalettePageOf(TbtBeeper::StaticClass()), QStringLiteral("Beep"));
    // Unlike the package's start and stop, these calls are not counted: one Unregister undoes both
    // calls of Register.
    Btbeeper::Unregister();
    EXPECT_TRUE(PalettePageOf(TbtBeeper::StaticClass()).isEmpty());

    Commonactions::Register();
    Commonactions::Register();
    // Seven after two calls, not fourteen. The first class in the list is checked as well, since
    // the order of registration is kept for it.
    EXPECT_EQ(ActionClasses(QStringLiteral("Common Edit Actions")).size(), 7);
    EXPECT_EQ(ActionClasses(QStringLiteral("Common Edit Actions")).first(), TCommonEditCopy::StaticClass());
    Commonactions::Unregister();
    EXPECT_TRUE(ActionClasses(QStringLiteral("Common Edit Actions")).isEmpty());
}

} // namespace
} // namespace vel::test
