/*
 * Follows receipts from opening to reading their number, along with the refusals and failures on
 * the way. Each test scripts the printer's replies, usually a status followed by the command's own
 * answer, and then checks the return value, the commands, the log and sometimes the order of
 * events. Bit {2, 3} of a status reply means an open fiscal receipt, which closing depends on.
 * PrintReceipt returns the receipt number, or -1 on failure.
 */
#include "FiscalComponentTest.h"

namespace vel::test {

namespace {

const TCommand Status74{74, QStringLiteral("W")};

// Events of a receipt as the caller saw them: name and Resalt.
struct TSeen {
    QStringList Names;
    QList<int> Resalts;
};

// Hooks the receipt and port events so that their order can be compared as one list. The handlers
// keep a reference to seen, which must outlive the operations that fire them.
void Watch(TzDatecsFP3530 *fp, TSeen &seen)
{
    // For the receipt events, which carry a result. Names and Resalts grow together here.
    const auto ext = [&seen](const char *name) {
        return [&seen, name](TObject *, bool, const TRetData &, qint32 resalt) {
            seen.Names << QString::fromLatin1(name);
            seen.Resalts << resalt;
        };
    };
    fp->FOnStartPrintReceipt = TOnStartRegistratorEventExtended::FromFunction(ext("Start"));
    fp->FOnBeforePrintReceipt = TOnBeforeRegistratorEventExtended::FromFunction(ext("Before"));
    fp->FOnAfterPrintReceipt = TOnAfterRegistratorEventExtended::FromFunction(ext("After"));
    fp->FOnFinishPrintReceipt = TOnFinishRegistratorEventExtended::FromFunction(ext("Finish"));
    // Port events have no result and add just a name, so Names can be longer than Resalts: a
    // successful receipt gives six names and four results.
    const auto port = [&seen](const char *name) {
        return [&seen, name](TObject *, bool, const TRetData &) { seen.Names << QString::fromLatin1(name); };
    };
    fp->FOnBeforeOpen = TOnBeforeRegistratorEvent::FromFunction(port("Open"));
    fp->FOnBeforeClose = TOnBeforeRegistratorEvent::FromFunction(port("Close"));
}

} // namespace

// The visit has no items, so no sale command is sent, but the total set by hand still goes out as
// 12.00 with payment type P.
TEST_F(FiscalComponentTest, PrintReceiptOfAnEmptyVisitOpensTotalsClosesAndReadsTheNumber)
{
    FP->SetCurrentOperatorNumber(1);
    FP->SetCurrentOperatorPassword(QStringLiteral("0001"));
    FP->Visit()->SetTotal(12);
    FP->Visit()->SetPaymentType(u'P');
    TSeen seen;
    Watch(FP, seen);
    Reply(); Reply();                     // status, open
    Reply(); Reply(QStringLiteral("P0")); // status, total
    // The close reads the status first and refuses unless bit {2, 3} is set, so this reply has to
    // carry it.
    Reply({}, {{2, 3}}); Reply();         // status with a fiscal receipt open, close
    Reply(); Reply(QStringLiteral("123")); // status, last receipt

    EXPECT_EQ(FP->PrintReceipt(true), 123);
    // The opening command has the operator number 1 padded to five digits and the password as it
    // was set.
    const std::vector<TCommand> expected = {Status74, {48, QStringLiteral("00001,0001,00001,I")},
                                            Status74, {53, QStringLiteral("\tP12.00")},
                                            Status74, {56, QString()},
                                            Status74, {113, QString()}};
    EXPECT_EQ(Commands(), expected);
    // The port is opened and closed once for all nested operations; KeepOpened is back.
    EXPECT_EQ(seen.Names, (QStringList{"Start", "Open", "Before", "After", "Close", "Finish"}));
    // Start and Before fire while the result is still 0; After and Finish already carry the number
    // 123 read from the printer.
    EXPECT_EQ(seen.Resalts, (QList<int>{0, 0, 123, 123}));
    EXPECT_FALSE(FP->KeepOpened());
    EXPECT_FALSE(FP->Connected());
    EXPECT_EQ(FP->CallStackDeep(), 0);
    EXPECT_TRUE(LogText().contains(QStringLiteral("Печать чека \"Продажа\".")));
}

// Two sale lines with different optional parts show how an item becomes the data of command 49.
TEST_F(FiscalComponentTest, PrintReceiptSellsEveryItemOfTheVisit)
{
    TItem *bread = FP->Visit()->AddItem();
    bread->FName = QStringLiteral("Хлеб");
    // Group 2 gives the letter Б; the second item keeps its default group and gets А.
    bread->FGroup = 2;
    bread->FFPrice = 12.6;
    bread->FQuantity = 2;
    TItem *milk = FP->Visit()->AddItem();
    milk->FName = QStringLiteral("Молоко");
    milk->FFPrice = 20;
    // A quantity of 1 leaves the "*" part out, while the 2 above appears as "*2.000". The discount
    // of -5 percent follows the price as ",-5.00".
    milk->FQuantity = 1;
    milk->FDiscountPercent = -5;
    // Twelve replies, a status and an answer for each of six steps: open, two sales, total, close
    // and receipt number. That puts the sale commands at indexes 3 and 5.
    Reply(); Reply();
    Reply(); Reply(); Reply(); Reply();
    Reply(); Reply(QStringLiteral("P0"));
    Reply({}, {{2, 3}}); Reply();
    Reply(); Reply(QStringLiteral("9"));

    EXPECT_EQ(FP->PrintReceipt(true), 9);
    const std::vector<TCommand> commands = Commands();
    ASSERT_EQ(commands.size(), 12u);
    EXPECT_EQ(commands[3], (TCommand{49, QStringLiteral("Хлеб\tБ12.60*2.000")}));
    EXPECT_EQ(commands[5], (TCommand{49, QStringLiteral("Молоко\tА20.00,-5.00")}));
}

TEST_F(FiscalComponentTest, PrintReceiptFailingAtTheTotalReportsMinusOne)
{
    TSeen seen;
    Watch(FP, seen);
    Reply(); Reply();
    // The printer accepts the command, but its reply begins with F, which means failure; D gives
    // the reason that must reach the log.
    Reply(); Reply(QStringLiteral("FD"));

    EXPECT_EQ(FP->PrintReceipt(true), -1);
    EXPECT_EQ(Commands().size(), 4u); // no close, no receipt number
    // After is absent because the receipt did not complete. Close and Finish still fire, so a
    // caller can rely on Finish for its own clean-up.
    EXPECT_EQ(seen.Names, (QStringList{"Start", "Open", "Before", "Close", "Finish"}));
    EXPECT_EQ(seen.Resalts.last(), -1);
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("F - ошибка. -> D - сумма оплаты меньше суммы чека (остаток в Сумма).")));
    EXPECT_TRUE(log.contains(QStringLiteral("Ошибка при печати итога фискального чека.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Ошибка при печати чека \"Продажа\".")));
    // Read once the outermost operation has returned, by which time the error state is cleared.
    // The log and the result -1 are what remains of the failure.
    EXPECT_FALSE(FP->FatalError());
    EXPECT_TRUE(FP->ErrorMessage().isEmpty());
}

