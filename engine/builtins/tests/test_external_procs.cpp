// Registered type names, the declaration parser and calls of library routines.
#include "BuiltinsFixture.h"
#include "engine/builtins/ExternalProcLauncher.h"
#include "engine/builtins/RegisteredTypes.h"
#include "platform/vcl/TypInfo.h"
#include <dlfcn.h>

namespace vel::builtinstest {
namespace {

// Opens the test library once for the whole suite and hands its handle to the built-ins as a
// number. Load makes a launcher through the script-level LoadExternalProc, and Invoke then calls
// that launcher directly, without the globals object.
class ExternalProcTest : public BuiltinsTest {
protected:
    // A failed dlopen is not reported here but in SetUp, where the assertion stops the test and
    // prints dlerror. RTLD_LOCAL keeps the library's names out of global lookup, so they are found
    // through this handle.
    static void SetUpTestSuite() { Lib = dlopen(VEL_BUILTINS_TESTLIB, RTLD_NOW | RTLD_LOCAL); }
    static void TearDownTestSuite() { dlclose(Lib); }
    void SetUp() override
    {
        // The base part comes first because Load needs the registered built-ins and the Globals
        // object it creates.
        BuiltinsTest::SetUp();
        ASSERT_NE(Lib, nullptr) << dlerror();
        // Runs before each test of the suite. Repeating it changes nothing, since a name that is
        // already in the table keeps its first entry.
        RegisterStandardTypes();
    }
    static Variant Module() { return Variant::FromInt64(qint64(reinterpret_cast<intptr_t>(Lib))); }
    Variant Load(const char *Name, const char *Declaration)
    {
        return Call("LoadExternalProc", {Module(), Variant(Name), Variant(QString::fromUtf8(Declaration))});
    }
    // Calls a launcher with the arguments given in call order. The array goes over last argument
    // first, as in TryCall, so {40, 2} is passed as [2, 40]. A false return means the value held
    // no launcher and fails the test.
    static Variant Invoke(const Variant &Proc, std::vector<Variant> Args)
    {
        std::vector<Variant> reversed(Args.rbegin(), Args.rend());
        Variant r;
        EXPECT_TRUE(CallExternalProc(Proc, int(reversed.size()), reversed.data(), r));
        return r;
    }
    static inline void *Lib = nullptr;
};

TEST_F(ExternalProcTest, TypeTableAddsFindsAndRemoves)
{
    // Lookup ignores case: "dword", "PANSICHAR" and "tmyhandle" all find their entries.
    EXPECT_EQ(LookupType("dword"), std::optional<TTypeDesc>(TTypeDesc(TypeInfoCardinal())));
    EXPECT_EQ(LookupType("PANSICHAR"), std::optional<TTypeDesc>(TTypeDesc::Number(TypeInfoPChar)));
    EXPECT_EQ(LookupType("TMyHandle"), std::nullopt);
    // Names and types are paired by position. TMyHandle is new and gets the pointer type, while
    // the Double offered for Integer is dropped because that name is taken.
    DCRegisterType({"TMyHandle", "Integer"}, {TTypeDesc::Number(TypeInfoPointer), TypeInfoDouble()});
    EXPECT_EQ(LookupType("tmyhandle"), std::optional<TTypeDesc>(TTypeDesc::Number(TypeInfoPointer)));
    // The first entry of a name stays.
    EXPECT_EQ(LookupType("Integer"), std::optional<TTypeDesc>(TTypeDesc(TypeInfoInteger())));
    // Removing a name that was not registered is accepted. TMyHandle has to go because the table
    // outlives the test.
    DCUnregisterType({"TMyHandle", "NeverThere"});
    EXPECT_EQ(LookupType("TMyHandle"), std::nullopt);
    // Two names with one type cannot be paired, so the lists are refused.
    EXPECT_THROW(DCRegisterType({"A", "B"}, {TypeInfoInteger()}), EInvalidArgument);
}

TEST_F(ExternalProcTest, StandardNamesAreAllThere)
{
    const char *names[] = {"PChar", "PWideChar", "Array of const", "Pointer", "Byte", "LongWord", "BOOL",
                           "THandle", "LONGLONG", "WPARAM", "HWND", "HMODULE", "COLORREF", "TOwnerDrawState",
                           "ACCESS_MASK", "ShortString", "String", "WideString", "Extended", "TDateTime",
                           "OleVariant", "Boolean", "TObject", "IUnknown"};
    // Being in the table is not enough: a type also needs conversion information. The assertion on
    // has_value stops the test before an empty optional is dereferenced.
    for (const char *n : names) {
        const std::optional<TTypeDesc> t = LookupType(n);
        ASSERT_TRUE(t.has_value()) << n;
        EXPECT_NE(GetConvertInfo(*t), nullptr) << n;
    }
}

TEST_F(ExternalProcTest, DeclarationsGiveTheirMethodInformation)
{
    // The address is carried into the method information unchanged and nothing is called here, so
    // any number will do.
    auto f = ParseExternalDeclaration("function F(A: Integer): Integer; stdcall;", 0x1234);
    EXPECT_EQ(f->ParamCount, 1);
    EXPECT_EQ(f->Params[0].Shape, TNativeShape::Int32);
    EXPECT_EQ(f->ResultType, TTypeDesc(TypeInfoInteger()));
    EXPECT_EQ(f->CallType, cStdCall);
    EXPECT_EQ(f->Address, 0x1234);
    EXPECT_EQ(f->MethodType, mtProc);
    EXPECT_FALSE(f->HasSelf);
    EXPECT_EQ(ParseExternalDeclaration("function F(A: Integer): Integer;", 0)->CallType, cRegister);
    // Declarations parsed again and again share their open array types.
    const QString withArray = QStringLiteral("procedure P(A: array of Double);");
    EXPECT_EQ(ParseExternalDeclaration(withArray, 0)->Params[0].Type, ParseExternalDeclaration(withArray, 0)->Params[0].Type);

    struct Case {
        const char *Declaration;
        std::vector<quint8> Flags;
        std::vector<TNativeShape> Shapes;
        TCallType Call;
        bool HasSelf;
    };
    using S = TNativeShape;
    // Both names of "var A, B" get the by-reference flag, and default values are accepted but
    // leave no flag. An untyped "var Buffer" becomes a plain pointer without pfByRef. Where two
    // conventions are given, the later one counts: "stdcall; register" gives cRegister. The words
    // "of object" set HasSelf.
    const Case cases[] = {
        {"procedure P;", {}, {}, cRegister, false},
        {"procedure P(var A, B: Integer; const S: String; out D: Double); cdecl;",
         {pfByRef, pfByRef, pfConstant, pfOut}, {S::Int32, S::Int32, S::LString, S::Double}, cCdecl, false},
        {"procedure P(A: Integer = 5; B: PChar = 'x'); pascal;", {0, 0}, {S::Int32, S::PChar}, cPascal, false},
        {"procedure P(Items: array of Integer; Args: array of const); safecall;",
         {pfOpenArray, pfOpenArray}, {S::OpenArray, S::ArrayOfConst}, cSafeCall, false},
        {"procedure P(var Buffer; Count: Integer) of object; stdcall; register;",
         {0, 0}, {S::Pointer, S::Int32}, cRegister, true},
        {"function P(H: HWND; W: WPARAM): BOOL { a comment } ;", {0, 0}, {S::Pointer, S::Int64}, cRegister, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Declaration);
        auto info = ParseExternalDeclaration(QString::fromUtf8(c.Declaration), 0);
        // An assertion, not an expectation, since the loop below indexes the parameters by this
        // count.
        ASSERT_EQ(info->ParamCount, int(c.Flags.size()));
        for (size_t i = 0; i < c.Flags.size(); ++i) {
            // The mask limits the comparison to these four flags; others may be set without
            // failing the case.
            EXPECT_EQ(info->Params[int(i)].ParamFlags & (pfByRef | pfConstant | pfOut | pfOpenArray), c.Flags[i]) << i;
            EXPECT_EQ(info->Params[int(i)].Shape, c.Shapes[i]) << i;
        }
        EXPECT_EQ(info->CallType, c.Call);
        EXPECT_EQ(info->HasSelf, c.HasSelf);
    }
}

TEST_F(ExternalProcTest, FaultyDeclarationsSayWhatIsWrong)
{
    // Messages are compared whole, so the blank after the offending word in the "обнаружено" texts
    // is part of what is expected.
    const std::pair<const char *, const char *> cases[] = {
        {"function F(A: TNoSuchType): Integer;", "Unknown type: TNoSuchType"},
        {"function F: TNoSuchType;", "Unknown type: TNoSuchType"},
        {"var X: Integer;", "ожидается PROCEDURE or FUNCTION, но обнаружено var "},
        {"procedure P A: Integer;", "ожидается '(', ':' or ';', но обнаружено A "},
        {"procedure P(A: Integer): Integer;", "Procedure can't have a result type"},
    };
    for (const auto &[declaration, message] : cases) {
        try {
            // When parsing raises, the failure on the next line is skipped. It is reached only if
            // a faulty declaration was accepted.
            ParseExternalDeclaration(QString::fromUtf8(declaration), 0);
            ADD_FAILURE() << declaration;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(message)) << declaration;
        }
    }
}

TEST_F(ExternalProcTest, LibraryRoutinesAreCalledThroughTheirLaunchers)
{
    const Variant add = Load("bt_add", "function bt_add(A, B: Integer): Integer; cdecl;");
    EXPECT_EQ(Invoke(add, {Variant(40), Variant(2)}).AsInteger(), 42);
    // The routine is found by the name given to LoadExternalProc, so the declaration may call it
    // Scale. Mixing a Double with an Integer checks that each argument gets to its own place: 1.5
    // * 4 = 6.
    const Variant scale = Load("bt_scale", "function Scale(X: Double; Times: Integer): Double;");
    EXPECT_DOUBLE_EQ(Invoke(scale, {Variant(1.5), Variant(4)}).AsDouble(), 6.0);
    const Variant length = Load("bt_length", "function Len(S: PChar): Integer;");
    EXPECT_EQ(Invoke(length, {Variant("Привет")}).AsInteger(), 6);  // one byte a letter in windows-1251

    Variant value(21);
    const Variant twice = Load("bt_twice", "procedure Twice(var V: Integer);");
    // The routine doubles the number in place and the launcher carries it back into the script
    // variable: 21 becomes 42.
    Invoke(twice, {Variant::MakeRef(&value)});
    EXPECT_EQ(value.AsInteger(), 42);

    // An untyped parameter carries the script value itself: here a block's address.
    Variant block;
    Call("GetMem", {Ref(block), Variant(4)});
    const Variant fill = Load("bt_fill", "procedure Fill(var Buffer; Count: Integer);");
    // The count must not exceed the four bytes taken by GetMem, because bt_fill writes as many as
    // it is told. They become 0, 1, 2, 3, so checking the last one shows that the whole block was
    // filled.
    Invoke(fill, {block, Variant(4)});
    const auto *bytes = static_cast<const quint8 *>(VarToPointer(block));
    EXPECT_EQ(bytes[3], 3);
    Call("FreeMem", {Ref(block)});

    // Not a launcher: nothing is called.
    Variant r(7);
    // The result variable must stay untouched as well, hence its starting value of 7.
    EXPECT_FALSE(CallExternalProc(Variant(5), 0, nullptr, r));
    EXPECT_EQ(r.AsInteger(), 7);
}

TEST_F(ExternalProcTest, RoutinesOfTheCAndMathLibraries)
{
    // RTLD_NOLOAD gives a handle to the C library already in the process and loads nothing. It
    // still takes a reference, which the dlclose at the end gives back.
    void *libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    void *libm = dlopen("libm.so.6", RTLD_NOW);
    ASSERT_NE(libc, nullptr);
    ASSERT_NE(libm, nullptr);
    struct Case {
        void *Lib;
        const char *Name, *Declaration;
        std::vector<Variant> Args;
        Variant Expected;
    };
    // The values are picked to expose a wrong width or encoding. -5000000000 does not fit in 32
    // bits, "Щука" is four bytes in a one-byte code page but eight in UTF-8, and hypotf takes and
    // returns 32-bit floats. ldexp computes 1.5 * 2^4 = 24.
    const Case cases[] = {
        {libc, "abs", "function abs(X: Integer): Integer; cdecl;", {Variant(-42)}, Variant(42)},
        {libc, "labs", "function labs(X: LONGLONG): LONGLONG; cdecl;", {Variant::FromInt64(-5000000000LL)},
         Variant::FromInt64(5000000000LL)},
        {libc, "strlen", "function strlen(S: PChar): LongWord; cdecl;", {Variant("Щука")}, Variant(4)},
        {libc, "atoi", "function atoi(const S: PChar): Integer; cdecl;", {Variant(" 123abc")}, Variant(123)},
        {libc, "toupper", "function toupper(C: Integer): Integer; cdecl;", {Variant(int('q'))}, Variant(int('Q'))},
        {libm, "pow", "function pow(X, Y: Double): Double; cdecl;", {Variant(2.0), Variant(10.0)}, Variant(1024.0)},
        {libm, "cos", "function cos(X: Double): Double; cdecl;", {Variant(0.0)}, Variant(1.0)},
        {libm, "hypotf", "function hypotf(X, Y: Single): Single; cdecl;", {Variant(3.0), Variant(4.0)}, Variant(5.0)},
        {libm, "ldexp", "function ldexp(X: Double; E: Integer): Double; cdecl;", {Variant(1.5), Variant(4)},
         Variant(24.0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const Variant proc = Call("LoadExternalProc", {Variant::FromInt64(qint64(reinterpret_cast<intptr_t>(c.Lib))),
                                                      Variant(c.Name), Variant(c.Declaration)});
        const Variant r = Invoke(proc, c.Args);
        // The expected value decides how to compare. A Single result is thus checked as a Double,
        // and LongWord, Integer and LONGLONG results are all checked as 64-bit integers.
        if (c.Expected.VarType() == varDouble)
            EXPECT_DOUBLE_EQ(r.AsDouble(), c.Expected.AsDouble());
        else
            EXPECT_EQ(r.AsInt64(), c.Expected.AsInt64());
    }
    dlclose(libm);
    dlclose(libc);
}

TEST_F(ExternalProcTest, ALauncherKeepsItsLibraryLoaded)
{
    // References are what this test counts: one is taken here and a second by the launcher, so the
    // dlclose below leaves the library held by the launcher alone.
    void *lib = dlopen(VEL_BUILTINS_UNLOADLIB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr);
    Variant probe = Call("LoadExternalProc", {Variant::FromInt64(qint64(reinterpret_cast<intptr_t>(lib))),
                                             Variant("bt_probe"), Variant("function Probe: Integer;")});
    dlclose(lib);  // the script's FreeLibrary
    // With RTLD_NOLOAD, dlopen answers null unless the library is already loaded. A successful
    // check adds a reference that has to be dropped again, or the last check of the test would
    // fail.
    EXPECT_NE(dlopen(VEL_BUILTINS_UNLOADLIB, RTLD_NOW | RTLD_NOLOAD), nullptr);
    dlclose(lib);  // the reference the check above took
    EXPECT_EQ(Invoke(probe, {}).AsInteger(), 7);
    // Clearing the value releases the launcher and with it the last reference, so the library is
    // unloaded.
    probe.Clear();
    EXPECT_EQ(dlopen(VEL_BUILTINS_UNLOADLIB, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(ExternalProcTest, MissingRoutinesAndDeclarationErrorsRaise)
{
    Variant r;
    EXPECT_THROW(TryCall("LoadExternalProc", {Module(), Variant("bt_absent"), Variant("procedure P;")}, r), EOSError);
    // Numbers that are no library handle never reach the loader.
    const Variant notModules[] = {Variant(0), Variant(12345), Variant::FromInt64(qint64(reinterpret_cast<intptr_t>(&r)))};
    for (const Variant &m : notModules)
        EXPECT_THROW(TryCall("LoadExternalProc", {m, Variant("bt_add"), Variant("procedure P;")}, r), EOSError);
    // The program itself is a module too.
    void *self = dlopen(nullptr, RTLD_LAZY);
    // The handle of the program also searches the libraries loaded with it, which is how abs is
    // found.
    EXPECT_EQ(TryCall("LoadExternalProc", {Variant::FromInt64(qint64(reinterpret_cast<intptr_t>(self))), Variant("abs"),
                                          Variant("function abs(X: Integer): Integer; cdecl;")}, r), S_OK);
    EXPECT_EQ(Invoke(r, {Variant(-9)}).AsInteger(), 9);
    dlclose(self);
    // Library and routine are both fine here; the unknown type in the declaration is what raises.
    EXPECT_THROW(TryCall("LoadExternalProc", {Module(), Variant("bt_add"), Variant("function F(A: Nope): Integer;")}, r),
                 Exception);
}

} // namespace
} // namespace vel::builtinstest
