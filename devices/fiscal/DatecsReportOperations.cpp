// Reports, cash sums and service deposits, the printer's clock, header lines, operator
// names and the bookkeeping of programmed articles.
#include "devices/fiscal/DatecsOperationFrame.h"
#include "platform/rtl/DateUtils.h"
#include <QRegularExpression>
#include <cmath>

namespace vel {

namespace {

// Each printer operation here hands Frame a body together with a raise choice, a text for the
// skipped case and an error text. A typical body logs, calls GetRegistratorStatus, sends one
// Command and judges the outcome by its return code, by the shared FFatalError flag or by both.
// Replies are read by position from FRetData, so they must be taken before another command is
// sent. The article methods mostly work on FProgrammedArticles, where visit lines are matched by
// price and name and given numbers.
const QString NoPrinter = QStringLiteral("Включен режим без фискального регистртора. ");

// Only the last two digits survive, padded with a zero: 2024 gives "24" and 7 gives "07".
QString TwoDigits(int v) { return QStringLiteral("%1").arg(v % 100, 2, 10, QLatin1Char('0')); }

// The printer's fixed formats, independent of the user's settings.
QString PrinterDate(TDateTime ADateTime, const QString &ASeparator)
{
    int y, m, d;
    DecodeDate(ADateTime, y, m, d);
    // For 5 March 2024 the separator "-" gives "05-03-24", and an empty one gives "050324". The
    // clock uses the first form and the periodical report the second.
    return TwoDigits(d) + ASeparator + TwoDigits(m) + ASeparator + TwoDigits(y);
}

// Seconds are cut off, not rounded, so 09:05:59 becomes "09:05".
QString PrinterTime(TDateTime ADateTime)
{
    int h, n, s, ms;
    DecodeTime(ADateTime, h, n, s, ms);
    return TwoDigits(h) + QLatin1Char(':') + TwoDigits(n);
}

// "DD-MM-YYYY hh:mm[:ss]" as the printer's clock reads.
TDateTime ReadPrinterDateTime(const QString &AText)
{
    // The anchors refuse any text around the date and time. The pattern is static, so it is built
    // once and reused by later calls.
    static const QRegularExpression form(QStringLiteral(R"(^\s*(\d{2})-(\d{2})-(\d{4})\s+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*$)"));
    const QRegularExpressionMatch m = form.match(AText);
    TDateTime date = 0, time = 0;
    // The pattern checks only the shape; the two encoders refuse impossible values such as
    // 31-02-2024 or 25:00. Captures go in as 3, 2, 1 because the text starts with the day. When
    // the seconds are absent, capture 6 is empty and toInt gives 0.
    if (!m.hasMatch() || !TryEncodeDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt(), date) ||
        !TryEncodeTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), 0, time))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(AText));
    return ComposeDateTime(date, time);
}

// A sum of the cash report: the item without its first character, in hundredths.
double ReadSum(const QString &AItem)
{
    bool ok = false;
    // For "+12345" the first character is dropped and 12345 is parsed, which returns 123.45. An
    // empty or one-character item leaves nothing to parse, so ok is false and the method throws
    // instead of returning 0.
    const double v = AItem.mid(1).trimmed().toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(AItem.mid(1)));
    return v / 100;
}

} // namespace

bool TzDatecsFP3530::Report_X()
{
    const QString text = QStringLiteral("Печать Х - отчета.");
    const QString errorText = QStringLiteral("Ошибка при печати Х - отчета.");
    // The raise choice comes from the egoReport_X option and reaches the body as its parameter,
    // which is then handed to LogException.
    return Frame(Raises(egoReport_X), NoPrinter + QStringLiteral("Печать Х - отчета пропущена."), errorText,
                 [&](bool raise) {
                     Log(text);
                     if (FDisplayOption.Contains(doDisplayWhileReportX)) {
                         // The converted bytes need a named variable, because constData points
                         // into them and must stay valid during the call.
                         const QByteArray shown = ToCp1251(text);
                         Command(&TCashRegImports::DisplayTextUL, shown.constData());
                     }
                     GetRegistratorStatus();
                     Fire<TOnBeforeRegistratorEvent>(FOnBeforeReport_X);
                     // The argument is the character code of '3', which is 51, not the number 3.
                     Command(&TCashRegImports::FiscalClosure, int32_t('3'));
                     Fire<TOnAfterRegistratorEvent>(FOnAfterReport_X);
                     // Command's return value is not kept here; success rests on FFatalError
                     // alone.
                     if (!FFatalError)
                         return true;
                     LogException(llERROR, errorText, nullptr, raise);
                     // The flag is a member that other operations test too, so it is cleared once
                     // this failure has been logged.
                     FFatalError = false;
                     return false;
                 });
}

