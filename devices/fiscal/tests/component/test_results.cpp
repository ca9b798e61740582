/*
 * Covers how the outcome of a command reaches the caller: through the status flags, the fatal
 * error, the error message, exceptions, the log and the copied result block. Failures are produced
 * by scripting a NAK, silence or status bits, and the tests check what is visible while an
 * operation runs and what is left afterwards. Further tests cover which instance receives a
 * result, when the port stays open, and how the library is loaded.
 */
#include "FiscalComponentTest.h"
#include "devices/fiscal/CashRegImports.h"
#include "devices/fiscal/DatecsStateTexts.h"

namespace vel::test {

TEST_F(FiscalComponentTest, NakSetsFatalErrorAndTheStatusReadReportsIt)
{
    Answer(sim::TFiscalAnswer::Of(sim::TFiscalAnswer::Nak));
    QString seenDuringOperation;
    EXPECT_FALSE(FP->GetRegistratorStatus());
    EXPECT_FALSE(FP->FatalError()); // cleared by the operation that reported it
    // Flag 25 stands for a received NAK, as flag 26 does for a timeout. The flags and state
    // messages outlive the operation, unlike FatalError and ErrorMessage.
    EXPECT_TRUE(FP->StatusWordFlag(25));
    EXPECT_TRUE(FP->StateMessages().IndexOf(QStringLiteral("** Принят NACK!!!\n\r")) >= 0);
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("На предиидущем шаге произошла фатальная ошибка регистратора!")));
    EXPECT_TRUE(log.contains(QStringLiteral("Ошибка при получении данных о состоянии регистратора.")));
    EXPECT_TRUE(FP->ErrorMessage().isEmpty());
}

// The report goes on after its status read fails, so two replies are needed. Both failures go into
// one message, in which the list of states must appear just once.
TEST_F(FiscalComponentTest, ErrorMessageHoldsTheReportWhileTheOperationRunsAndStateMessagesOnce)
{
    Answer(sim::TFiscalAnswer::Of(sim::TFiscalAnswer::Nak)); // the status read fails
    Answer(sim::TFiscalAnswer::Of(sim::TFiscalAnswer::Nak)); // and so does the report
    QString during;
    FP->FOnAfterReport_X = TOnAfterRegistratorEvent::FromFunction(
        [&](TObject *, bool fatal, const TRetData &data) {
            // Taken inside the event, because the message is emptied before Report_X returns.
            // CmdCode 69 shows that the handler gets the report's own result and not that of the
            // nested status read.
            during = FP->ErrorMessage();
            EXPECT_TRUE(fatal);
            EXPECT_EQ(data.CmdCode, 69);
        });
    EXPECT_FALSE(FP->Report_X());
    EXPECT_TRUE(during.contains(QStringLiteral("На предиидущем шаге произошла фатальная ошибка регистратора!")));
    EXPECT_EQ(during.count(QStringLiteral("Состояния регистратора:\n\r")), 1);
    EXPECT_TRUE(during.contains(QStringLiteral("** Принят NACK!!!\n\r")));
    EXPECT_TRUE(FP->ErrorMessage().isEmpty());
    EXPECT_TRUE(LogText().contains(QStringLiteral("Ошибка при печати Х - отчета.")));
}

// An exception is raised when the set holds the member that belongs to the failing operation, here
// egoNonfiscalReceiptOpen.
TEST_F(FiscalComponentTest, RaisingFollowsTheOperationsMember)
{
    Answer(sim::TFiscalAnswer::Of(sim::TFiscalAnswer::Nak));
    Answer(sim::TFiscalAnswer::Of(sim::TFiscalAnswer::Nak));
    FP->SetExceptionGenerateOptions({egoNonfiscalReceiptOpen});
    // Caught by hand rather than with EXPECT_THROW so that the message can be examined.
    try {
        FP->NonfiscalReceiptOpen();
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Ошибка при открытие не фискального чека.")));
    }
    EXPECT_EQ(FP->CallStackDeep(), 0);
    EXPECT_FALSE(FP->KeepOpened());
    EXPECT_FALSE(FP->Connected()); // the port was closed on the way out
}

TEST_F(FiscalComponentTest, NoReplyIsATimeoutAndFails)
{
    // The printer takes the request and sends nothing back. The short read timeout from SetUp
    // keeps the wait brief.
    Answer(sim::TFiscalAnswer::Of(sim::TFiscalAnswer::Silence));
    EXPECT_FALSE(FP->GetRegistratorStatus());
    EXPECT_TRUE(FP->StatusWordFlag(26));
    EXPECT_TRUE(LogText().contains(QStringLiteral("** Таймаут (нет ответа от регистратора)!!!")));
}

