// The runtime's start-up makes the kernel known to scripts: an invoice total in words.
#include "engine/pascal/tests/PascalFixture.h"
#include "project/run/VelStdInit.h"

namespace vel::test {
namespace {

class RuntimeStartUp : public PascalTest {
protected:
    void SetUp() override
    {
        InitVelStd();
        PascalTest::SetUp();
    }
    void TearDown() override
    {
        PascalTest::TearDown();
        DoneVelStd();
    }
};

TEST_F(RuntimeStartUp, AScriptWritesAnInvoiceTotalInWords)
{
    RunText(QStringLiteral(
        "var Total: string;\n"
        "begin\n"
        "  Total := 'Сумма прописью: ' + DelRSpace(RubToWordRus(15021)) + ' 40 коп.';\n"
        "end."));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    EXPECT_EQ(Var(QStringLiteral("Total")).AsString(),
              QStringLiteral("Сумма прописью: пятнадцать тысяч двадцать один рубль 40 коп."));
}

} // namespace
} // namespace vel::test