bool TzDatecsFP3530::Report_Z()
{
    const QString text = QStringLiteral("Печать Х - отчета.");
    const QString errorText = QStringLiteral("Ошибка при печати Х - отчета.");
    // The body takes the raise parameter unnamed because a failure found inside it goes to Log,
    // not to LogException. Unlike in Report_X, the display text is sent without asking
    // FDisplayOption.
    return Frame(Raises(egoReport_Z), NoPrinter + QStringLiteral("Печать Х - отчета пропущена."), errorText, [&](bool) {
        Log(text);
        const QByteArray shown = ToCp1251(text);
        Command(&TCashRegImports::DisplayTextUL, shown.constData());
        GetRegistratorStatus();
        Fire<TOnBeforeRegistratorEvent>(FOnBeforeReport_Z);
        // This character argument is what separates the closure from the one in Report_X: '0'
        // here, '3' there.
        Command(&TCashRegImports::FiscalClosure, int32_t('0'));
        Fire<TOnAfterRegistratorEvent>(FOnAfterReport_Z);
        if (!FFatalError)
            return true;
        Log(errorText, llERROR);
        return false;
    });
}

bool TzDatecsFP3530::FullPeriodicalReportByDate(TDateTime From, TDateTime To)
{
    const QString errorText = QStringLiteral("Ошибка при печати Печать периодического отчета.");
    // The raise choice is fixed to true, so no ego option governs this report.
    return Frame(true, NoPrinter + QStringLiteral("Печать периодического отчета пропущена."), errorText,
                 [&](bool raise) {
                     Log(QStringLiteral("Печать периодического отчета."));
                     GetRegistratorStatus();
                     // Both dates go out as six digits without separators, so 1 March 2024 is sent
                     // as "010324". The two arrays must outlive the Command call that reads their
                     // pointers.
                     const QByteArray from = ToCp1251(PrinterDate(From, QString()));
                     const QByteArray to = ToCp1251(PrinterDate(To, QString()));
                     const int32_t r = Command(&TCashRegImports::PrintFiscalMemoryByDate, from.constData(),
                                               to.constData(), int32_t(0));
                     // A negative return code and a set FFatalError each count as failure, so both
                     // must be ruled out.
                     if (r >= 0 && !FFatalError)
                         return true;
                     LogException(llERROR, errorText, nullptr, raise);
                     return false;
                 });
}

bool TzDatecsFP3530::GetRegistratorSums()
{
    const QString errorText = QStringLiteral("Ошибка при считывании сумм работы фискального регистратора!\n\r");
    return Frame(Raises(egoGetRegistratorSums),
                 NoPrinter + QStringLiteral("Пропускаем считываение сумм работы фискального регистратора!"), errorText,
                 [&](bool raise) {
                     Log(QStringLiteral("Считываем сумм работы фискального регистратора!"));
                     Fire<TOnBeforeRegistratorEvent>(FOnBeforeGetRegistratorSums);
                     GetRegistratorStatus();
                     // The command is the one ServiceInOut uses, sent with amount 0 so that no
                     // money is moved and only the sums in the reply matter.
                     const int32_t r = Command(&TCashRegImports::ServiceInputOutput, 0.0);
                     Fire<TOnAfterRegistratorEvent>(FOnAfterGetRegistratorSums);
                     bool ok = true;
                     // A failed command does not end the body by itself: if LogException returns,
                     // the reply is still parsed, and ok carries the failure to the final return.
                     if (r < 0 || FFatalError) {
                         FFatalError = false;
                         ok = false;
                         LogException(llTRACE, errorText, nullptr, raise);
                     }
                     try {
                         // Items 0, 1 and 2 are the cash sum, the deposits and the withdrawals.
                         // They are stored one by one, so if item 1 cannot be parsed, FCashSum
                         // already holds the new value while the other two keep their old ones.
                         FCashSum = ReadSum(FRetData.Item(0));
                         FServiceIn = ReadSum(FRetData.Item(1));
                         FServiceOut = ReadSum(FRetData.Item(2));
                     } catch (const Exception &e) {
                         LogException(llTRACE, errorText, &e, raise);
                         return false;
                     }
                     return ok;
                 });
}

