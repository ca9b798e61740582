// Loading p-code images: tables, listing format, the checks that keep a crafted image inside itself.
#include "engine/pcode/Opcodes.h"
#include "engine/pcode/tests/PcodeTestUtil.h"
#include "platform/vcl/VariantValue.h"
#include <QtEndian>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::test;

namespace {

// The bytes come by value because QBuffer needs an array it can point to. Both are gone on return,
// so the tests can use the program only because the constructor has read what it needs.
std::unique_ptr<TBinProg> Load(QByteArray bytes)
{
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    return std::make_unique<TBinProg>(in, nullptr);
}

// The name column is 22 wide and the first operand with its comma takes 12: "ocmov" gets 17
// blanks, "5," gets 10, and the ten digits of 1234567890 leave one. Jumps repeat their target in
// brackets after the name, Operand1 for ocGoto but Operand2 for ocIF.
TEST(BinProg, ListingLineFormat)
{
    EXPECT_EQ(ListInstructionText({ocmov, 5, 7}), QStringLiteral("ocmov") + QString(17, u' ') + QStringLiteral("5,") + QString(10, u' ') + QStringLiteral("7"));
    EXPECT_EQ(ListInstructionText({ocGoto, 12, 0}), QStringLiteral("ocGoto [12]           12,         0"));
    EXPECT_EQ(ListInstructionText({ocIF, 3, 40}), QStringLiteral("ocIF [40]             3,          40"));
    EXPECT_EQ(ListInstructionText({ocOr, 1, 2}), QStringLiteral("ocOr                  1,          2"));
    EXPECT_EQ(ListInstructionText({ocIfGreaterInt, 1, 2}).left(11), QStringLiteral("ocIfGreater"));
    EXPECT_EQ(ListInstructionText({ocIfLessEqualInt, 1, 2}).left(22), QString(22, u' '));
    EXPECT_EQ(ListInstructionText({ocAddConst, 1, 2}).left(10), QStringLiteral("ocAddConst"));
    EXPECT_EQ(ListInstructionText({ocmov, 1234567890, -1}), QStringLiteral("ocmov                 1234567890, -1"));
}

// Indexes are padded to the width of the largest one. Twelve instructions end at 11, so 0 to 9 get
// a blank before the colon.
TEST(BinProg, ListingIndexesWithTwelveInstructions)
{
    const auto prog = Load(Assemble(TProgList(12, TProgItem{ochalt, 0, 0})));
    const QStringList lines = prog->ListingText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 13);  // the last line ends with CR LF too
    EXPECT_TRUE(lines[0].startsWith(u"0 : ochalt"));
    EXPECT_TRUE(lines[9].startsWith(u"9 : ochalt"));
    EXPECT_TRUE(lines[10].startsWith(u"10: ochalt"));
    EXPECT_TRUE(lines[11].startsWith(u"11: ochalt"));
    EXPECT_TRUE(lines[12].isEmpty());
}

TEST(BinProg, LoadsTablesAndKeepsTheImage)
{
    // One constant, one string and one global, so index 0 is the only valid one in each table.
    // Init entry 2 is the ocHalt at the end.
    const QByteArray image = Assemble({{ocloadconst, GlobalAddress(0), 0, 3, 4}, {ocScriptInvoke2, 1, 0}, {ochalt}},
                                      {Variant(2.5)}, {QStringLiteral("Foo")}, 1, 2);
    // The init entry is the last value of an image, so the loader has to stop there: Image() must
    // give back what was assembled, without the bytes that follow.
    const auto prog = Load(image + QByteArray("trailing"));
    EXPECT_EQ(prog->Image(), image);
    EXPECT_DOUBLE_EQ(prog->Const(0).VDouble(), 2.5);
    EXPECT_EQ(prog->Strings(), QStringList{QStringLiteral("Foo")});
    EXPECT_EQ(prog->GlobalCount(), 1);
    EXPECT_TRUE(prog->Globals()[0].IsEmpty());
    EXPECT_EQ(prog->InitEntry(), 2);
    EXPECT_EQ(prog->Instruction(0).Line, 3);
    EXPECT_EQ(prog->Instruction(0).Column, 4);
    EXPECT_TRUE(prog->Loaded);
}

