// TDCExternalProcLauncher: a routine of a loaded library declared by its text, parsed into a call
// description and called through the native bridge.
#include "engine/builtins/ExternalProcLauncher.h"
#include "engine/builtins/BuiltinTable.h"
#include "engine/builtins/RegisteredTypes.h"
#include "engine/parsers/LanguageParsers.h"
#include "engine/registry/CallBridge.h"
#include "engine/registry/VarConv.h"
#include <dlfcn.h>
#include <link.h>
#include <mutex>

namespace vel {
namespace {

// Numbers of the reserved words in the Pascal-like word list.
enum : qint32 {
    // IsWord compares these with the parser's ResWordID(), so they must follow any renumbering of
    // that word list; a mismatch still compiles and the keyword is simply not recognised.
    rwArray = 3, rwCdecl = 11, rwConst = 13, rwFunction = 38, rwOf = 58, rwOut = 60, rwPascal = 64,
    rwProcedure = 67, rwRegister = 77, rwSafecall = 82, rwStdcall = 86, rwVar = 98,
};

const QString kExpected = QStringLiteral("ожидается %s, но обнаружено %s ");

// Tokens of a one-line declaration, blanks and comments left out.
class TDeclTokens {
public:
    // Line breaks become blanks here, so a declaration spread over several lines parses as one. No
    // token is read yet: call Next() before the first test.
    explicit TDeclTokens(const QString &Text)
    {
        FLines.SetText(Text.simplified());
        FParser.SetStrings(&FLines);
    }
    void Next()
    {
        // Punctuation comes as tokWhiteChar too, so only those whose text is blank are skipped;
        // IsChar relies on the others getting through.
        do
            FParser.NextToken();
        while (FParser.Token() == tokComment || FParser.Token() == tokEOL
               || (FParser.Token() == tokWhiteChar && Text().trimmed().isEmpty()));
    }
    bool AtEnd() const { return FParser.Token() == tokEOF; }
    bool IsChar(char c) const { return FParser.Token() == tokWhiteChar && Text() == QLatin1Char(c); }
    bool IsWord(qint32 Id) const { return FParser.Token() == tokResWord && FParser.ResWordID() == Id; }
    bool IsName() const { return FParser.Token() == tokSymbol || FParser.Token() == tokResWord; }
    QString Text() const { return FParser.TokenString(); }

private:
    // Declared before FParser, which is given a pointer to it, so that it is destroyed after the
    // parser.
    TStringList FLines;
    TDelphiParser FParser;
};

[[noreturn]] void Fail(const QString &Message) { throw Exception(Message); }

// Raises for a name that is not registered; LoadExternalProc calls RegisterStandardTypes before it
// parses.
TTypeDesc RegisteredType(const QString &Name)
{
    if (std::optional<TTypeDesc> t = LookupType(Name))
        return *t;
    Fail(Format(QStringLiteral("Unknown type: %s"), {Name}));
}

// One array number per element type: declarations are parsed again and again
// (a script may load its routines in a loop), array numbers are few and live
// for the process.
TTypeDesc OpenArrayOf(TTypeDesc Element)
{
    // Held across both the search and ArrayInfo, so two threads asking for the same element type
    // cannot each create a number.
    static std::mutex lock;
    static QList<QPair<TTypeDesc, int>> numbers;
    std::lock_guard guard(lock);
    for (const auto &[element, number] : numbers)
        if (element == Element)
            return TTypeDesc::Number(number);
    const int number = ArrayInfo(Element);
    numbers.append({Element, number});
    return TTypeDesc::Number(number);
}

// One group of parameters: names sharing one kind and one type.
struct TParamGroup {
    QStringList Names;
    quint8 Flags = 0;
    QString TypeName;  // empty: untyped
    bool OpenArray = false;