bool TzDatecsFP3530::ServiceInOut(double Amount)
{
    // Only the texts depend on this flag, and an amount of 0 gets the withdrawal wording. The
    // command receives Amount with its sign, which is what tells a deposit of 50 from a withdrawal
    // of -50.
    const bool deposit = Amount > 0;
    const QString errorText =
        deposit ? QStringLiteral("Ошибка Служебном внесении.") : QStringLiteral("Ошибка Служебном вынесении.");
    return Frame(Raises(egoServiceInOut),
                 NoPrinter + (deposit ? QStringLiteral("Служебное внесение пропущено.") : QStringLiteral("Служебное вынесение пропущено.")),
                 errorText, [&](bool raise) {
                     Log(deposit ? QStringLiteral("Служебное внесение.") : QStringLiteral("Служебное вынесение."));
                     Fire<TOnBeforeRegistratorEvent>(FOnBeforeServiceInOut);
                     GetRegistratorStatus();
                     const int32_t r = Command(&TCashRegImports::ServiceInputOutput, Amount);
                     Fire<TOnAfterRegistratorEvent>(FOnAfterServiceInOut);
                     // The outcome is fixed before the receipt number is fetched, so the method
                     // returns the result of the deposit or withdrawal itself. The number is
                     // refreshed after a reported failure too, unless an exception leaves the body
                     // first.
                     const bool ok = CommandSucceeded(r, errorText, raise);
                     FReceiptNo = GetLastReceiptNo();
                     return ok;
                 });
}

bool TzDatecsFP3530::SetRegistratorDateTime(TDateTime DateTime)
{
    const QString errorText = QStringLiteral("Ошибка при установке даты времени регистратора.");
    return Frame(Raises(egoSetRegistratorDateTime),
                 NoPrinter + QStringLiteral("Установка даты времени регистратора пропущена."), errorText,
                 [&](bool raise) {
                     Log(QStringLiteral("Установка даты времени регистратора."));
                     // For 5 March 2024, 14:07:30 the printer gets "05-03-24" and "14:07"; the
                     // seconds of DateTime are not sent.
                     const QByteArray date = ToCp1251(PrinterDate(DateTime, QStringLiteral("-")));
                     const QByteArray time = ToCp1251(PrinterTime(DateTime));
                     GetRegistratorStatus();
                     const int32_t r = Command(&TCashRegImports::SetDateTime, date.constData(), time.constData());
                     if (r >= 0 && !FFatalError)
                         return true;
                     LogException(llERROR, errorText, nullptr, raise);
                     return false;
                 });
}

bool TzDatecsFP3530::GetRegistratorDateTime(TDateTime &DateTime)
{
    const QString errorText = QStringLiteral("Ошибка при Получение даты / времени регистратора.");
    return Frame(true, NoPrinter + QStringLiteral("Получение даты / времени регистратора пропущено."), errorText,
                 [&](bool raise) {
                     Log(QStringLiteral("Получение даты / времени регистратора."));
                     GetRegistratorStatus();
                     const int32_t r = Command(&TCashRegImports::GetDateTime);
                     // The reply holds the date in item 0 and the time in item 1; they are joined
                     // with a space to suit ReadPrinterDateTime.
                     QString text = FRetData.Item(0) + QLatin1Char(' ') + FRetData.Item(1);
                     // Index 6 is where the two-digit year starts: "05-03-24 14:07" becomes
                     // "05-03-2024 14:07". Every year is thus read as 20xx.
                     text.insert(6, QStringLiteral("20"));
                     // Parsing comes before the return code is checked, so an empty or malformed
                     // reply ends in EConvertError and leaves DateTime unchanged. A readable reply
                     // sets DateTime even if the method then returns false.
                     DateTime = ReadPrinterDateTime(text);
                     if (r >= 0 && !FFatalError)
                         return true;
                     FFatalError = false;
                     LogException(llERROR, errorText, nullptr, raise);
                     return false;
                 });
}