// Cuts a real image at each length from 0 to one byte short. No such prefix is complete, because
// the init entry is written last, and each must fail as a read error and not as some other
// exception. The whole image is loaded at the end to show that the cut was the cause.
TEST(BinProg, TruncatedImagesRaiseReadErrors)
{
    const QByteArray image = CompileText(QStringLiteral("var a; begin a := 'x' + Foo(1, 2.5) end.")).Image;
    for (int n = 0; n < image.size(); ++n)
        EXPECT_THROW(Load(image.left(n)), EReadError) << n;
    EXPECT_NO_THROW(Load(image));
}

// An image that is well formed as a stream but has an index, count or address out of bounds.
// kLastInstruction as Init stands for the index of the last instruction, which keeps the init
// entry valid while something else is tested.
struct CraftedCase {
    const char *Name;
    TProgList Code;
    qint32 Globals;
    qint32 Init;
};

class CraftedImage : public ::testing::TestWithParam<CraftedCase> {};

TEST_P(CraftedImage, IsRefused)
{
    // Both tables get one entry, so a constant or string index other than 0 is out of range.
    EXPECT_THROW(Load(Assemble(GetParam().Code, {Variant(1)}, {QStringLiteral("s")}, GetParam().Globals, GetParam().Init)),
                 EReadError);
}

// Being inside the list is not enough for a jump: in JumpIntoOperandRecord target 2 exists, but it
// is the record that belongs to the ocSetItem before it. InvokeNameWord has its bad index, 9, in
// the Opcode word of the record after ocScriptInvoke. OperandRecordsPastEnd ends the code right
// after an instruction that needs such a record.
INSTANTIATE_TEST_SUITE_P(Indexes, CraftedImage, ::testing::Values(
    CraftedCase{"JumpPastEnd", {{ocGoto, 2, 0}, {ochalt}}, 0, kLastInstruction},
    CraftedCase{"NegativeJump", {{ocInternalGoto, -1, 0}, {ochalt}}, 0, kLastInstruction},
    CraftedCase{"CallPastEnd", {{occall, 99, 0}, {ochalt}}, 0, kLastInstruction},
    CraftedCase{"CondJumpPastEnd", {{ocIF, 0, 7}, {ochalt}}, 0, kLastInstruction},
    CraftedCase{"JumpIntoOperandRecord", {{ocGoto, 2, 0}, {ocSetItem, 0, 0}, {1, 0, 0}, {ochalt}}, 0, kLastInstruction},
    CraftedCase{"TryEndBeforeItself", {{ochalt}, {ocTry, 0, 0}, {ochalt}}, 0, kLastInstruction},
    CraftedCase{"ConstantIndex", {{ocloadconst, 0, 1}, {ochalt}}, 0, kLastInstruction},
    CraftedCase{"ConstOperandIndex", {{ocAddConst, 0, -1}, {ochalt}}, 0, kLastInstruction},
    CraftedCase{"PushConstIndex", {{ocPushConst, 5, 0}, {ochalt}}, 0, kLastInstruction},
    CraftedCase{"StringIndex", {{ocScriptInvoke2, 0, 1}, {ochalt}}, 0, kLastInstruction},
    CraftedCase{"InvokeNameWord", {{ocScriptInvoke, 0, 0}, {9, 0, 0}, {ochalt}}, 0, kLastInstruction},
    CraftedCase{"GlobalAddress", {{ocmov, GlobalAddress(1), 0}, {ochalt}}, 1, kLastInstruction},
    CraftedCase{"GlobalSource", {{ocAdd, 0, GlobalAddress(0)}, {ochalt}}, 0, kLastInstruction},
    CraftedCase{"OperandRecordsPastEnd", {{ocGetItem2, 4, 0}}, 0, 0},
    CraftedCase{"ArgumentCountNegative", {{ocCallValue, 0, -4}, {ochalt}}, 0, kLastInstruction},
    CraftedCase{"HugeFrame", {{ocEnterProc, 0x7FFFFFFF, -1}, {ochalt}}, 0, kLastInstruction},
    CraftedCase{"InitEntryPastEnd", {{ochalt}}, 0, 1},
    CraftedCase{"InitEntryNegative", {{ochalt}}, 0, -2},
    CraftedCase{"NegativeGlobals", {{ochalt}}, -1, kLastInstruction},
    CraftedCase{"TooManyGlobals", {{ochalt}}, VarParamBase + 1, kLastInstruction}),
    [](const auto &info) { return std::string(info.param.Name); });

