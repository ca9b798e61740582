// Native calls through libffi into libc and a test library: integers, doubles,
// strings and var parameters both ways, open arrays, Self, safecall, and
// temporaries released when a conversion raises.
#include "TestPackage.h"
#include <dlfcn.h>

namespace vel {
namespace {

// One declared parameter. Flags stays 0 for passing by value, and pfByRef makes it a var
// parameter.
struct Param {
    TTypeDesc Type;
    quint8 Flags = 0;
};

class NativeCallTest : public ::testing::Test {
protected:
    // RTLD_LOCAL keeps the library's symbols out of the global lookup, so they are found only
    // through this handle. A failed load leaves Lib null, which ValuesBothWays reports with
    // dlerror.
    static void SetUpTestSuite() { Lib = dlopen(VEL_REGISTRY_TESTLIB, RTLD_NOW | RTLD_LOCAL); }
    static inline void *Lib = nullptr;

    // A routine as a script's external declaration describes it.
    std::unique_ptr<TMethodInfo> Declare(void *lib, const char *symbol, std::initializer_list<Param> params,
                                         TTypeDesc result = {}, TCallType call = cCdecl, bool withSelf = false)
    {
        auto info = std::make_unique<TMethodInfo>();
        info->Name = QString::fromLatin1(symbol);
        TMethodTypeData data;
        data.IsFunction = !result.IsNone();
        QList<TTypeDesc> types;
        for (const Param &p : params) {
            data.Params.append(TParamTypeData{p.Flags, QStringLiteral("P"), {}});
            types.append(p.Type);
        }
        // The result type goes last, after the parameter types. IsFunction, set above from the
        // same test, tells that the list has this extra entry.
        if (!result.IsNone())
            types.append(result);
        void *address = dlsym(lib, symbol);
        EXPECT_NE(address, nullptr) << symbol;
        info->Fill(mtProc, data, types, reinterpret_cast<intptr_t>(address), call, withSelf);
        return info;
    }
    // Arguments in call order, handed over last first.
    Variant Call(const TMethodInfo &info, std::vector<Variant> args, TInstance self = {})
    {
        // CallMethod reads the last argument first, as DISPPARAMS does. By-reference variants
        // still point at the caller's variable after this copy, so write-back reaches it.
        std::vector<Variant> reversed(args.rbegin(), args.rend());
        Variant result;
        CallMethod(self, info, int(reversed.size()), reversed.data(), result);
        return result;
    }
};

TEST_F(NativeCallTest, LibcRoutines)
{
    // RTLD_DEFAULT makes dlsym search the objects already loaded, so libc needs no handle of its
    // own.
    void *libc = RTLD_DEFAULT;
    auto strlenInfo = Declare(libc, "strlen", {{TTypeDesc::Number(TypeInfoPChar)}}, TypeInfoInt64());
    EXPECT_EQ(Call(*strlenInfo, {Variant("hello")}).AsInteger(), 5);
    // 8-bit text is windows-1251: one byte per Cyrillic letter.
    EXPECT_EQ(Call(*strlenInfo, {Variant("Привет")}).AsInteger(), 6);
    auto atofInfo = Declare(libc, "atof", {{TTypeDesc::Number(TypeInfoPChar)}}, TypeInfoDouble());
    EXPECT_DOUBLE_EQ(Call(*atofInfo, {Variant("2.5")}).AsDouble(), 2.5);
    // Declared as stdcall although libc's abs is a plain C function; the call must work all the
    // same.
    auto absInfo = Declare(libc, "abs", {{TypeInfoInteger()}}, TypeInfoInteger(), cStdCall);
    EXPECT_EQ(Call(*absInfo, {Variant(-7)}).AsInteger(), 7);
}

TEST_F(NativeCallTest, ValuesBothWays)
{
    ASSERT_NE(Lib, nullptr) << dlerror();
    auto add = Declare(Lib, "vrt_add", {{TypeInfoInteger()}, {TypeInfoInteger()}}, TypeInfoInteger(), cRegister);
    EXPECT_EQ(Call(*add, {Variant(40), Variant(true)}).AsInteger(), 41);  // True is 1
    auto scale = Declare(Lib, "vrt_scale", {{TypeInfoDouble()}, {TypeInfoInteger()}}, TypeInfoDouble());
    EXPECT_DOUBLE_EQ(Call(*scale, {Variant(1.5), Variant(4)}).AsDouble(), 6.0);
    auto len = Declare(Lib, "vrt_len", {{TypeInfoString()}}, TypeInfoInteger());
    EXPECT_EQ(Call(*len, {Variant("Мир")}).AsInteger(), 3);
    auto wide = Declare(Lib, "vrt_wide_len", {{TTypeDesc::Number(TypeInfoPWideChar)}}, TypeInfoInteger());
    EXPECT_EQ(Call(*wide, {Variant("Ёжик")}).AsInteger(), 4);
    EXPECT_EQ(Call(*wide, {Variant(0)}).AsInteger(), 0);  // integer 0 is a nil string
    auto greeting = Declare(Lib, "vrt_greeting", {}, TTypeDesc::Number(TypeInfoPChar));
    EXPECT_EQ(Call(*greeting, {}).AsString(), "Привет");
    // With no result type the declaration is a procedure, so the returned variant has to stay
    // empty.
    auto noResult = Declare(Lib, "vrt_inc", {{TypeInfoInteger(), pfByRef}});
    Variant n(1);
    Variant r = Call(*noResult, {Variant::MakeRef(&n)});
    EXPECT_TRUE(r.IsEmpty());
}

TEST_F(NativeCallTest, VarParametersWriteBack)
{
    auto inc = Declare(Lib, "vrt_inc", {{TypeInfoInteger(), pfByRef}});
    Variant n(41);
    Call(*inc, {Variant::MakeRef(&n)});
    EXPECT_EQ(n.AsInteger(), 42);
    Variant byValue(1);
    // A plain value is accepted for a var parameter: the routine increments a temporary, and
    // byValue keeps its 1.
    Call(*inc, {byValue});  // converted, nothing written back
    EXPECT_EQ(byValue.AsInteger(), 1);
    auto halve = Declare(Lib, "vrt_halve", {{TypeInfoDouble(), pfByRef}});
    Variant d(5.0);
    Call(*halve, {Variant::MakeRef(&d)});
    EXPECT_DOUBLE_EQ(d.AsDouble(), 2.5);
    // vrt_rename replaces the pointer itself with one to a literal, so the text must be read back
    // through the new pointer, not from the buffer passed in. "abc" starts with 'a' and therefore
    // gives "renamed".
    auto rename = Declare(Lib, "vrt_rename", {{TypeInfoString(), pfByRef}});
    Variant s("abc");
    Call(*rename, {Variant::MakeRef(&s)});
    EXPECT_EQ(s.AsString(), "renamed");
}

TEST_F(NativeCallTest, OpenArraySelfAndSafeCall)
{
    const int ints = ArrayInfo(TypeInfoInteger());
    auto sum = Declare(Lib, "vrt_sum", {{TTypeDesc::Number(ints)}}, TypeInfoInt64());
    // One script array becomes two native arguments, the items and the highest index. Here high is
    // 2, and the loop runs up to and including it: 1 + 2 + 39 = 42.
    EXPECT_EQ(Call(*sum, {VarArrayOf({Variant(1), Variant(2), Variant(39)})}).AsInteger(), 42);
    EXPECT_THROW(Call(*sum, {Variant(5)}), EVariantTypeCastError);  // not an array
    // The last argument asks for Self, which is passed ahead of x. A non-null Self makes the
    // routine add 1000, so 1 gives 1001.
    auto tagged = Declare(Lib, "vrt_tagged", {{TypeInfoInteger()}}, TypeInfoInteger(), cCdecl, true);
    TComponent owner(nullptr);
    EXPECT_EQ(Call(*tagged, {Variant(1)}, TInstance(&owner)).AsInteger(), 1001);
    // The declaration names the Integer result, while the routine returns an HRESULT and stores
    // the quotient through an extra last pointer. 84 / 2 arrives as 42; a zero divisor returns a
    // failure code, which must surface as an exception.
    auto div = Declare(Lib, "vrt_safe_div", {{TypeInfoInteger()}, {TypeInfoInteger()}}, TypeInfoInteger(), cSafeCall);
    EXPECT_EQ(Call(*div, {Variant(84), Variant(2)}).AsInteger(), 42);
    EXPECT_THROW(Call(*div, {Variant(1), Variant(0)}), EOleSysError);
}

TEST_F(NativeCallTest, TemporariesAreReleasedWhenAConversionRaises)
{
    // The string copy made for the first parameter is freed when the second fails (ASan checks).
    auto twoArgs = Declare(Lib, "vrt_add", {{TTypeDesc::Number(TypeInfoPChar)}, {TypeInfoInteger()}}, TypeInfoInteger());
    EXPECT_THROW(Call(*twoArgs, {Variant("kept"), Variant("not a number")}), EVariantError);
    // Unmappable 8-bit text is an error, not a silent substitution.
    auto len = Declare(Lib, "vrt_len", {{TypeInfoString()}}, TypeInfoInteger());
    // Windows-1251 has no Japanese characters, so the conversion fails before the routine is
    // called.
    EXPECT_THROW(Call(*len, {Variant("日本")}), Exception);
}

TEST_F(NativeCallTest, WrongArgumentCountAndTooManyParameters)
{
    auto add = Declare(Lib, "vrt_add", {{TypeInfoInteger()}, {TypeInfoInteger()}}, TypeInfoInteger());
    EXPECT_THROW(Call(*add, {Variant(1)}), EInvalidArgument);
    TMethodTypeData many;
    QList<TTypeDesc> types;
    // The inclusive bound builds MaxParams + 1 parameters, one more than is allowed.
    for (int i = 0; i <= MaxParams; ++i) {
        many.Params.append(TParamTypeData{0, QStringLiteral("P%1").arg(i), {}});
        types.append(TypeInfoInteger());
    }
    EXPECT_THROW(RegisterProc(nullptr, "TooMany", mtProc, many, types, 70000, cCdecl), EInvalidArgument);
    // The refusal must come before anything is filed, so the name stays unknown.
    EXPECT_FALSE(IsMethodRegistered("TooMany"));
}

} // namespace
} // namespace vel