// The total still fails on the leading F, but the explanation is logged only if the reply is
// exactly F and a reason letter. "FD12" has more after it, so just the general error appears.
TEST_F(FiscalComponentTest, TotalReasonIsLoggedOnlyForAnExactLetter)
{
    Reply(); Reply(QStringLiteral("FD12"));
    EXPECT_FALSE(FP->FiscalReceiptTotal());
    EXPECT_FALSE(LogText().contains(QStringLiteral("F - ошибка.")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Ошибка при печати итога фискального чека.")));
}

// Opening a return receipt is refused after the status read, so command 48 is not sent and
// PrintReceipt gives -1.
TEST_F(FiscalComponentTest, ReturnReceiptCannotBeOpened)
{
    EXPECT_EQ(FP->PrintReceipt(false), -1);
    EXPECT_EQ(Commands(), (std::vector<TCommand>{Status74}));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Ошибка открытии чека \"Возврат\".")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Ошибка при печати чека \"Возврат\".")));
}

// The status read shows no open receipt, so the close command 56 is held back and the reason is
// logged once.
TEST_F(FiscalComponentTest, CloseRefusesWithoutAnOpenReceipt)
{
    EXPECT_FALSE(FP->FiscalReceiptClose(true));
    EXPECT_EQ(Commands(), (std::vector<TCommand>{Status74}));
    EXPECT_EQ(LogCount(QStringLiteral("Нет открытого счета.")), 1);
}