bool TzDatecsFP3530::SetHeadeFooters()
{
    // This event and its counterpart at the end stand outside Frame, so they do not depend on
    // whether the body runs.
    Fire<TOnBeforeRegistratorEvent>(FOnBeforeSetHeadeFooters);
    const QString errorText = QStringLiteral("Ошибка при установке заголовка счета .");
    const bool result = Frame(Raises(egoSetHeadeFooters), NoPrinter + QStringLiteral("Установка заголовка счета пропущена."),
                              errorText, [&](bool raise) {
                                  Log(QStringLiteral("Установка заголовка счета ."));
                                  bool ok = true;
                                  // The zero-based index serves both as the number in the log and
                                  // as the line number sent to the printer, so the order of
                                  // FHeaderLines decides where each text lands.
                                  for (int i = 0; i < FHeaderLines->Count(); ++i) {
                                      const QString line = FHeaderLines->Get(i);
                                      Log(QStringLiteral("Устанавливаем строку № ") + QString::number(i));
                                      Log(line);
                                      GetRegistratorStatus();
                                      const QByteArray text = ToCp1251(line);
                                      const int32_t r = Command(&TCashRegImports::SetHeaderFooter, int32_t(i), text.constData());
                                      // One bad line marks the whole result false, but the loop
                                      // goes on with the next unless LogException raises. The flag
                                      // is cleared so that this failure is not counted again for
                                      // the following line.
                                      if (r < 0 || FFatalError) {
                                          FFatalError = false;
                                          ok = false;
                                          LogException(llERROR, errorText, nullptr, raise);
                                      }
                                  }
                                  return ok;
                              });
    Fire<TOnAfterRegistratorEvent>(FOnAfterSetHeadeFooters);
    return result;
}

bool TzDatecsFP3530::ProgrammedCurrentOperatorName()
{
    const bool raise = Raises(egoProgrammedCurrentOperatorName);
    // WithPort encloses the whole call, including the Frame inside ProgrammedOperatorNameByNamber.
    // The second lambda logs what was caught, using this method's own raise option instead of the
    // inner one.
    return WithPort(
        [&] {
            return ProgrammedOperatorNameByNamber(qint32(FCurrentOperatorNumber), FCurrentOperatorName,
                                                  FCurrentOperatorPassword);
        },
        [&] { LogCaught(llERROR, QString(), raise); });
}

bool TzDatecsFP3530::ProgrammedOperatorNameByNamber(qint32 Number, const QString &Name, const QString &Password)
{
    const QString errorText = QStringLiteral("Ошибка при программировании имени оператора.");
    return Frame(Raises(egoProgrammedOperatorNameByNamber),
                 NoPrinter + QStringLiteral("Программирование имени оператора пропущено."), errorText, [&](bool raise) {
                     Log(QStringLiteral("Программирование имени оператора:") + Name);
                     GetRegistratorStatus();
                     const QByteArray password = ToCp1251(Password);
                     const QByteArray name = ToCp1251(Name);
                     // The command takes the password before the name, the reverse of this
                     // method's parameters. Both are byte strings, so swapping them would still
                     // compile.
                     const int32_t r = Command(&TCashRegImports::SetOperatorName, Number, password.constData(), name.constData());
                     if (r >= 0 && !FFatalError)
                         return true;
                     LogException(llERROR, errorText, nullptr, raise);
                     return false;
                 });
}

bool TzDatecsFP3530::ProgrammingVisitItems()
{
    bool result = true;
    Fire<TOnStartRegistratorEvent>(FOnStartProgrammingVisitItems, true);
    const QString errorText = QStringLiteral("Ошибка при программировании артикулов.");
    // The body changes this same result by reference, and it is also what the item events receive
    // while the loop is running.
    result = Frame(Raises(egoProgrammingVisitItems), NoPrinter + QStringLiteral("Программирование артикулов пропущено."),
                   errorText, [&](bool raise) {
                       Log(QStringLiteral("Программирование артикулов."));
                       const QString programmed = FRetData.Item(2);
                       // Numbering continues after the reported count: "12" makes 13 the first new
                       // number.
                       qint32 next = ReadInteger(programmed) + 1;
                       Log(QStringLiteral("Всего запрограммировано: ") + programmed, llTRACE);
                       Log(QStringLiteral("Следующий номер: ") + QString::number(next), llTRACE);
                       for (int i = 0; i < FVisit->ItemCount(); ++i) {
                           TItem *item = FVisit->Items(i);
                           // A line whose price and name match a known article takes over that
                           // article's number and uses up no new one. The search returns only the
                           // number, so a second pass is needed to find the entry and mark it in
                           // use.
                           const qint32 k = isItemProgrammed(i);
                           if (k >= 0) {
                               item->FCode = k;
                               for (const auto &a : FProgrammedArticles)
                                   if (a->FNumber == k) {
                                       a->FInUse = true;
                                       break;
                                   }
                               continue;
                           }
                           Fire<TOnBeforeRegistratorEventItem>(FOnBeforeProgrammingVisitItems, result, qint32(i), item);
                           GetRegistratorStatus();
                           // A fatal status makes the overall result false, but if LogException
                           // returns, the line is still numbered and recorded below.
                           if (FFatalError) {
                               Log(errorText, llERROR);
                               FFatalError = false;
                               result = false;
                               LogException(llERROR, errorText, nullptr, raise);
                           }
                           // The code must be set before the copy, because CopyItemToArticle takes
                           // the article number from FCode.
                           item->FCode = next;
                           auto article = std::make_unique<TArticle>();
                           // CopyItemToArticle wants a reference to a plain pointer, which get()
                           // cannot supply directly. Ownership stays with article until it is
                           // moved into the list.
                           TArticle *target = article.get();
                           CopyItemToArticle(item, target);
                           // Adding the article at once lets later lines of the same visit find
                           // it. With 13 as the next number, the lines tea, milk, tea get 13, 14
                           // and 13.
                           FProgrammedArticles.push_back(std::move(article));
                           ++next;
                           Fire<TOnAfterRegistratorEventItem>(FOnAfterProgrammingVisitItems, result, qint32(i), item);
                       }
                       return result;
                   });
    // The finish event comes after Frame has returned, so it carries the final result.
    Fire<TOnFinishRegistratorEvent>(FOnFinishProgrammingVisitItems, result);
    return result;
}

