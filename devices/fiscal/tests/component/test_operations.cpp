/*
 * Runs the component's operations one by one and checks the exact commands the printer receives
 * for each. The first test is a table: each row prepares a fresh component, queues replies, runs
 * one operation, then compares its result, the commands and any values it stored. The two later
 * tests use the fixture's own component for cases a row cannot express, a failure halfway through
 * a series and the numbering of articles. Replies are consumed in sending order, so a status read
 * takes one as well.
 */
#include "FiscalComponentTest.h"
#include "platform/rtl/DateUtils.h"
#include <functional>

namespace vel::test {

namespace {

// The status request that precedes most commands in the expected lists. An operation that adds or
// drops a status read changes both these lists and the order in which queued replies are used up.
const TCommand Status74{74, QStringLiteral("W")};

// One row of the table. Rows without Replies still expect success, so they rely on the simulator
// answering by itself once nothing is queued.
struct OperationCase {
    const char *Name;
    std::function<void(TzDatecsFP3530 *)> Prepare;
    std::vector<QString> Replies; // data of the replies, in order (status bytes clear)
    std::function<bool(TzDatecsFP3530 *)> Run;
    std::vector<TCommand> Expected;
    // What Run returns, which need not be the operation's own success: the row with the reply
    // "12a" compares the number with -1 inside Run and so expects true.
    bool Result;
    std::function<void(TzDatecsFP3530 *)> Check;
};

} // namespace

TEST_F(FiscalComponentTest, EveryOperationSendsItsCommands)
{
    const QString x = QStringLiteral("Печать Х - отчета.");
    const auto none = [](TzDatecsFP3530 *) {};
    const OperationCase cases[] = {
        {"Report_X shown on the display", [](TzDatecsFP3530 *fp) { fp->SetDisplayOption({doDisplayWhileReportX}); }, {},
         [](TzDatecsFP3530 *fp) { return fp->Report_X(); }, {{47, x}, Status74, {69, QStringLiteral("3")}}, true, none},
        {"Report_X", none, {}, [](TzDatecsFP3530 *fp) { return fp->Report_X(); }, {Status74, {69, QStringLiteral("3")}},
         true, none},
        {"Report_Z", none, {}, [](TzDatecsFP3530 *fp) { return fp->Report_Z(); },
         {{47, x}, Status74, {69, QStringLiteral("0")}}, true, none},
        {"ServiceInOut deposit", none, {{}, {}, {}, QStringLiteral("7")},
         [](TzDatecsFP3530 *fp) { return fp->ServiceInOut(12.5); },
         {Status74, {70, QStringLiteral("12.50")}, Status74, {113, {}}}, true,
         [](TzDatecsFP3530 *fp) { EXPECT_EQ(fp->ReceiptNo(), 7); }},
        {"ServiceInOut zero", none, {{}, {}, {}, QStringLiteral("8")},
         [](TzDatecsFP3530 *fp) { return fp->ServiceInOut(0); },
         {Status74, {70, QStringLiteral("0.00")}, Status74, {113, {}}}, true, none},
        {"SetRegistratorDateTime", none, {},
         [](TzDatecsFP3530 *fp) { return fp->SetRegistratorDateTime(EncodeDateTime(2026, 3, 5, 9, 7, 0, 0)); },
         {Status74, {61, QStringLiteral("05-03-26 09:07")}}, true, none},
        {"FullPeriodicalReportByDate", none, {},
         [](TzDatecsFP3530 *fp) {
             // Dates go out as day, month and two-digit year without separators, joined by a
             // comma: 1 February 2026 becomes 010226.
             return fp->FullPeriodicalReportByDate(EncodeDate(2026, 2, 1), EncodeDate(2026, 2, 28));
         },
         {Status74, {94, QStringLiteral("010226,280226")}}, true, none},
        {"GetRegistratorDateTime", none, {{}, QStringLiteral("05-03-26 09:07:30")},
         [](TzDatecsFP3530 *fp) {
             // The reply "05-03-26 09:07:30" is day first, so it must come out as 5 March 2026.
             // The check sits inside Run because dt is local to it.
             TDateTime dt = 0;
             const bool ok = fp->GetRegistratorDateTime(dt);
             EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), dt), QStringLiteral("2026-03-05 09:07:30"));
             return ok;
         },
         {Status74, {62, {}}}, true, none},
        {"GetRegistratorSums", none, {{}, QStringLiteral("P12345,P100,P50")},
         [](TzDatecsFP3530 *fp) { return fp->GetRegistratorSums(); }, {Status74, {70, QStringLiteral("0.00")}}, true,
         [](TzDatecsFP3530 *fp) {
             // The reply carries hundredths, the first after its leading P: 12345 is 123.45, 100
             // is 1 and 50 is 0.5. The request is command 70 with a zero sum, the same one that a
             // zero ServiceInOut sends.
             EXPECT_DOUBLE_EQ(fp->CashSum(), 123.45);
             EXPECT_DOUBLE_EQ(fp->ServiceIn(), 1);
             EXPECT_DOUBLE_EQ(fp->ServiceOut(), 0.5);
         }},
        {"GetRegistratorSums unreadable", none, {{}, QStringLiteral("P1x,P1,P1")},
         [](TzDatecsFP3530 *fp) { return fp->GetRegistratorSums(); }, {Status74, {70, QStringLiteral("0.00")}}, false,
         none},
        {"SetHeadeFooters",
         [](TzDatecsFP3530 *fp) { fp->HeaderLines()->AddStrings(QStringList{"ООО Ромашка", "Касса 1", "Спасибо"}); }, {},
         [](TzDatecsFP3530 *fp) { return fp->SetHeadeFooters(); },
         {Status74, {43, QStringLiteral("00ООО Ромашка")}, Status74, {43, QStringLiteral("01Касса 1")}, Status74,
          {43, QStringLiteral("02Спасибо")}},
         true, none},
        {"ProgrammedCurrentOperatorName",
         [](TzDatecsFP3530 *fp) {
             // The three values are joined in the order number, password, name, giving
             // "12,0000,Иван". The number is not padded here, unlike in the command that opens a
             // receipt.
             fp->SetCurrentOperatorNumber(12);
             fp->SetCurrentOperatorName(QStringLiteral("Иван"));
             fp->SetCurrentOperatorPassword(QStringLiteral("0000"));
         },
         {}, [](TzDatecsFP3530 *fp) { return fp->ProgrammedCurrentOperatorName(); },
         {Status74, {102, QStringLiteral("12,0000,Иван")}}, true, none},
        {"SaleItemMoldova", [](TzDatecsFP3530 *fp) { fp->SetKeepOpened(true); fp->Connect(); }, {},
         [](TzDatecsFP3530 *fp) { return fp->SaleItemMoldova(QStringLiteral("Хлеб"), u'Б', 12.6, 2, 0); },
         {Status74, {49, QStringLiteral("Хлеб\tБ12.60*2.000")}}, true, none},
        {"FiscalReceiptSubTotal",
         [](TzDatecsFP3530 *fp) {
             // With just the print option set the data starts with 1 and 0, followed by the
             // percent with two decimals: "10,5.00".
             fp->SetDisplayOption({doPrintWhileSubTotal});
             fp->Visit()->SetSubTotalPercent(5);
         },
         {}, [](TzDatecsFP3530 *fp) { return fp->FiscalReceiptSubTotal(); },
         {Status74, {51, QStringLiteral("10,5.00")}}, true, none},
        {"FiscalReceiptSubTotal refused", [](TzDatecsFP3530 *fp) {
             // A percent and a sum together are refused before anything is sent, hence the empty
             // command list: not even a status read goes out.
             fp->Visit()->SetSubTotalPercent(5);
             fp->Visit()->SetSubTotalSum(1);
         },
         {}, [](TzDatecsFP3530 *fp) { return fp->FiscalReceiptSubTotal(); }, {}, false, none},
        {"FiscalReceiptTotalMoldova", none, {{}, QStringLiteral("P0")},
         [](TzDatecsFP3530 *fp) { return fp->FiscalReceiptTotalMoldova(50, u'N'); },
         {Status74, {53, QStringLiteral("\tN50.00")}}, true, none},
        {"NonfiscalReceiptOpen", none, {}, [](TzDatecsFP3530 *fp) { return fp->NonfiscalReceiptOpen(); },
         {Status74, {38, {}}}, true, none},
        {"PrintFiscalTextOnVisit", none, {}, [](TzDatecsFP3530 *fp) { return fp->PrintFiscalTextOnVisit(QStringLiteral("Скидка")); },
         {Status74, {54, QStringLiteral("Скидка")}}, true, none},
        {"ReceiptReset", none, {}, [](TzDatecsFP3530 *fp) { return fp->ReceiptReset(); }, {Status74}, true, none},
        {"GetLastReceiptNo not a number", none, {{}, QStringLiteral("12a")},
         [](TzDatecsFP3530 *fp) { return fp->GetLastReceiptNo() == -1; }, {Status74, {113, {}}}, true, none},
        {"GetProgrammedItemsInMemory", none, {QStringLiteral("0,0,4")},
         [](TzDatecsFP3530 *fp) { return fp->GetProgrammedItemsInMemory(); }, {Status74}, false, none},
    };
    for (const OperationCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Replacing both sides keeps requests, unused replies and component settings of one row
        // out of the next. The old component is deleted before its simulator, and the variable is
        // set again because the new simulator has its own device path.
        delete FP;
        Printer = std::make_unique<sim::TFiscalPrinterSimulator>();
        setenv("CASHREG_COM5", Printer->SlavePath().c_str(), 1);
        // This component gets none of the log settings from SetUp, so rows check results and
        // commands, not LogText().
        FP = new TzDatecsFP3530(nullptr);
        FP->SetEnabled(true);
        FP->SetSerialPortNumber(5);
        FP->SetBaudRate(9600);
        // Runs before the replies are queued and before Run, so it may set properties or open the
        // port, as the SaleItemMoldova row does.
        c.Prepare(FP);
        for (const QString &data : c.Replies)
            Reply(data);
        EXPECT_EQ(c.Run(FP), c.Result);
        EXPECT_EQ(Commands(), c.Expected);
        c.Check(FP);
        // Holds for the refused and failed rows too: an operation has to unwind its nesting count
        // on each way out.
        EXPECT_EQ(FP->CallStackDeep(), 0);
    }
}