// The text joins two parts without a space: the state, taken from the status bits, and advice,
// taken from the sums. Sums are in hundredths, the third item stored and the fourth paid: 500 and
// 500 advise closing, 500 and 300 paying the rest, 250 and 0 cancelling.
TEST_F(FiscalComponentTest, ReceiptStatusTexts)
{
    struct Case {
        QString Reply;
        std::vector<std::pair<int, int>> Bits;
        QString Text;
        double Stored, Paid;
    };
    const Case cases[] = {
        {QStringLiteral("0,0,0,0"), {}, QStringLiteral("Нет открытых чековНужно аннулировать!"), 0, 0},
        {QStringLiteral("1,2,500,500"), {{2, 3}}, QStringLiteral("Открыт чек продажи!Необходимо закрыть чек!"), 5, 5},
        {QStringLiteral("1,2,500,300"), {{2, 3}, {1, 3}},
         QStringLiteral("Открыт возвратный чек!Нужно дооплатить чек! Проверьте счет и сумму дооплаты!"), 5, 3},
        {QStringLiteral("1,1,250,0"), {{2, 5}},
         QStringLiteral("Открыт не вискальный чек! Необходимо аннулировать!Нужно аннулировать!"), 2.5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Reply.toStdString());
        // Requests add up over the cases, and the last check expects exactly one.
        Printer->ClearRequests();
        auto answer = sim::TFiscalAnswer::WithData(ToPrinterText(c.Reply), Status({}));
        // Reply() takes an initializer list, which cannot be made from a vector at run time, so
        // the bits are OR'ed into the answer by hand.
        for (const auto &[byte, bit] : c.Bits)
            answer.Status[size_t(byte)] |= uint8_t(1u << bit);
        Answer(answer);
        EXPECT_TRUE(FP->GetReceiptStatus());
        EXPECT_EQ(FP->ReceiptStateText(), c.Text);
        EXPECT_DOUBLE_EQ(FP->StoredByReceipt(), c.Stored);
        EXPECT_DOUBLE_EQ(FP->PayByReceipt(), c.Paid);
        EXPECT_EQ(Commands(), (std::vector<TCommand>{{76, QStringLiteral("T")}}));
    }
}

// The test sets no exception option, yet a failed GetReceiptStatus throws. The nesting count and
// KeepOpened must still be restored on that way out.
TEST_F(FiscalComponentTest, ReceiptStatusFailureAlwaysRaises)
{
    Answer(sim::TFiscalAnswer::Of(sim::TFiscalAnswer::Nak));
    EXPECT_THROW(FP->GetReceiptStatus(), Exception);
    EXPECT_EQ(FP->CallStackDeep(), 0);
    EXPECT_FALSE(FP->KeepOpened());
}

TEST_F(FiscalComponentTest, SaleItemRefusesTwoDiscountsAndADiscountSum)
{
    TItem item;
    item.FName = QStringLiteral("Сыр");
    item.FFPrice = 10;
    item.FDiscountSum = 0.0005; // not above 0.001: taken as none
    item.FDiscountPercent = 5;
    ASSERT_TRUE(FP->Connect()); // a sale line opens no port of its own
    EXPECT_TRUE(FP->SaleItem(&item, 0, true));
    ASSERT_FALSE(Commands().empty());
    EXPECT_EQ(Commands().back(), (TCommand{49, QStringLiteral("Сыр\tА10.00,5.00")}));
    // Now the sum is above the threshold and the percent is still 5, so the two conflict and the
    // line is refused with a logged reason.
    item.FDiscountSum = 1;
    EXPECT_FALSE(FP->SaleItem(&item, 0, true));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Сумма скидки и процент скидки одновременно не равны нулю.")));
    item.FDiscountPercent = 0;
    Printer->ClearRequests();
    // A discount sum alone is refused as well, before even a status read. The requests were
    // cleared above so that the empty list speaks for this call alone.
    EXPECT_FALSE(FP->SaleItem(&item, 0, true));
    EXPECT_TRUE(Commands().empty());
}

// The sequence has three text lines with the title in the middle one. The opening 47 and the final
// 33 go out without a status read before them.
TEST_F(FiscalComponentTest, EmptyReceipt)
{
    EXPECT_TRUE(FP->PrintEmptyReceipt());
    const QString zero = QStringLiteral("НУЛЕВОЙ ЧЕК");
    const std::vector<TCommand> expected = {
        {47, zero}, Status74, {38, {}}, Status74, {42, {}}, Status74, {42, zero}, Status74, {42, {}},
        Status74,   {39, {}}, {33, {}}};
    EXPECT_EQ(Commands(), expected);
}

// With the component disabled, operations report success without touching the printer.
// PrintReceipt and GetLastReceiptNo give 0, which differs from both a failure (-1) and a real
// number, and the log says what was skipped.
TEST_F(FiscalComponentTest, WithoutPrinterEveryOperationSkipsAndSucceeds)
{
    FP->SetEnabled(false);
    EXPECT_EQ(FP->PrintReceipt(true), 0);
    EXPECT_EQ(FP->GetLastReceiptNo(), 0);
    EXPECT_TRUE(FP->DeleteAllArticle());
    EXPECT_TRUE(FP->PrintEmptyReceipt());
    EXPECT_TRUE(FP->Report_Z());
    EXPECT_TRUE(Commands().empty());
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("Включен режим без фискального регистртора. Печать чека \"Продажа\" пропущена.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Включен режим без фискального регистртора. Удаление всех артикулов пропущено.")));
}

} // namespace vel::test
