// SysUtils: the run-time routines scripts expect beside the language's built-ins
// (numbers and text, dates, file names). Dates are script dates (varDate).
#include "project/bindings/ClassLibraryImp.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

namespace vel {

namespace {

// Offers run-time library routines to scripts through thin wrappers, each with one fixed signature
// that the binding template can take. Dates come in as plain doubles and go back through AsDate,
// so that a script receives a date variant and not a bare number. Format stands apart: its
// arguments are first turned into TVarRec values by VarRecsOf, which is also visible outside this
// source. Body ties each script name to its wrapper, and SysUtils_imp holds the single unit.
Variant AsDate(TDateTime D) { return Variant::FromDate(D); }

QString IntToStrFn(qint64 V) { return IntToStr(V); }
int StrToIntFn(const QString &S) { return StrToInt(S); }
// Default is the answer for text that is not a number, so this form suits input that may be
// malformed.
int StrToIntDefFn(const QString &S, int Default) { return StrToIntDef(S, Default); }
QString IntToHexFn(qint64 V, int Digits) { return IntToHex(V, Digits); }
QString FloatToStrFn(double V) { return FloatToStr(V); }
double StrToFloatFn(const QString &S) { return StrToFloat(S); }
double StrToFloatDefFn(const QString &S, double Default) { return StrToFloatDef(S, Default); }
QString FormatFloatFn(const QString &Pattern, double V) { return FormatFloat(Pattern, V); }
QString DateToStrFn(double D) { return DateToStr(D); }
QString TimeToStrFn(double D) { return TimeToStr(D); }
QString DateTimeToStrFn(double D) { return DateTimeToStr(D); }
// Wrapped by AsDate like the other date results; returning the TDateTime as a double would lose
// the date type.
Variant StrToDateFn(const QString &S) { return AsDate(StrToDate(S)); }
Variant StrToTimeFn(const QString &S) { return AsDate(StrToTime(S)); }
Variant StrToDateTimeFn(const QString &S) { return AsDate(StrToDateTime(S)); }
QString FormatDateTimeFn(const QString &Format, double D) { return FormatDateTime(Format, D); }
Variant NowFn() { return AsDate(Now()); }
Variant DateFn() { return AsDate(Date()); }
Variant TimeFn() { return AsDate(Time()); }
Variant EncodeDateFn(int Y, int M, int D) { return AsDate(EncodeDate(Y, M, D)); }
Variant EncodeTimeFn(int H, int M, int S, int Ms) { return AsDate(EncodeTime(H, M, S, Ms)); }
// The parts go back through the reference parameters, as the function itself returns nothing; the
// same holds for DecodeTimeFn.
void DecodeDateFn(double D, int &Y, int &M, int &Day) { DecodeDate(D, Y, M, Day); }
void DecodeTimeFn(double D, int &H, int &M, int &S, int &Ms) { DecodeTime(D, H, M, S, Ms); }
Variant IncMonthFn(double D, int Months) { return AsDate(IncMonth(D, Months)); }
int DayOfWeekFn(double D) { return DayOfWeek(D); }
bool IsLeapYearFn(int Y) { return IsLeapYear(Y); }
QString UpperCaseFn(const QString &S) { return UpperCase(S); }
QString LowerCaseFn(const QString &S) { return LowerCase(S); }
QString AnsiUpperCaseFn(const QString &S) { return AnsiUpperCase(S); }
QString AnsiLowerCaseFn(const QString &S) { return AnsiLowerCase(S); }
QString TrimFn(const QString &S) { return Trim(S); }
QString TrimLeftFn(const QString &S) { return TrimLeft(S); }
QString TrimRightFn(const QString &S) { return TrimRight(S); }
int CompareTextFn(const QString &A, const QString &B) { return CompareText(A, B); }
int CompareStrFn(const QString &A, const QString &B) { return CompareStr(A, B); }
bool SameTextFn(const QString &A, const QString &B) { return SameText(A, B); }
QString QuotedStrFn(const QString &S) { return QuotedStr(S); }
QString ExtractFileNameFn(const QString &S) { return ExtractFileName(S); }
QString ExtractFilePathFn(const QString &S) { return ExtractFilePath(S); }
QString ExtractFileExtFn(const QString &S) { return ExtractFileExt(S); }
QString ChangeFileExtFn(const QString &S, const QString &Ext) { return ChangeFileExt(S, Ext); }
QString IncludeTrailingPathDelimiterFn(const QString &S) { return IncludeTrailingPathDelimiter(S); }
bool FileExistsFn(const QString &S) { return FileExists(S); }
bool DirectoryExistsFn(const QString &S) { return DirectoryExists(S); }

// One argument of Format as the run-time library's formatter takes it.
TVarRec VarRecOf(const Variant &Arg)
{
    const Variant &v = GetRefVariant(Arg);
    switch (v.BaseType()) {
    // An empty or null value still takes up a place as empty text, so the arguments after it keep
    // their positions.
    case varEmpty:
    case varNull:
        return TVarRec(QString());
    case varBoolean:
        return TVarRec(v.AsBoolean());
    // Dates join the floating-point types and reach the formatter as their numeric value, not as
    // date text.
    case varSingle:
    case varDouble:
    case varDate:
        return TVarRec(v.AsDouble());
    // Currency has a TVarRec form of its own, built from the stored Value, so it does not pass
    // through a double.
    case varCurrency:
        return TVarRec::Currency(v.AsCurrency().Value);
    case varOleStr:
    case varString:
        return TVarRec(v.AsString());
    // Each of these types fits a signed 32-bit integer, so AsInteger is wide enough.
    case varShortInt:
    case varSmallint:
    case varInteger:
    case varByte:
    case varWord:
        return TVarRec(v.AsInteger());
    // An unsigned 32-bit value can exceed the signed range, 4294967295 for example, so this group
    // is read as 64 bits.
    case varLongWord:
    case varInt64:
    case varUInt64:
        return TVarRec(qint64(v.AsInt64()));
    default:
        // Any other type is passed as its text.
        return TVarRec(v.AsString());
    }
}

} // namespace

// Declared outside the unnamed namespace, which is closed above and reopened below for it, so
// other sources can link to it. An array gives one record per element in order, so ['a', 5] gives
// a text and an integer; a single value gives one record.
std::vector<TVarRec> VarRecsOf(const Variant &Args)
{
    const Variant &list = GetRefVariant(Args);
    std::vector<TVarRec> recs;
    // The array is read with a single index, from its own lower bound; an empty array gives no
    // records.
    if (list.IsArray()) {
        for (int i = list.ArrayLowBound(1); i <= list.ArrayHighBound(1); ++i)
            recs.push_back(VarRecOf(list.ArrayGet({i})));
    } else if (!list.IsEmpty()) {
        // Only an empty value yields no argument at all; a null comes here and becomes one empty
        // text.
        recs.push_back(VarRecOf(list));
    }
    return recs;
}

namespace {

// Format(Fmt, Args): Args an array ([A, B]) or one value.
void FormatProc(int ArgCount, Variant *Args, Variant &Result)
{
    // Both indexes below rely on exactly two arguments.
    if (ArgCount != 2)
        throw EInvalidArgument(QStringLiteral("Format takes 2 arguments, not %1").arg(ArgCount));
    // Arguments lie last first, so Args[0] is the list and Args[1] the pattern. The vector needs a
    // name of its own because the span below only points into it and must stay valid during the
    // call.
    const std::vector<TVarRec> recs = VarRecsOf(Args[0]);
    Result = Variant(Format(GetRefVariant(Args[1]).AsString(), std::span<const TVarRec>(recs)));
}

void Body(TBindingUnit &u)
{
    u.Proc<&IntToStrFn>("IntToStr");
    u.Proc<&StrToIntFn>("StrToInt");
    u.Proc<&StrToIntDefFn>("StrToIntDef");
    u.Proc<&IntToHexFn>("IntToHex");
    u.Proc<&FloatToStrFn>("FloatToStr");
    u.Proc<&StrToFloatFn>("StrToFloat");
    u.Proc<&StrToFloatDefFn>("StrToFloatDef");
    u.Proc<&FormatFloatFn>("FormatFloat");
    // Registered as a ScriptProc because FormatProc reads the raw variants itself: its second
    // argument may be an array or a single value.
    u.ScriptProc("Format", &FormatProc);
    u.Proc<&DateToStrFn>("DateToStr");
    u.Proc<&TimeToStrFn>("TimeToStr");
    u.Proc<&DateTimeToStrFn>("DateTimeToStr");
    u.Proc<&StrToDateFn>("StrToDate");
    u.Proc<&StrToTimeFn>("StrToTime");
    u.Proc<&StrToDateTimeFn>("StrToDateTime");
    u.Proc<&FormatDateTimeFn>("FormatDateTime");
    u.Proc<&NowFn>("Now");
    u.Proc<&DateFn>("Date");
    u.Proc<&TimeFn>("Time");
    u.Proc<&EncodeDateFn>("EncodeDate");
    u.Proc<&EncodeTimeFn>("EncodeTime");
    // The wrapper's int references make the parts output parameters for the script.
    u.Proc<&DecodeDateFn>("DecodeDate");
    u.Proc<&DecodeTimeFn>("DecodeTime");
    u.Proc<&IncMonthFn>("IncMonth");
    u.Proc<&DayOfWeekFn>("DayOfWeek");
    u.Proc<&IsLeapYearFn>("IsLeapYear");
    u.Proc<&UpperCaseFn>("UpperCase");
    u.Proc<&LowerCaseFn>("LowerCase");
    u.Proc<&AnsiUpperCaseFn>("AnsiUpperCase");
    u.Proc<&AnsiLowerCaseFn>("AnsiLowerCase");
    u.Proc<&TrimFn>("Trim");
    u.Proc<&TrimLeftFn>("TrimLeft");
    u.Proc<&TrimRightFn>("TrimRight");
    u.Proc<&CompareTextFn>("CompareText");
    u.Proc<&CompareStrFn>("CompareStr");
    u.Proc<&SameTextFn>("SameText");
    u.Proc<&QuotedStrFn>("QuotedStr");
    u.Proc<&ExtractFileNameFn>("ExtractFileName");
    u.Proc<&ExtractFilePathFn>("ExtractFilePath");
    u.Proc<&ExtractFileExtFn>("ExtractFileExt");
    u.Proc<&ChangeFileExtFn>("ChangeFileExt");
    u.Proc<&IncludeTrailingPathDelimiterFn>("IncludeTrailingPathDelimiter");
    u.Proc<&FileExistsFn>("FileExists");
    u.Proc<&DirectoryExistsFn>("DirectoryExists");
}

} // namespace

TBindingUnit &SysUtils_imp()
{
    // Created on the first call; later calls return the same unit.
    static TBindingUnit unit(QStringLiteral("SysUtils_imp"), Body);
    return unit;
}

} // namespace vel