// The counts stand in the order WriteProgImage writes them: no constants, no strings, then the
// instructions. Nothing follows the third count, so it cannot be met.
TEST(BinProg, CountsBeyondTheImageAreRefused)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    TValueWriter w(b);
    w.WriteInteger(0);
    w.WriteInteger(0);
    w.WriteInteger(100000000);  // instructions that are not there
    b.close();
    EXPECT_THROW(Load(bytes), EReadError);
}

// GetSlot takes three kinds of address: an offset from the base, a global, and a parameter passed
// by reference. With base 4 on 8 slots the offsets -4 to 3 are valid, so 4 and -5 fall just
// outside and give null.
TEST(BinProg, SlotAddressing)
{
    struct Stack : ISlotStack {
        std::vector<Variant> Slots = std::vector<Variant>(8);
        Variant *StackItem(qint64 i) override { return i >= 0 && i < qint64(Slots.size()) ? &Slots[std::size_t(i)] : nullptr; }
    } stack;
    auto prog = Load(Assemble({{ochalt}}, {}, {}, 2));
    const qint64 base = 4;
    EXPECT_EQ(prog->GetSlot(0, stack, base), &stack.Slots[4]);
    EXPECT_EQ(prog->GetSlot(-1, stack, base), &stack.Slots[3]);     // the last parameter
    EXPECT_EQ(prog->GetSlot(3, stack, base), &stack.Slots[7]);
    EXPECT_EQ(prog->GetSlot(4, stack, base), nullptr);             // past the top
    EXPECT_EQ(prog->GetSlot(-5, stack, base), nullptr);            // below the bottom
    EXPECT_EQ(prog->GetSlot(GlobalAddress(1), stack, base), &prog->Globals()[1]);
    EXPECT_EQ(prog->GetSlot(GlobalAddress(2), stack, base), nullptr);
    Variant caller(7);
    stack.Slots[2] = Variant::MakeRef(&caller);                     // by-reference parameter at base - 2
    // Parameter 0 of 2 lies at base - 2, slot 2, and the result is the variable it refers to, not
    // the slot. Parameter 1 lies in slot 3, which is empty.
    EXPECT_EQ(prog->GetSlot(VarParamAddress(0, 2), stack, base), &caller);
    EXPECT_EQ(prog->GetSlot(VarParamAddress(1, 2), stack, base), nullptr);  // holds no reference
}

// The position is taken from the instruction with the given index and printed as stored,
// zero-based, with nothing added. FAIL catches the case where nothing is thrown.
TEST(BinProg, RuntimeErrorCarriesThePosition)
{
    auto prog = Load(Assemble({{ochalt, 0, 0, 4, 9}}));
    try {
        prog->RuntimeError(QStringLiteral("boom"), 0);
        FAIL();
    } catch (const ECompilerError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Синтаксическая ошибка в строке: 4 столбце: 9\r\nboom"));
    }
}

} // namespace
