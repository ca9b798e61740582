// The receipt operations of the fiscal printer component: the whole receipt of the visit
// and its steps, the receipt state, non-fiscal receipts and the empty receipt.
#include "devices/fiscal/DatecsOperationFrame.h"
#include <cmath>

namespace vel {

namespace {

// Joined in front of the skip messages that read the same for a sale and a return.
const QString NoPrinter = QStringLiteral("Включен режим без фискального регистртора. ");

QString SaleOrReturn(bool ASale, const char *ASaleText, const char *AReturnText)
{
    return QString::fromUtf8(ASale ? ASaleText : AReturnText);
}

// Amounts are doubles, so anything up to 0.001 either way counts as zero: 0.0005 with 10 gives
// false, -5 with 10 gives true.
bool BothNonZero(double a, double b) { return std::fabs(a) > 0.001 && std::fabs(b) > 0.001; }

// The tax group letter of an item's group number: 1 to 4 are А, Б, В, Г; any other number
// is the first group.
QChar TaxOfGroup(qint32 AGroup)
{
    // Group 3 gives letters[2], which is В; groups 0 and 7 both give А.
    static const QString letters = QStringLiteral("АБВГ");
    return AGroup >= 1 && AGroup <= 4 ? letters[AGroup - 1] : letters[0];
}

} // namespace

// Prints the visit as one receipt: open, items, total, close, then the number is read back.
// Returns that number, -1 on failure, or 0 when the printer is disabled. An exception meant for
// the caller is held in raised until the port has been closed and the finish event fired, so both
// happen on the failing path too.
qint32 TzDatecsFP3530::PrintReceipt(bool Sale)
{
    qint32 result = 0;
    Fire<TOnStartRegistratorEventExtended>(FOnStartPrintReceipt, result);
    const bool raise = Raises(egoPrintReceipt);
    if (!FEnabled) {
        Log(SaleOrReturn(Sale, "Включен режим без фискального регистртора. Печать чека \"Продажа\" пропущена.",
                         "Включен режим без фискального регистртора. Печать чека \"Возврат\" пропущена"));
        return result;
    }
    std::exception_ptr raised;
    {
        // Remembered so that the caller's setting can be put back before Close() below;
        // FKeepOpened is forced to true only while the steps run.
        const bool saved = FKeepOpened;
        // Holds the nesting counter above 0 across all the steps. Without it, each step that ends
        // at depth 0 would clear FErrorMessage and the added-messages flag, and the report at the
        // end would lose them. The scope ends before the finish event.
        TCallDepth depth(*this);
        try {
            if (!Open()) {
                result = -1;
            } else {
                FKeepOpened = true;
                Fire<TOnBeforeRegistratorEventExtended>(FOnBeforePrintReceipt, result);
                Log(SaleOrReturn(Sale, "Печать чека \"Продажа\".", "Печать чека \"Возврат\"."));
                // The chain stops at the first step that returns false, so a failed item means
                // neither the total nor the close is sent.
                if (!FiscalReceiptOpen(Sale) || !SaleArticles(Sale) || !FiscalReceiptTotal() || !FiscalReceiptClose(Sale)) {
                    result = -1;
                } else {
                    // The number is asked for only after the receipt has closed. A -1 from here
                    // still reaches the after event and is then handled as a failure below.
                    result = GetLastReceiptNo();
                    Fire<TOnAfterRegistratorEventExtended>(FOnAfterPrintReceipt, result);
                }
            }
        } catch (...) {
            result = -1;
            try {
                // LogCaught may throw again when raise is set. That exception is caught and kept,
                // because leaving here would skip restoring FKeepOpened, Close() and the finish
                // event.
                LogCaught(llERROR, QStringLiteral("Ошибка при печати чека \"Продажа\"."), raise);
            } catch (...) {
                raised = std::current_exception();
            }
        }
        FKeepOpened = saved;
        if (result > 0)
            Log(QStringLiteral("Успешно."));
        // FFatalError overrides a number already read: with 57 in result and the flag set, the
        // method returns -1. The flag is cleared first, since LogException may throw and the next
        // operation must not inherit it.
        if (result == -1 || FFatalError) {
            FFatalError = false;
            result = -1;
            try {
                LogException(llERROR, SaleOrReturn(Sale, "Ошибка при печати чека \"Продажа\".", "Ошибка при печати чека \"Возврат\"."),
                             nullptr, raise);
            } catch (...) {
                // The first exception wins: one kept from the step itself is closer to the cause
                // than the one raised by this summary report.
                if (!raised)
                    raised = std::current_exception();
            }
        }
        Close();
    }
    Fire<TOnFinishRegistratorEventExtended>(FOnFinishPrintReceipt, result);
    // Rethrown last, when the finish event has already been given the -1.
    if (raised)
        std::rethrow_exception(raised);
    return result;
}

bool TzDatecsFP3530::FiscalReceiptOpen(bool Sale)
{
    const QString errorText = SaleOrReturn(Sale, "Ошибка открытии чека \"Продажа\".", "Ошибка открытии чека \"Возврат\".");
    return Frame(Raises(egoFiscalReceiptOpen),
                 SaleOrReturn(Sale, "Включен режим без фискального регистртора. Открытие чек \"Продажа\" пропущено.",
                              "Включен режим без фискального регистртора. Открытие чек \"Возврат\" пропущено."),
                 QStringLiteral("Ошибка открытии чека \"Продажа\"."), [&](bool raise) {
                     GetRegistratorStatus();
                     Fire<TOnBeforeRegistratorEvent>(FOnBeforeFiscalReceiptOpen);
                     // For a return no command is sent and this -1 goes to CommandSucceeded as if
                     // the library had answered it. The before and after events fire either way.
                     int32_t r = -1; // a return receipt cannot be opened
                     if (Sale) {
                         Log(QStringLiteral("Открываем чек \"Продажа\"."));
                         // The array is a named local because the library receives a bare pointer
                         // into it, which has to stay valid until Command returns.
                         const QByteArray password = ToCp1251(FCurrentOperatorPassword);
                         r = Command(&TCashRegImports::OpenFiscalReceipt, FCurrentOperatorNumber, password.constData(),
                                     uint32_t(1), int32_t(1));
                     } else {
                         Log(QStringLiteral("Открываем чек \"Возврат\"."));
                     }
                     Fire<TOnAfterRegistratorEvent>(FOnAfterFiscalReceiptOpen);
                     return CommandSucceeded(r, errorText, raise);
                 });
}

bool TzDatecsFP3530::SaleArticles(bool)
{
    // Both events sit outside Frame, so they do not depend on whether its body runs. If Frame
    // throws, the after event is not fired.
    Fire<TOnBeforeRegistratorEvent>(FOnBeforeSaleArticles);
    const QString errorText = QStringLiteral("Ошибка при продаже артикулов.");
    const bool result = Frame(Raises(egoSaleArticles), NoPrinter + QStringLiteral("Продажа артикулов пропущена."), errorText,
                              [&](bool raise) {
                                  Log(QStringLiteral("Продаем артикулы..."));
                                  bool sold = true;
                                  // Stops at the first item that fails; the items registered
                                  // before it are not taken back here. A visit without items
                                  // leaves sold true and counts as success. Event handlers get i
                                  // as the zero-based item index.
                                  for (int i = 0; i < FVisit->ItemCount() && sold; ++i)
                                      sold = SaleItem(FVisit->Items(i), i, true);
                                  // The loop's outcome is turned into a command-style code, 0 or
                                  // -1, so that failures are reported through the same path as
                                  // those of a single command.
                                  return CommandSucceeded(sold ? 0 : -1, errorText, raise);
                              });
    Fire<TOnAfterRegistratorEvent>(FOnAfterSaleArticles);
    return result;
}

// Registers one line of the visit on the open receipt. Of the two discount fields only the
// percentage can reach the printer: sum 5 with percent 10 is refused by the first check, sum 5
// with percent 0 by the second, and sum 0 with percent 10 is sent. Both refusals return false
// before any event or command.
bool TzDatecsFP3530::SaleItem(TItem *Item, qint32 ItemIndex, bool)
{
    const QString errorText = QStringLiteral("Ошибка при продаже артикула.");
    return Frame(
        Raises(egoSaleItem), NoPrinter + QStringLiteral("Продажа артикула пропущена..."), errorText,
        [&](bool raise) {
            // Thrown inside the Frame body, so it takes the same route as other errors of the
            // operation, and placed before the trace lines, which dereference Item.
            if (!Item)
                throw EInvalidArgument(QStringLiteral("SaleItem: нет строки чека"));
            Log(Format(QStringLiteral("Продажа артикула %s."), {Item->FName}));
            Log(QStringLiteral("FTypeOfPayment =") + Item->FTypeOfPayment, llTRACE);
            Log(QStringLiteral("FGroup =") + QString::number(Item->FGroup), llTRACE);
            Log(QStringLiteral("FCode =") + QString::number(Item->FCode), llTRACE);
            Log(QStringLiteral("FFPrice =") + FloatToStr(Item->FFPrice), llTRACE);
            Log(QStringLiteral("FDiscountSum =") + FloatToStr(Item->FDiscountSum), llTRACE);
            Log(QStringLiteral("FDiscountPercent =") + FloatToStr(Item->FDiscountPercent), llTRACE);
            Log(QStringLiteral("FName =") + Item->FName, llTRACE);
            Log(QStringLiteral("FItemNo =") + QString::number(Item->FCode), llTRACE);
            Log(QStringLiteral("FQuantity =") + FloatToStr(Item->FQuantity), llTRACE);
            if (BothNonZero(Item->FDiscountSum, Item->FDiscountPercent)) {
                Log(QStringLiteral("Сумма скидки и процент скидки одновременно не равны нулю."), llERROR);
                return false;
            }
            // The printer takes a line's discount as a percentage only: a discount sum would
            // be lost on the receipt, so it is refused.
            if (std::fabs(Item->FDiscountSum) > 0.001) {
                Log(QStringLiteral("Скидка суммой не передается регистратору: задайте процент скидки."), llERROR);
                return false;
            }
            // Comes after the discount checks, so a refused line fires no event. The name, group,
            // price, quantity and percentage are read from Item after this point, so a handler's
            // edits to it are what gets sent.
            Fire<TOnBeforeRegistratorEventItem>(FOnBeforeSaleItem, true, ItemIndex, Item);
            GetRegistratorStatus();
            const QByteArray name = ToCp1251(Item->FName);
            const int32_t r = Command(&TCashRegImports::RegisterItemExT, name.constData(), CharArg(TaxOfGroup(Item->FGroup)),
                                      Item->FFPrice, Item->FQuantity, Item->FDiscountPercent);
            Fire<TOnAfterRegistratorEventItem>(FOnAfterSaleItem, true, ItemIndex, Item);
            return CommandSucceeded(r, errorText, raise);
        },
        true, false);
}

// Sells a line from plain arguments, without a visit item. It shares the raise option and error
// text of SaleItem but fires no item events, and the tax letter goes out as given, without the
// mapping from a group number.
bool TzDatecsFP3530::SaleItemMoldova(const QString &Name, QChar Tax, double Price, double Quantity, double Percent)
{
    const QString errorText = QStringLiteral("Ошибка при продаже артикула.");
    return Frame(
        Raises(egoSaleItem), NoPrinter + QStringLiteral("Продажа артикула пропущена..."), errorText,
        [&](bool raise) {
            Log(Format(QStringLiteral("Продажа артикула %s."), {Name}));
            Log(QStringLiteral("FFPrice =") + FloatToStr(Price), llTRACE);
            Log(QStringLiteral("FDiscountPercent =") + FloatToStr(Percent), llTRACE);
            Log(QStringLiteral("FName =") + Name, llTRACE);
            Log(QStringLiteral("FQuantity =") + FloatToStr(Quantity), llTRACE);
            GetRegistratorStatus();
            const QByteArray name = ToCp1251(Name);
            const int32_t r =
                Command(&TCashRegImports::RegisterItemExT, name.constData(), CharArg(Tax), Price, Quantity, Percent);
            return CommandSucceeded(r, errorText, raise);
        },
        true, false);
}

bool TzDatecsFP3530::FiscalReceiptSubTotal()
{
    const QString errorText = QStringLiteral("Ошибка при печати подитога фискального чека.");
    return Frame(Raises(egoFiscalReceiptSubTotal),
                 NoPrinter + QStringLiteral("Подитог фискального чека пропущен  пропущена."), errorText,
                 [&](bool raise) {
                     Log(QStringLiteral("Подитог фискального чека."));
                     // The command below has one discount argument, the percentage, so a visit
                     // carrying both a sum and a percentage is refused before the status query,
                     // the event and the command.
                     if (BothNonZero(FVisit->SubTotalSum(), FVisit->SubTotalPercent())) {
                         Log(QStringLiteral("Сумма и процент подитога чека не равны нулю одновременно."), llERROR);
                         return false;
                     }
                     GetRegistratorStatus();
                     Fire<TOnBeforeRegistratorEvent>(FOnBeforeFiscalReceiptSubTotal);
                     // The two display options become 1 or 0, printing first and display second,
                     // in the order the import declares them. PrintReceipt does not include a
                     // subtotal; callers ask for it separately.
                     const int32_t r = Command(&TCashRegImports::SubTotal,
                                               int32_t(FDisplayOption.Contains(doPrintWhileSubTotal)),
                                               int32_t(FDisplayOption.Contains(doDisplayWhileSubTotal)),
                                               FVisit->SubTotalPercent());
                     Fire<TOnAfterRegistratorEvent>(FOnAfterFiscalReceiptSubTotal);
                     return CommandSucceeded(r, errorText, raise);
                 });
}

bool TzDatecsFP3530::FiscalReceiptTotal()
{
    return TotalCommand(FVisit->Comment(), FVisit->PaymentType(), FVisit->Total());
}

// Pays with the caller's amount and payment type and an empty comment, so the visit is not
// consulted; everything else is shared with FiscalReceiptTotal through TotalCommand.
bool TzDatecsFP3530::FiscalReceiptTotalMoldova(double Amount, QChar PaymentType)
{
    return TotalCommand(QString(), PaymentType, Amount);
}

bool TzDatecsFP3530::TotalCommand(const QString &Comment, QChar Payment, double Amount)
{
    const QString errorText = QStringLiteral("Ошибка при печати итога фискального чека.");
    return Frame(Raises(egoFiscalReceiptTotal), NoPrinter + QStringLiteral("Итог фискального чека пропущен  пропущен."),
                 errorText, [&](bool raise) {
                     Log(QStringLiteral("Итог фискального чека."));
                     Fire<TOnBeforeRegistratorEvent>(FOnBeforeFiscalReceiptTotal);
                     GetRegistratorStatus();
                     // A comment character with no byte in code page 1251 is an error here, before
                     // anything is sent but after the before event has fired.
                     const QByteArray comment = ToCp1251(Comment);
                     const int32_t r = Command(&TCashRegImports::Total, comment.constData(), CharArg(Payment), Amount);
                     Fire<TOnAfterRegistratorEvent>(FOnAfterFiscalReceiptTotal);
                     // A non-negative return code is not enough, because the printer reports a
                     // refused payment in the first field of its reply. With r = 0 and fields F
                     // and D the total has failed; with r = 0 and R in the first field it has
                     // succeeded.
                     if (r >= 0 && !FFatalError && FRetData.Item(0) != QLatin1String("F"))
                         return true;
                     static const QList<QPair<QString, QString>> reasons = {
                         {QStringLiteral("E"), QStringLiteral("F - ошибка. -> E\t- вычисленная сумма отрицательна. Оплата не совершается.")},
                         {QStringLiteral("D"), QStringLiteral("F - ошибка. -> D - сумма оплаты меньше суммы чека (остаток в Сумма).")},
                         {QStringLiteral("R"), QStringLiteral("F - ошибка. -> R - сумма оплаты больше суммы чека (остаток в Сумма).")},
                         {QStringLiteral("I"), QStringLiteral("F - ошибка. -> I\t\t- сумма по некоторой налоговой группе отрицательна (текущая подсумма в Сумма).")},
                     };
                     // The second field holds the reason for an F. For F and E the text about a
                     // negative sum is logged; a code outside the table adds nothing, and only the
                     // general error text follows.
                     const QString reason = FRetData.Item(1);
                     for (const auto &[code, text] : reasons)
                         if (reason == code)
                             Log(text, llERROR);
                     // Cleared before LogException, which may throw and would otherwise leave the
                     // flag set. The failure is not lost, since the method still returns false and
                     // PrintReceipt turns that into -1.
                     FFatalError = false;
                     LogException(llERROR, errorText, nullptr, raise);
                     return false;
                 });
}

// The body ignores the raise flag: a refused close is logged and returned as false. Within
// PrintReceipt it is that method's own summary report which decides whether the caller gets an
// exception.
bool TzDatecsFP3530::FiscalReceiptClose(bool Sale)
{
    return Frame(Raises(egoFiscalReceiptClose),
                 SaleOrReturn(Sale, "Включен режим без фискального регистртора. Закрытие чека \"Продажа\" пропущено.",
                              "Включен режим без фискального регистртора. Закрытие чека \"Возврат\" пропущено."),
                 QStringLiteral("Ошибка закрытие чека \"Продажа\"."), [&](bool) {
                     Log(SaleOrReturn(Sale, "Закрытие чека \"Продажа\".", "Закрытие чека \"Возврат\"."));
                     GetRegistratorStatus();
                     // Tested after the status query and before the event, so with no open receipt
                     // neither the event nor the close command happens.
                     if (!FFiscalReceiptOpened) {
                         Log(QStringLiteral("Нет открытого счета."));
                         return false;
                     }
                     Fire<TOnBeforeRegistratorEvent>(FOnBeforeFiscalReceiptClose);
                     const int32_t r = Command(&TCashRegImports::CloseFiscalReceipt);
                     Fire<TOnAfterRegistratorEvent>(FOnAfterFiscalReceiptClose);
                     if (r >= 0 && !FFatalError)
                         return true;
                     Log(SaleOrReturn(Sale, "Ошибка закрытие чека \"Продажа\".", "Ошибка закрытие чека \"Возврат\"."), llERROR);
                     FFatalError = false;
                     return false;
                 });
}

qint32 TzDatecsFP3530::GetLastReceiptNo()
{
    const QString errorText = QStringLiteral("Ошибка при получении последнего номера чека.");
    // Frame hands back only a bool, so the number leaves the body through this captured variable.
    // The last line then uses ok to decide: a body that stopped early could leave 0 here, or a
    // number already read, and both become -1.
    qint32 result = 0;
    const bool ok = Frame(
        Raises(egoGetLastReceiptNo), NoPrinter + QStringLiteral("Пропущено получение последнего номер чека."), errorText,
        [&](bool raise) {
            Fire<TOnBeforeRegistratorEventExtended>(FOnBeforeGetLastReceiptNo, qint32(0));
            GetRegistratorStatus();
            const int32_t r = Command(&TCashRegImports::GetLastReceipt);
            // Read before the return code is checked, so that the after event has a value to pass
            // on. If the command failed, the value is replaced by -1 below.
            result = ReadInteger(FRetData.Item(0));
            Fire<TOnAfterRegistratorEventExtended>(FOnAfterGetLastReceiptNo, result);
            if (r >= 0 && !FFatalError)
                return true;
            FFatalError = false;
            result = -1;
            LogException(llERROR, errorText, nullptr, raise);
            return false;
        },
        false);
    // A failure never reads as a receipt number, nor as the 0 of a skipped call.
    return ok ? result : -1;
}

// Asks for the state of the current receipt and turns it into two amounts and a message for the
// operator. Raising is fixed to true here and does not depend on an exception option, as it does
// in the other operations.
bool TzDatecsFP3530::GetReceiptStatus()
{
    const QString errorText = QStringLiteral("Ошибка при определении статуса счета.");
    return Frame(true, NoPrinter + QStringLiteral("Определение статуса счета пропущено."), errorText, [&](bool raise) {
        Log(QStringLiteral("Отпределение статуса счета."));
        const int32_t r = Command(&TCashRegImports::GetFiscalClosureStatus,
                                  int32_t(FReturnOption.Contains(roIsReturnInfoSAboutPayLastReceipt)));
        if (r < 0 || FFatalError) {
            LogException(llERROR, errorText, nullptr, raise);
            return false;
        }
        // The reply fields are all read before any member changes, so an exception while reading
        // them leaves the previous text and amounts as they were.
        const qint32 open = ReadInteger(FRetData.Item(0));
        ReadInteger(FRetData.Item(1));
        const qint32 stored = ReadInteger(FRetData.Item(2));
        const qint32 paid = ReadInteger(FRetData.Item(3));
        FReceiptStateText.clear();
        // The printer counts in hundredths: 12550 becomes 125.5. The comparisons below use the
        // integers, so equality is exact and free of rounding.
        FStoredByReceipt = stored / 100.0;
        FPayByReceipt = paid / 100.0;
        if (open == 0)
            FReceiptStateText = QStringLiteral("Нет открытых чеков");
        // These tests are not exclusive and each one assigns, so the later wins: an open fiscal
        // receipt overrides the non-fiscal text, which overrides the text for no receipt. Bit 7
        // then tells a return from a sale.
        if (StatusWordFlag(11))
            FReceiptStateText = QStringLiteral("Открыт не вискальный чек! Необходимо аннулировать!");
        if (StatusWordFlag(10) || FFiscalReceiptOpened)
            FReceiptStateText = StatusWordFlag(7) ? QStringLiteral("Открыт возвратный чек!") : QStringLiteral("Открыт чек продажи!");
        // This part is appended to the text above. For stored 10000, paid 0 advises cancelling,
        // paid 4000 asks for the rest, and paid 10000 says to close. Zero is tested first, so a
        // receipt with nothing stored and nothing paid gets the first advice and not the last.
        if (paid == 0)
            FReceiptStateText += QStringLiteral("Нужно аннулировать!");
        else if (paid != stored)
            FReceiptStateText += QStringLiteral("Нужно дооплатить чек! Проверьте счет и сумму дооплаты!");
        else
            FReceiptStateText += QStringLiteral("Необходимо закрыть чек!");
        return true;
    });
}

bool TzDatecsFP3530::ReceiptReset()
{
    const QString errorText = QStringLiteral("Ошибка при аннулирование чека.");
    return Frame(Raises(egoReceiptReset), NoPrinter + QStringLiteral("Аннулирование чека пропущено ."), errorText,
                 [&](bool raise) {
                     Log(QStringLiteral("Аннулирование чека."));
                     GetRegistratorStatus();
                     Fire<TOnBeforeRegistratorEvent>(FOnBeforeReceiptReset);
                     Fire<TOnAfterRegistratorEvent>(FOnAfterReceiptReset);
                     return CommandSucceeded(0, errorText, raise);
                 });
}

// Starts a receipt that takes text only through PrintNonfiscalTextOnVisit and must be ended by
// NonfiscalReceiptClose. Opening and closing fire no before or after events of their own.
bool TzDatecsFP3530::NonfiscalReceiptOpen()
{
    const QString errorText = QStringLiteral("Ошибка при открытие не фискального чека.");
    return Frame(Raises(egoNonfiscalReceiptOpen), NoPrinter + QStringLiteral("Открытие не фискального чека пропущено."),
                 errorText, [&](bool raise) {
                     Log(QStringLiteral("Открытие не фискального чека."));
                     GetRegistratorStatus();
                     return CommandSucceeded(Command(&TCashRegImports::OpenNonfiscalReceipt), errorText, raise);
                 });
}

bool TzDatecsFP3530::NonfiscalReceiptClose()
{
    const QString errorText = QStringLiteral("Ошибка при закрытие не фискального чека.");
    return Frame(Raises(egoNonfiscalReceiptClose), NoPrinter + QStringLiteral("Закрытие не фискального чека пропущено."),
                 errorText, [&](bool raise) {
                     Log(QStringLiteral("Закрытие не фискального чека."));
                     GetRegistratorStatus();
                     return CommandSucceeded(Command(&TCashRegImports::CloseNonfiscalReceipt), errorText, raise);
                 });
}

// An empty Text is valid and is sent as an empty string; PrintEmptyReceipt uses that for its
// spacing lines.
bool TzDatecsFP3530::PrintNonfiscalTextOnVisit(const QString &Text)
{
    const QString errorText = QStringLiteral("Ошибка при печати не фискального текста.");
    return Frame(Raises(egoPrintNonfiscalTextOnVisit),
                 NoPrinter + QStringLiteral("Печать не фискального текста пропущена пропущена."), errorText,
                 [&](bool raise) {
                     Log(QStringLiteral("Печать не фискального текста.") + Text);
                     Fire<TOnBeforeRegistratorEvent>(FOnBeforePrintNonfiscalTextOnVisit);
                     GetRegistratorStatus();
                     const QByteArray text = ToCp1251(Text);
                     const int32_t r = Command(&TCashRegImports::PrintNonfiscalText, text.constData());
                     // Fired before the result is judged, so handlers hear of a command that was
                     // refused as well.
                     Fire<TOnAfterRegistratorEvent>(FOnAfterPrintNonfiscalTextOnVisit);
                     return CommandSucceeded(r, errorText, raise);
                 });
}

bool TzDatecsFP3530::PrintFiscalTextOnVisit(const QString &Text)
{
    const QString errorText = QStringLiteral("Ошибка при печати фискального текста.");
    return Frame(Raises(egoPrintFiscalTextOnVisit),
                 NoPrinter + QStringLiteral("Печать фискального текста пропущена пропущена."), errorText,
                 [&](bool raise) {
                     Log(QStringLiteral("Печать фискального текста.") + Text);
                     Fire<TOnBeforeRegistratorEvent>(FOnBeforePrintFiscalTextOnVisit);
                     GetRegistratorStatus();
                     const QByteArray text = ToCp1251(Text);
                     // The result is judged before the after event here, so if CommandSucceeded
                     // throws, the event does not fire. Swapping the two would change what
                     // handlers see on failure.
                     const bool ok = CommandSucceeded(Command(&TCashRegImports::PrintFiscalText, text.constData()),
                                                      errorText, raise);
                     Fire<TOnAfterRegistratorEvent>(FOnAfterPrintFiscalTextOnVisit);
                     return ok;
                 });
}

// Prints a non-fiscal receipt holding the zero-receipt title between two empty lines. WithPort
// gets the work and a separate handler for exceptions; only the handler uses the raise option.
bool TzDatecsFP3530::PrintEmptyReceipt()
{
    const QString errorText = QStringLiteral("Ошибка при печти нулевого чека.");
    const QString zero = QStringLiteral("НУЛЕВОЙ ЧЕК");
    const bool raise = Raises(egoPrintEmptyReceipt);
    return WithPort(
        [&] {
            // Without a printer the display is not touched; the steps log their skips.
            if (FEnabled) {
                const QByteArray text = ToCp1251(zero);
                Command(&TCashRegImports::DisplayTextUL, text.constData());
            }
            // Logs a failed step under this operation's text without raising, so a step that
            // returns false ends in a plain false for the caller.
            const auto step = [&](bool ok) {
                if (!ok)
                    LogException(llERROR, errorText, nullptr, false);
                return ok;
            };
            if (!step(NonfiscalReceiptOpen()) || !step(PrintNonfiscalTextOnVisit(QString())) ||
                !step(PrintNonfiscalTextOnVisit(zero)))
                return false;
            // The result is deliberately not tested: a missing trailing blank line must not keep
            // the receipt from being closed next.
            PrintNonfiscalTextOnVisit(QString());
            if (!step(NonfiscalReceiptClose()))
                return false;
            ClrScr();
            return true;
        },
        [&] { LogCaught(llERROR, errorText, raise); });
}

} // namespace vel
