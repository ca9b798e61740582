// Script bindings of the string utilities: 58 routines, the class TypedVar, four
// constants and 40 variables, in that order.
#include "kernel/KernelBindings.h"
#include "kernel/Strutils.h"
#include "engine/registry/BindingUnit.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/StringList.h"

namespace vel {
namespace {

// Makes the string routines callable from scripts by filling one binding unit with the routines, a
// class, constants and variables. Routines with plain parameters are bound directly; those taking
// a character or a character set go through small adapters ending in S, which convert the script
// value with CharOf or CharSetOf and then call the real routine. The set constants reach scripts
// as plain integers, so the numbers registered at the end and those CharSetOf recognises must stay
// the same. Registering and unregistering work on the same unit, and the variables are bound by
// address, so scripts and C++ code share one storage.
TBindingUnit &Unit()
{
    // Built on the first call and kept until the program exits, so Initialize and Finalize meet
    // the same object.
    static TBindingUnit u(QStringLiteral("Strutils_imp"));
    return u;
}

// A set of characters as scripts pass it: a text (its characters), an array of
// such values, or one of the registered set constants (integers made of the set's
// first stored bytes); any other integer stands for the characters #0..#31 of its bits.
TCharSet CharSetOf(const Variant &V)
{
    // A script variable may arrive as a reference to another Variant; the type tests below must
    // see the value behind it.
    const Variant &v = V.Deref();
    if (v.IsEmpty() || v.IsNull())
        return {};
    // Elements are converted one by one and united, so an array may mix texts, set constants and
    // nested arrays: DigitChars with "-" gives the ten digits and the minus. An array without
    // elements gives the empty set.
    if (VarIsArray(v)) {
        TCharSet s;
        for (int32_t i = VarArrayLowBound(v, 1); i <= VarArrayHighBound(v, 1); ++i)
            s = s + CharSetOf(*const_cast<Variant &>(v).ArrayElement({i}));
        return s;
    }
    // Text is tested before the integer conversion, so the text "3" means the character 3 and not
    // the constant Brackets.
    if (v.BaseType() == varOleStr || v.BaseType() == varString)
        return TCharSet::FromText(v.AsString());
    const qint32 bits = v.AsInteger();
    // The three constants must be caught before the bits are expanded. As plain bits, 1023 would
    // give #0..#9 instead of '0'..'9', so a script cannot name exactly that control-character set
    // by its integer.
    if (bits == -1)
        return StdWordDelims;
    if (bits == 3)
        return Brackets;
    if (bits == 1023)
        return DigitChars;
    TCharSet s;
    // Bit b stands for character #b: 5 gives #0 and #2. A character code is therefore not accepted
    // here; 9 gives #0 and #3, not the tab. The unsigned cast lets bit 31 of a negative value be
    // tested like the others.
    for (int b = 0; b < 32; ++b)
        if (quint32(bits) & (1u << b))
            s.Include(QChar(b));
    return s;
}

// A character as scripts pass it: a text (its first character) or a character code.
QChar CharOf(const Variant &V)
{
    const Variant &v = V.Deref();
    if (v.BaseType() == varOleStr || v.BaseType() == varString)
        return VarToChar(v);
    // Here an integer is a code, unlike in CharSetOf: 9 is the tab. Only the low 16 bits are kept,
    // so 65601 gives the same character as 65, 'A'.
    return QChar(char16_t(v.AsInteger()));
}

// The routines with a character or a set of characters take them as script values.
QString DelCharsS(const QString &S, const Variant &C) { return DelChars(S, CharOf(C)); }
QString MakeStrS(const Variant &C, qint32 N) { return MakeStr(CharOf(C), N); }
QString MSS(const Variant &C, qint32 N) { return MS(CharOf(C), N); }
QString AddCharS(const Variant &C, const QString &S, qint32 N) { return AddChar(CharOf(C), S, N); }
QString AddCharRS(const Variant &C, const QString &S, qint32 N) { return AddCharR(CharOf(C), S, N); }
QString Copy2SymbS(const QString &S, const Variant &C) { return Copy2Symb(S, CharOf(C)); }
// S stays a non-const reference so that the routine's change to it reaches the caller's argument;
// a by-value parameter would lose it.
QString Copy2SymbDelS(QString &S, const Variant &C) { return Copy2SymbDel(S, CharOf(C)); }
QString QuotedStringS(const QString &S, const Variant &C) { return QuotedString(S, CharOf(C)); }
QString ExtractQuotedStringS(const QString &S, const Variant &C) { return ExtractQuotedString(S, CharOf(C)); }
bool IsEmptyStrS(const QString &S, const Variant &C) { return IsEmptyStr(S, CharSetOf(C)); }
QString AnsiProperCaseS(const QString &S, const Variant &D) { return AnsiProperCase(S, CharSetOf(D)); }
qint32 WordCountS(const QString &S, const Variant &D) { return WordCount(S, CharSetOf(D)); }
qint32 WordPositionS(qint32 N, const QString &S, const Variant &D) { return WordPosition(N, S, CharSetOf(D)); }
QString ExtractWordS(qint32 N, const QString &S, const Variant &D) { return ExtractWord(N, S, CharSetOf(D)); }
// Pos is passed on by reference, because the position is a second result next to the returned
// word.
QString ExtractWordPosS(qint32 N, const QString &S, const Variant &D, qint32 &Pos)
{
    return ExtractWordPos(N, S, CharSetOf(D), Pos);
}
QString ExtractDelimitedS(qint32 N, const QString &S, const Variant &D) { return ExtractDelimited(N, S, CharSetOf(D)); }
QString ExtractSubstrS(const QString &S, qint32 &Pos, const Variant &D) { return ExtractSubstr(S, Pos, CharSetOf(D)); }
bool IsWordPresentS(const QString &W, const QString &S, const Variant &D) { return IsWordPresent(W, S, CharSetOf(D)); }
QString GetCmdLineArgS(const QString &Switch, const Variant &C) { return GetCmdLineArg(Switch, CharSetOf(C)); }

void RegisterRoutines(TBindingUnit &u)
{
// The function is a template argument and the script name a separate text, which lets an adapter
// such as DelCharsS appear to scripts as DelChars. The names are what scripts call, so they must
// be kept letter for letter, haspropery included.
#define VEL_PROC(Fn, Name) u.Proc<&Fn>(QStringLiteral(Name))
    VEL_PROC(SetAsMainForm, "SetAsMainForm");
    VEL_PROC(SendEMail, "SendEMail");
    VEL_PROC(CheckRunApp, "CheckRunApp");
    VEL_PROC(VarCastToVar, "VarCastToVar");
    VEL_PROC(StrToOem, "StrToOem");
    VEL_PROC(OemToAnsiStr, "OemToAnsiStr");
    VEL_PROC(IsEmptyStrS, "IsEmptyStr");
    VEL_PROC(ReplaceStr, "ReplaceStr");
    VEL_PROC(DelSpace, "DelSpace");
    VEL_PROC(DelCharsS, "DelChars");
    VEL_PROC(DelBSpace, "DelBSpace");
    VEL_PROC(DelESpace, "DelESpace");
    VEL_PROC(DelRSpace, "DelRSpace");
    VEL_PROC(DelSpace1, "DelSpace1");
    VEL_PROC(Tab2Space, "Tab2Space");
    VEL_PROC(NPos, "NPos");
    VEL_PROC(MakeStrS, "MakeStr");
    VEL_PROC(MSS, "MS");
    VEL_PROC(AddCharS, "AddChar");
    VEL_PROC(AddCharRS, "AddCharR");
    VEL_PROC(LeftStr, "LeftStr");
    VEL_PROC(RightStr, "RightStr");
    VEL_PROC(CenterStr, "CenterStr");
    VEL_PROC(CompStr, "CompStr");
    VEL_PROC(CompText, "CompText");
    VEL_PROC(Copy2SymbS, "Copy2Symb");
    VEL_PROC(Copy2SymbDelS, "Copy2SymbDel");
    VEL_PROC(Copy2Space, "Copy2Space");
    VEL_PROC(Copy2SpaceDel, "Copy2SpaceDel");
    VEL_PROC(AnsiProperCaseS, "AnsiProperCase");
    VEL_PROC(WordCountS, "WordCount");
    VEL_PROC(WordPositionS, "WordPosition");
    VEL_PROC(ExtractWordS, "ExtractWord");
    VEL_PROC(ExtractWordPosS, "ExtractWordPos");
    VEL_PROC(ExtractDelimitedS, "ExtractDelimited");
    VEL_PROC(ExtractSubstrS, "ExtractSubstr");
    VEL_PROC(IsWordPresentS, "IsWordPresent");
    VEL_PROC(QuotedStringS, "QuotedString");
    VEL_PROC(ExtractQuotedStringS, "ExtractQuotedString");
    VEL_PROC(FindPart, "FindPart");
    VEL_PROC(IsWild, "IsWild");
    VEL_PROC(XorString, "XorString");
    VEL_PROC(XorEncode, "XorEncode");
    VEL_PROC(XorDecode, "XorDecode");
    VEL_PROC(GetCmdLineArgS, "GetCmdLineArg");
    VEL_PROC(Numb2USA, "Numb2USA");
    VEL_PROC(Dec2Hex, "Dec2Hex");
    VEL_PROC(D2H, "D2H");
    VEL_PROC(Hex2Dec, "Hex2Dec");
    VEL_PROC(H2D, "H2D");
    VEL_PROC(Dec2Numb, "Dec2Numb");
    VEL_PROC(Numb2Dec, "Numb2Dec");
    VEL_PROC(IntToBin, "IntToBin");
    VEL_PROC(IntToRoman, "IntToRoman");
    VEL_PROC(RomanToInt, "RomanToInt");
    VEL_PROC(SetFontCharSet, "SetFontCharSet");
    VEL_PROC(haspropery, "haspropery");
    VEL_PROC(SetAllComponent, "SetAllComponent");
#undef VEL_PROC
}

void RegisterVariables(TBindingUnit &u)
{
    // Bound apart from the loop because it is a Variant, while its numbered neighbours are 32-bit
    // integers; elements 0 and 1 of VarInteger stay unbound.
    u.Var(QStringLiteral("VarInteger1"), &VarInteger1);
    for (int i = 2; i <= 10; ++i)
        u.Var(QStringLiteral("VarInteger%1").arg(i), &VarInteger[i]);
    for (int i = 1; i <= 10; ++i)
        u.Var(QStringLiteral("VarWideString%1").arg(i), &VarWideString[i]);
    // 16-bit Booleans: read as a Boolean (any non-zero is true), true stored as -1.
    for (int i = 1; i <= 10; ++i) {
        // The lambdas outlive this loop, so they capture the element's address by value; a
        // reference to i or v would dangle.
        qint16 *v = &VarWordBool[i];
        u.VarFn(
            QStringLiteral("VarWordBool%1").arg(i), [v](TObject *, TArgs) { return Variant(*v != 0); },
            [v](TObject *, TArgs a) { *v = a[0].Deref().AsBoolean() ? -1 : 0; });
    }
    for (int i = 1; i <= 10; ++i)
        u.Var(QStringLiteral("VarDouble%1").arg(i), &VarDouble[i]);
}

} // namespace

void RegisterStrutilsBindings()
{
    // CRLF is copied from a global defined elsewhere, so this must run after static
    // initialisation. Changing one of the three set numbers here requires the same change in
    // CharSetOf.
    Unit().Initialize([](TBindingUnit &u) {
        RegisterRoutines(u);
        u.Classes({TypedVar::StaticClass()});
        u.ComponentConstructor(TypedVar::StaticClass());
        u.Consts({{"CRLF", CRLF}, {"DigitChars", 1023}, {"Brackets", 3}, {"StdWordDelims", -1}});
        RegisterVariables(u);
    });
}

void UnregisterStrutilsBindings()
{
    Unit().Finalize();
}

} // namespace vel