    // Files one parameter per name, then resets the group so that flags and type do not leak into
    // the next one. A group without names adds nothing.
    void AddTo(TMethodInfo &Info)
    {
        if (!Names.isEmpty()) {
            TTypeDesc type;
            quint8 flags = Flags;
            if (!TypeName.isEmpty()) {
                type = RegisteredType(TypeName);
                if (OpenArray) {
                    flags |= pfOpenArray;
                    // "Array of Const" already resolves to an array type, so it is not wrapped in
                    // another one.
                    if (!(type.IsNumber() && type.AsNumber() == TypeInfoArrayOfConst))
                        type = OpenArrayOf(type);
                }
            }
            for (const QString &n : Names) {
                Info.AddParam(type, flags, n);
                // Untyped: the script value itself (an address, say) as a raw pointer-sized word.
                if (type.IsNone()) {
                    // Overrides what AddParam set up. With by-reference and out flags removed,
                    // "var Buf" without a type passes the value Buf holds, not the address of the
                    // variable; pfConstant is kept.
                    TParamRec &p = Info.Params.last();
                    p.ToNative = GetConvertInfo(TTypeDesc::Number(TypeInfoPointer))->ToNative;
                    p.ParamFlags &= quint8(~(pfByRef | pfOut));
                }
            }
        }
        *this = TParamGroup{};
    }
};

// From after '(' to the closing ')' (or the end of the text).
void ParseParams(TDeclTokens &T, TMethodInfo &Info)
{
    // For "var A, B: Integer; C: Byte", var sets the flags, A and B are gathered, and the colon
    // branch files both as by-reference Integer; the group is then empty again for C.
    TParamGroup group;
    for (T.Next(); !T.AtEnd() && !T.IsChar(')'); T.Next()) {
        if (T.IsWord(rwVar))
            group.Flags = pfByRef;
        else if (T.IsWord(rwOut))
            group.Flags = pfOut;
        else if (T.IsWord(rwConst))
            group.Flags = pfConstant;
        else if (T.IsChar(';'))
            group.AddTo(Info);
        else if (T.IsChar(',')) {
        } else if (T.IsChar(':')) {
            T.Next();
            if (T.IsWord(rwArray)) {
                T.Next();  // "of"
                T.Next();
                group.OpenArray = true;
                group.TypeName = T.IsWord(rwConst) ? QStringLiteral("Array of Const") : T.Text();
            } else {
                group.TypeName = T.Text();
            }
            // A default value runs to the next ';' or ')'.
            T.Next();
            // The default is skipped and not stored in the method information.
            if (T.IsChar('=')) {
                while (!T.AtEnd() && !T.IsChar(';') && !T.IsChar(')'))
                    T.Next();
            }
            group.AddTo(Info);
            // Returns with ')' still current, as the loop's own exit does; another Next() here
            // would step past it and read the result type as parameters.
            if (T.IsChar(')') || T.AtEnd())
                return;
        } else if (T.IsName()) {
            group.Names.append(T.Text());
        }
    }
    // Files a last group that has no type, as in "(const Buf)", where no colon or semicolon did
    // it.
    group.AddTo(Info);
}

} // namespace

std::unique_ptr<TMethodInfo> ParseExternalDeclaration(const QString &Declaration, intptr_t Address)
{
    auto info = std::make_unique<TMethodInfo>();
    info->MethodType = mtProc;
    // Stays in force when the text names no calling convention.
    info->CallType = cRegister;
    TDeclTokens t(Declaration);
    t.Next();
    const bool isFunction = t.IsWord(rwFunction);
    if (!isFunction && !t.IsWord(rwProcedure))
        Fail(Format(kExpected, {QStringLiteral("PROCEDURE or FUNCTION"), t.Text()}));
    t.Next();
    info->Name = t.Text();
    t.Next();
    // One of these three must follow the name: "procedure P;" is accepted, "procedure P" raises.
    if (t.IsChar('(')) {
        ParseParams(t, *info);
        t.Next();
    } else if (!t.IsChar(':') && !t.IsChar(';')) {
        Fail(Format(kExpected, {QStringLiteral("'(', ':' or ';'"), t.Text()}));
    }
    if (t.IsChar(':')) {
        if (!isFunction)
            Fail(QStringLiteral("Procedure can't have a result type"));
        t.Next();
        info->ResultType = RegisteredType(t.Text());
        info->TypeData.IsFunction = true;
        info->TypeData.ResultTypeName = t.Text();
        t.Next();
    }
    // Semicolons and unknown words are passed over, and the last calling convention named wins.
    // The "of" of an array parameter was consumed by ParseParams, so one met here marks a method
    // ("of object").
    for (; !t.AtEnd(); t.Next()) {
        if (t.IsWord(rwCdecl))
            info->CallType = cCdecl;
        else if (t.IsWord(rwPascal))
            info->CallType = cPascal;
        else if (t.IsWord(rwRegister))
            info->CallType = cRegister;
        else if (t.IsWord(rwSafecall))
            info->CallType = cSafeCall;
        else if (t.IsWord(rwStdcall))
            info->CallType = cStdCall;
        else if (t.IsWord(rwOf))
            info->HasSelf = true;
    }
    info->Address = Address;
    return info;
}

TDCExternalProcLauncher::TDCExternalProcLauncher(intptr_t Address, const QString &Declaration)
    : FMethodInfo(ParseExternalDeclaration(Declaration, Address))
{
    // The declaration is parsed by now, so a parse error leaves no library reference behind.
    // dladdr finds the file containing Address, and RTLD_NOLOAD adds a reference only if it is
    // already loaded; if either fails, FLibrary stays null.
    Dl_info where{};
    if (Address && dladdr(reinterpret_cast<void *>(Address), &where) && where.dli_fname)
        FLibrary = dlopen(where.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

TDCExternalProcLauncher::~TDCExternalProcLauncher()
{
    if (FLibrary)
        dlclose(FLibrary);
}

ComPtr<IDCLauncher> ExternalProcOf(const Variant &V)
{
    const Variant &v = GetRefVariant(V);
    if (!v.IsInterface())
        return {};
    return v.AsUnknown().As<IDCLauncher>();
}

bool CallExternalProc(const Variant &D, int ArgCount, Variant *Args, Variant &Result)
{
    // This reference keeps the launcher, its method information and its library reference alive
    // until the call returns, even if the routine replaces the value in D.
    ComPtr<IDCLauncher> proc = ExternalProcOf(D);
    if (!proc)
        return false;
    CallMethod(TInstance{}, proc->ProcInfo(), ArgCount, Args, Result);
    return true;
}

namespace {

// A script hands the module over as a number: only the handle of a library that
// is loaded now may reach dlsym.
bool IsLoadedLibrary(void *Module)
{
    // In glibc a null handle is RTLD_DEFAULT, and dlsym would search the global scope with it.
    if (!Module)
        return false;
    // Names are copied during the iteration and opened after it, so no dlopen runs inside the
    // callback.
    QList<QByteArray> names;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            static_cast<QList<QByteArray> *>(data)->append(QByteArray(info->dlpi_name ? info->dlpi_name : ""));
            return 0;
        },
        &names);
    for (const QByteArray &name : names) {
        // An empty name stands for the main program, which dlopen takes as null. A loaded library
        // gives the same handle each time, so comparing pointers is enough.
        void *h = dlopen(name.isEmpty() ? nullptr : name.constData(), RTLD_LAZY | RTLD_NOLOAD);
        if (!h)
            continue;
        // Gives back the reference dlopen just added; h is only compared afterwards.
        dlclose(h);
        if (h == Module)
            return true;
    }
    return false;
}

} // namespace

Variant LoadExternalProc(void *Module, const QString &ProcName, const QString &Declaration)
{
    RegisterStandardTypes();
    if (!IsLoadedLibrary(Module))
        throw EOSError(QStringLiteral("System Error.  Code: 6.\nThe handle is invalid"));
    // Clears any earlier error, so that the dlerror() below reports on this dlsym.
    dlerror();
    void *address = dlsym(Module, ProcName.toUtf8().constData());
    if (!address) {
        const char *why = dlerror();
        throw EOSError(QStringLiteral("System Error.  Code: 127.\n%1")
                           .arg(why ? QString::fromLocal8Bit(why) : QStringLiteral("The specified procedure could not be found")));
    }
    // The declaration is parsed only here, so a missing routine is reported before a faulty
    // declaration.
    return Variant(static_cast<IDCLauncher *>(new TDCExternalProcLauncher(reinterpret_cast<intptr_t>(address), Declaration)));
}

namespace {
// Proc takes the script-side parameters and result from this signature, so changing it changes
// what scripts must pass.
Variant LoadExternalProcRoutine(void *Module, const QString &ProcName, const QString &Declaration)
{
    return LoadExternalProc(Module, ProcName, Declaration);
}
} // namespace

void RegisterExternalProcBuiltins(TBuiltinTable &T)
{
    T.Proc<&LoadExternalProcRoutine>(QStringLiteral("LoadExternalProc"));
}

} // namespace vel