// Texts of the status word come before those of the single bits, and each group runs in ascending
// order. An open fiscal receipt thus gives two texts, word flag 10 and bit {2, 3}.
TEST_F(FiscalComponentTest, StatusTextsComeInBitOrderSummariesFirst)
{
    Reply({}, {{2, 3}, {0, 0}});
    EXPECT_TRUE(FP->GetRegistratorStatus());
    const QStringList expected = {StatusWordText(0), StatusWordText(10), StatusBitText(0, 0), StatusBitText(2, 3)};
    EXPECT_EQ(FP->StateMessages().ToStringList(), expected);
    EXPECT_EQ(StatusWordText(10), QStringLiteral("** Открыт фискальный чек!!!\n\r"));
    EXPECT_EQ(StatusBitText(2, 3), QStringLiteral("Открыт фискальный чек\n\r"));
    EXPECT_TRUE(FP->FiscalReceiptOpened());
    EXPECT_FALSE(FP->FatalError());
    // Each fatal bit alone fails the status read; paper out does not.
    struct Case {
        int Byte, Bit;
        bool Fatal;
    };
    for (const Case &c : {Case{0, 1, true}, Case{0, 5, true}, Case{1, 0, true}, Case{4, 2, true}, Case{4, 5, true},
                          Case{2, 0, false}}) {
        // Byte and bit are packed into one number for the failure output: 42 means byte 4, bit 2.
        SCOPED_TRACE(c.Byte * 10 + c.Bit);
        Reply({}, {{c.Byte, c.Bit}});
        EXPECT_EQ(FP->GetRegistratorStatus(), !c.Fatal);
        EXPECT_TRUE(FP->StatusBitFlag(c.Byte, c.Bit));
    }
}

// Calls the result callback directly with a block on the stack. Overwriting item0 afterwards shows
// that neither the text nor the pointer in the copied block depends on the sender's buffer.
TEST_F(FiscalComponentTest, TheResultBlockIsCopiedWhole)
{
    char item0[] = "first";
    char whole[] = "first,second";
    TRetData block{};
    block.Count = 1;
    block.CmdCode = 74;
    block.Whole = whole;
    block.RetItem[0] = item0;
    block.RetItem[1] = whole; // a slot at or above Count is not copied
    PrinterResults(&block);
    std::memcpy(item0, "XXXXX", 5);
    EXPECT_EQ(FP->RetData().Item(0), QStringLiteral("first"));
    EXPECT_EQ(QString::fromLatin1(FP->RetData().Data().RetItem[0]), QStringLiteral("first"));
    EXPECT_EQ(FP->RetData().Item(1), QString());
    // A slot past Count holds a pointer to an empty string, so callers can read it without a null
    // check.
    EXPECT_STREQ(FP->RetData().Data().RetItem[1], "");
}

// Creating a second component makes it the target in zDatecsFP3530, but an operation must still
// deliver to the component that runs it. The reply therefore lands in FP and second keeps a count
// of 0.
TEST_F(FiscalComponentTest, ResultsGoToTheCallerAndNeverToADestroyedInstance)
{
    auto *second = new TzDatecsFP3530(nullptr); // now the results instance
    EXPECT_EQ(zDatecsFP3530, second);
    Reply(QStringLiteral("1,2"));
    EXPECT_TRUE(FP->GetRegistratorStatus());
    EXPECT_EQ(FP->RetData().Item(1), QStringLiteral("2"));
    EXPECT_EQ(second->RetData().Count(), 0);
    delete second;
    // Destroying the target clears the pointer, so a late callback finds no instance instead of a
    // deleted one.
    EXPECT_EQ(zDatecsFP3530, nullptr);
    TRetData block{};
    PrinterResults(&block); // nobody to deliver to
}

// With KeepOpened set, Close reports success but leaves the port alone. The flag has to be reset
// before DisConnect can really close it.
TEST_F(FiscalComponentTest, CloseWithKeepOpenedLeavesThePortOpen)
{
    ASSERT_TRUE(FP->Connect());
    EXPECT_TRUE(FP->Connected());
    FP->SetKeepOpened(true);
    EXPECT_TRUE(FP->Close());
    EXPECT_TRUE(FP->Connected());
    EXPECT_TRUE(FP->NonfiscalReceiptOpen()); // the port is still open
    FP->SetKeepOpened(false);
    EXPECT_TRUE(FP->DisConnect());
    EXPECT_FALSE(FP->Connected());
}