bool TzDatecsFP3530::GetProgrammedItemsInMemory()
{
    return Frame(true, NoPrinter + QStringLiteral("Считывание данных по запрограммированным ариткулам пропущено."),
                 QStringLiteral("Ошибка при считывание данных по запрограммированным ариткулам."), [&](bool) {
                     Log(QStringLiteral("Считывание данных по запрограммированным ариткулам."));
                     GetRegistratorStatus();
                     ReadInteger(FRetData.Item(2));
                     // Emptying the list keeps entries of an earlier read from being taken for
                     // current ones.
                     FReadArticles.clear();
                     return false; // the articles themselves are not read from the printer
                 });
}

// Returns the article's number, not its position in the list, and the first match wins. A bad
// index and an unknown item both give -1, so callers test for values from 0 up.
qint32 TzDatecsFP3530::isItemProgrammed(qint32 ItemIndex) const
{
    if (ItemIndex < 0 || ItemIndex >= FVisit->ItemCount())
        return -1;
    const TItem *item = FVisit->Items(ItemIndex);
    for (const auto &a : FProgrammedArticles)
        if (CompareItems(item, a.get()) == 0)
            return a->FNumber;
    return -1;
}

bool TzDatecsFP3530::ProgrammedArticlesFromProgrammedItems() { return true; }

bool TzDatecsFP3530::DeleteArticleByItemNo(qint32 ItemNo)
{
    // ItemNo 0 stands for all articles, which is how DeleteAllArticle calls this method; here it
    // affects only the wording of the skip text.
    const QString skip = ItemNo == 0 ? QStringLiteral("Удаление всех артикулов пропущено.")
                                     : Format(QStringLiteral("Удаление артикула номер: %d пропущено."), {ItemNo});
    return Frame(Raises(egoDeleteArticleByItemNo), NoPrinter + skip, QStringLiteral("Ошибка при удалении артикулов."),
                 [&](bool) {
                     // The library has no command that deletes articles: nothing is sent.
                     Log(QStringLiteral("нет запрограммированных артикулов."));
                     return true;
                 });
}

bool TzDatecsFP3530::DeleteAllArticle()
{
    // The guard copies FKeepOpened before it is changed and puts it back on every way out,
    // exceptions from the event handlers included.
    struct TRestore {
        bool &Flag;
        bool Saved;
        ~TRestore() { Flag = Saved; }
    } restore{FKeepOpened, FKeepOpened};
    // Declared after the guard, so it is destroyed first, while FKeepOpened is still true.
    TCallDepth depth(*this);
    FKeepOpened = true;
    Fire<TOnBeforeRegistratorEvent>(FOnBeforeDeleteAllArticle);
    const bool result = DeleteArticleByItemNo(0);
    Fire<TOnAfterRegistratorEvent>(FOnAfterDeleteAllArticle);
    return result;
}

bool TzDatecsFP3530::CompareArticles(const TArticle *A, const TArticle *B) const
{
    // Stricter than CompareItems: the number must match as well and the name is compared with
    // case, so "Tea" and "TEA" differ here. A null on either side gives false, even when both are
    // null.
    return A && B && A->FNumber == B->FNumber && std::fabs(A->FPrice - B->FPrice) <= 0.00001 && A->FName == B->FName;
}

} // namespace vel