// A line that fails makes the whole call return false, but the lines after it are still sent.
TEST_F(FiscalComponentTest, AHeaderLineThatFailsDoesNotStopTheNext)
{
    FP->HeaderLines()->AddStrings(QStringList{"a", "b", "c"});
    // Each header line uses two replies, one for the status read and one for command 43. The
    // fourth reply, a NAK, therefore hits line "b", and "c" runs on the simulator's own answers.
    Reply(); Reply();
    Reply(); Answer(sim::TFiscalAnswer::Of(sim::TFiscalAnswer::Nak));
    EXPECT_FALSE(FP->SetHeadeFooters());
    const std::vector<TCommand> commands = Commands();
    ASSERT_EQ(commands.size(), 6u);
    // Three lines at two commands each give six, so index 5 is the command of the third line.
    EXPECT_EQ(commands[5], (TCommand{43, QStringLiteral("02c")}));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Ошибка при установке заголовка счета .")));
}

// Names that differ just in letter case, at the same price, count as one article. With 4 articles
// already in the printer the next free number is 5, and both items receive it while a single
// article is recorded.
TEST_F(FiscalComponentTest, ProgrammingVisitItemsNumbersEqualItemsAlike)
{
    for (const char *name : {"Чай", "ЧАЙ"}) {
        TItem *item = FP->Visit()->AddItem();
        item->FName = QString::fromUtf8(name);
        item->FFPrice = 3.5;
    }
    Reply(QStringLiteral("0,0,4")); // a status whose third item is the count programmed
    // Has to come before the programming: this read supplies the count from which the new numbers
    // continue.
    ASSERT_TRUE(FP->GetRegistratorStatus());
    EXPECT_TRUE(FP->ProgrammingVisitItems());
    EXPECT_EQ(FP->Visit()->Items(0)->FCode, 5);
    EXPECT_EQ(FP->Visit()->Items(1)->FCode, 5);
    ASSERT_EQ(FP->ProgrammedArticles().size(), 1u);
    EXPECT_TRUE(FP->ProgrammedArticles()[0]->FInUse);
    // The answer is the article number, or -1 when there is none. The visit holds two items, so 7
    // finds nothing.
    EXPECT_EQ(FP->isItemProgrammed(1), 5);
    EXPECT_EQ(FP->isItemProgrammed(7), -1);
}

} // namespace vel::test