TEST_F(FiscalComponentTest, APortThatCannotOpenFailsTheOperation)
{
    FP->SetSerialPortNumber(99); // no such device
    // Port 99 is looked up through its own variable, like COM5 in SetUp. The path does not exist,
    // so opening fails and nothing reaches the simulator.
    setenv("CASHREG_COM99", "/nonexistent/tty", 1);
    EXPECT_FALSE(FP->Report_X());
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(LogText().contains(QStringLiteral("Ошибка при подключении к регистратору. ")));
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv("CASHREG_COM99");
}

// Status reads need a second option besides the general one. With the first alone the log just
// notes that the block was skipped; with both it lists the fields.
TEST_F(FiscalComponentTest, RetDataIsLoggedOnlyWithBothOptions)
{
    FP->SetLogOptions({loAddToLogRetDataInAllActions});
    EXPECT_TRUE(FP->GetRegistratorStatus());
    EXPECT_EQ(LogCount(QStringLiteral("Опция AddToLogRetDataInAllActions = false")), 1);
    EXPECT_EQ(LogCount(QStringLiteral("Пропускаем запись в лог RetData")), 1);
    FP->SetLogOptions({loAddToLogRetDataInAllActions, loAddToLogRetDataInGetStatus});
    Reply(QStringLiteral("a,b"));
    EXPECT_TRUE(FP->GetRegistratorStatus());
    EXPECT_EQ(LogCount(QStringLiteral("CmdCode = 74")), 1);
    // The log numbers items from 1, so RetItem[2] is the second item, "b". Slots past Count are
    // listed too, with an empty text.
    EXPECT_EQ(LogCount(QStringLiteral("RetItem[2] = b")), 1);
    EXPECT_EQ(LogCount(QStringLiteral("RetItem[3] = ")), 1);
    EXPECT_EQ(LogCount(QStringLiteral("OrigStat[1] = 0")), 1);
    // LogCount covers the whole file, so a count still at 1 proves that the second read did not
    // log the skip again.
    EXPECT_EQ(LogCount(QStringLiteral("Опция AddToLogRetDataInAllActions = false")), 1);
}

// Needs no component, so it is a plain TEST without the fixture. Both ways of failing must name
// the culprit in the message.
TEST(CashRegImports, AMissingLibraryOrExportIsNamed)
{
    try {
        OpenCashRegLibrary(QStringLiteral("/nonexistent/libcashreg.so"));
        ADD_FAILURE() << "loaded";
    } catch (const ECashRegImportError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("/nonexistent/libcashreg.so"))) << e.Message().toStdString();
    }
    try {
        // This library exists and loads but has no printer functions, so the error has to name the
        // missing export InitFPport.
        OpenCashRegLibrary(QStringLiteral("libm.so.6"));
        ADD_FAILURE() << "loaded";
    } catch (const ECashRegImportError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("InitFPport"))) << e.Message().toStdString();
    }
    EXPECT_NO_THROW(OpenCashRegLibrary(QStringLiteral(CASHREG_LIBRARY_PATH)));
}

} // namespace vel::test

namespace vel::test {

// The reply has dots and single digits where "05-03-26 09:07:30" is the expected form. The call
// throws, leaves dt at 0 and still unwinds the nesting count.
TEST_F(FiscalComponentTest, AClockReplyThatDoesNotReadRaises)
{
    Reply(); Reply(QStringLiteral("5.3.26 9.07"));
    TDateTime dt = 0;
    EXPECT_THROW(FP->GetRegistratorDateTime(dt), Exception);
    EXPECT_EQ(dt, 0);
    EXPECT_TRUE(LogText().contains(QStringLiteral("Ошибка при Получение даты / времени регистратора.")));
    EXPECT_EQ(FP->CallStackDeep(), 0);
}

// The return receipt fails to open, which with egoPrintReceipt set becomes an exception. Finish
// must fire with -1 before it leaves PrintReceipt, and the port must be closed with KeepOpened
// restored.
TEST_F(FiscalComponentTest, PrintReceiptRaisesWhenAskedAndStillClosesThePort)
{
    FP->SetExceptionGenerateOptions({egoPrintReceipt});
    bool finished = false;
    FP->FOnFinishPrintReceipt = TOnFinishRegistratorEventExtended::FromFunction(
        [&](TObject *, bool, const TRetData &, qint32 resalt) { finished = resalt == -1; });
    EXPECT_THROW(FP->PrintReceipt(false), Exception);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(FP->Connected());
    EXPECT_FALSE(FP->KeepOpened());
}

} // namespace vel::test
