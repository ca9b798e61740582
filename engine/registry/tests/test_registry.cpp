// The registry as data: duplicate names, class chains, the address rule, the
// counter, the class cache, array numbers; the conversion table and the frame
// layout of the call bridge.
#include "TestPackage.h"

namespace vel {
namespace {

using regtest::TAnimal;
using regtest::TDog;

// Builds a signature without types. RegisterProc and Fill take the types as a separate list,
// parameters first and the result last when function is true.
TMethodTypeData Proc(int params = 0, bool function = false)
{
    TMethodTypeData d;
    d.IsFunction = function;
    for (int i = 0; i < params; ++i)
        d.Params.append(TParamTypeData{0, QStringLiteral("P%1").arg(i), {}});
    return d;
}

// The registry is shared by the whole test program, so tests that add records of their own take
// them out again at the end.
class RegistryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { regtest::RegisterTestPackage(); }
};

TEST_F(RegistryTest, FirstRegistrationOfANameWins)
{
    const TClass animal = TAnimal::StaticClass();
    const TClass dog = TDog::StaticClass();
    // 70000 counts as an ordinary code address under the rule checked in AddressRule. It is filed
    // as plain data here and not called.
    TMethodInfo *first = RegisterProc(animal, "Twice", mtMethod, Proc(), NoParams, 70000, cCdecl);
    ASSERT_NE(first, nullptr);
    // Names are compared without regard to case. A refused duplicate returns nullptr rather than
    // the record already there, so a caller can tell that it owns nothing.
    EXPECT_EQ(RegisterProc(animal, "TWICE", mtMethod, Proc(), NoParams, 70004, cCdecl), nullptr);
    EXPECT_EQ(GetMethodInfo(animal, "twice"), first);
    TMethodInfo *second = RegisterProc(dog, "Twice", mtMethod, Proc(), NoParams, 70008, cCdecl);
    // Counts the records of this name across classes, here one for TAnimal and one for TDog.
    EXPECT_EQ(GetRegisteredProcCount("Twice"), 2);
    // The descendant's own record shadows the parent's.
    EXPECT_EQ(GetMethodInfo(dog, "Twice"), second);
    // Removing the descendant's record with the parent's leaves the descendant's in force.
    UnregisterProc(dog, "Twice", second);
    // With its own record gone, TDog's lookup climbs to the parent and finds TAnimal's.
    EXPECT_EQ(GetMethodInfo(dog, "Twice"), first);
    UnregisterProc(animal, "Twice", first);
    EXPECT_FALSE(IsMethodRegistered("Twice"));
}

TEST_F(RegistryTest, UnregisterRemovesOnlyTheRecordGiven)
{
    const TClass animal = TAnimal::StaticClass();
    TMethodInfo *kept = RegisterProc(animal, "Kept", mtMethod, Proc(), NoParams, 70000, cCdecl);
    // A record of the same name from elsewhere (a refused duplicate's caller) must not take it away.
    auto *stray = new TMethodInfo;
    // The stray matches by class and name but not by pointer, and the pointer decides what is
    // removed.
    UnregisterProc(animal, "Kept", stray);
    EXPECT_EQ(GetMethodInfo(animal, "Kept"), kept);
    EXPECT_TRUE(IsMethodRegistered("Kept"));
    UnregisterProc(animal, "Kept", kept);
    EXPECT_EQ(GetMethodInfo(animal, "Kept"), nullptr);
}

TEST_F(RegistryTest, ClassChainEndsWithTheGlobalRoutines)
{
    TMethodInfo *global = RegisterProcedure("ChainGlobal", Proc(), NoParams, 70000, cCdecl);
    // The lookup climbs from TDog through its ancestors and tries the global routines last; a null
    // class goes straight to them.
    EXPECT_EQ(GetMethodInfo(TDog::StaticClass(), "ChainGlobal"), global);
    EXPECT_EQ(GetMethodInfo(nullptr, "ChainGlobal"), global);
    // An inherited method gives the parent's record itself, not a copy filed for the descendant.
    EXPECT_EQ(GetMethodInfo(TDog::StaticClass(), "Add"), GetMethodInfo(TAnimal::StaticClass(), "Add"));
    EXPECT_FALSE(global->HasSelf);
    UnregisterProcedure("ChainGlobal", global);
}

// Mixes a by-value and a by-reference parameter, so that the by-reference flag can be checked as
// taken from the method type.
VEL_EVENT(TScaleProc, double(double Value, qint32 &Times))

TEST_F(RegistryTest, SignatureFromAMethodType)
{
    // Names and flags come from the method type, and the list supplies the types. Three types for
    // two parameters: the last one is the result.
    TMethodInfo *m = RegisterProc(nullptr, "ScaleSig", mtProc, TScaleProc::Info().TypeInfo,
                                  {TypeInfoDouble(), TypeInfoInteger(), TypeInfoDouble()}, 70000, cCdecl);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ParamCount, 2);
    EXPECT_FALSE(m->Params[0].IsByRef());
    EXPECT_TRUE(m->Params[1].IsByRef());
    EXPECT_EQ(m->TypeData.Params[1].Name, "Times");
    EXPECT_EQ(m->ResultType, TTypeDesc(TypeInfoDouble()));
    // Integer's type info describes no method, so there is no signature to take from it and the
    // registration is refused.
    EXPECT_THROW(RegisterProc(nullptr, "BadSig", mtProc, TypeInfoInteger(), NoParams, 70000, cCdecl), EInvalidArgument);
    UnregisterProcedure("ScaleSig", m);
}

TEST_F(RegistryTest, AddressRule)
{
    // One row per kind of address. A small positive number is a virtual slot and is stored as it
    // is; a large one is code. Negative numbers mark dynamic methods, and both rows fit stored =
    // -Address - 199: 200 - 199 = 1 and 250 - 199 = 51.
    struct Case {
        intptr_t Address;
        bool Virtual, Dynamic;
        intptr_t Stored;
    };
    const Case cases[] = {{0x48, true, false, 0x48}, {-200, false, true, 1}, {-250, false, true, 51}, {70000, false, false, 70000}};
    for (const Case &c : cases) {
        TMethodInfo info;
        info.Fill(mtMethod, Proc(), NoParams, c.Address, cRegister, true);
        EXPECT_EQ(info.IsVirtual, c.Virtual) << c.Address;
        EXPECT_EQ(info.IsDynamic, c.Dynamic) << c.Address;
        EXPECT_EQ(info.Address, c.Stored) << c.Address;
    }
}

TEST_F(RegistryTest, CounterMovesWithRegistrations)
{
    TVarInfo *v = RegisterVar("CounterVar", nullptr, nullptr);
    // Read after the first registration, so that only the refused duplicate below could move it.
    uint32_t c = RegistrationCounter();
    EXPECT_EQ(RegisterVar("countervar", nullptr, nullptr), nullptr);
    EXPECT_EQ(RegistrationCounter(), c);
    TRegisteredConstInfo *k = RegisterConst("CounterConst", Variant(1));
    c = RegistrationCounter();
    // Unlike a refused variable, a refused constant still moves the counter. The stored value
    // stays that of the first registration, 1.
    EXPECT_EQ(RegisterConst("COUNTERCONST", Variant(2)), nullptr);
    EXPECT_NE(RegistrationCounter(), c);
    Variant value;
    EXPECT_TRUE(GetRegisteredConst("counterconst", value));
    EXPECT_EQ(value.AsInteger(), 1);
    UnregisterVar("CounterVar", v);
    UnregisterConst("CounterConst", k);
    EXPECT_FALSE(IsConstRegistered("CounterConst"));
    // A failed lookup also empties the output; value still held 1 from the lookup above.
    EXPECT_FALSE(GetRegisteredConst("CounterConst", value));
    EXPECT_TRUE(value.IsEmpty());
}

TEST_F(RegistryTest, QueriesAndReservedNames)
{
    // Neither this test nor the test package files these names, so they must be in the registry
    // already.
    for (const char *builtIn : {"LoadLibrary", "FreeLibrary", "InSet", "MkSet", "Chr", "CreateObject"})
        EXPECT_TRUE(IsMethodRegistered(builtIn)) << builtIn;
    EXPECT_TRUE(IsPropRegistered("ExceptionMessage"));
    // The identifier query covers properties too and ignores case.
    EXPECT_TRUE(IsIdentRegistered("EXCEPTIONMESSAGE"));
    EXPECT_TRUE(IsClassRegistered("tdog"));
    EXPECT_TRUE(IsPropRegistered("items"));
    EXPECT_TRUE(GetRegisteredPropNames().contains("Items"));
    EXPECT_TRUE(GetRegisteredClassesList().contains("TAnimal"));
    // Reserved routines are not reached by the class chain of ordinary lookups.
    const TClass runner = TDog::StaticClass();
    // Reserved routines are filed apart, so the same class and name give nothing in the ordinary
    // lookup and the record in the reserved one.
    TMethodInfo *r = RegisterReservedProc(runner, "ReservedOne", Proc(), NoParams, 70000, cRegister);
    EXPECT_EQ(GetMethodInfo(runner, "ReservedOne"), nullptr);
    EXPECT_EQ(GetReservedMethodInfo(runner, "ReservedOne"), r);
    UnregisterReservedProc(runner, "ReservedOne", r);
}

// This class and TOther serve the cache test alone, so unregistering them does not disturb TAnimal
// and TDog, which the other tests rely on.
class TCached : public TComponent {
    VEL_CLASS(TCached, TComponent)
public:
    using TComponent::TComponent;
};
class TOther : public TComponent {
    VEL_CLASS(TOther, TComponent)
public:
    using TComponent::TComponent;
};
VEL_PUBLISHED(TCached) {}
VEL_PUBLISHED(TOther) {}

TEST_F(RegistryTest, ClassCacheSurvivesUnregistration)
{
    RegisterClassInScript(TCached::StaticClass());
    RegisterClassInScript(TOther::StaticClass());
    RegisterProc(TCached::StaticClass(), "CachedM", mtMethod, Proc(), NoParams, 70000, cCdecl);
    // Removing the class takes its methods with it; CachedM is never unregistered by itself, yet
    // it must be gone both by class and by name.
    UnRegisterClassInScript(TCached::StaticClass());
    EXPECT_FALSE(IsClassRegistered("TCached"));
    EXPECT_EQ(GetMethodInfo(TCached::StaticClass(), "CachedM"), nullptr);
    EXPECT_FALSE(IsMethodRegistered("CachedM"));
    TMethodInfo *m = RegisterProc(TOther::StaticClass(), "OtherM", mtMethod, Proc(), NoParams, 70000, cCdecl);
    // A cache entry left over from the removed class would show here as a record whose ClassRef is
    // not TOther.
    EXPECT_EQ(FindClassInfo(TOther::StaticClass())->ClassRef, TOther::StaticClass());
    EXPECT_EQ(GetMethodInfo(TOther::StaticClass(), "OtherM"), m);
    UnRegisterClassInScript(TOther::StaticClass());
}

TEST_F(RegistryTest, ArrayNumbers)
{
    // Each call hands out a new number, even for the same element type, so a caller must keep the
    // number it got in order to mean the same array.
    const int a = ArrayInfo(TypeInfoInteger());
    const int b = ArrayInfo(TypeInfoInteger());
    EXPECT_NE(a, b);
    EXPECT_TRUE(IsArrayInfo(TTypeDesc::Number(a)));
    EXPECT_TRUE(IsArrayInfo(TTypeDesc::Number(b)));
    const int d = DynArrayInfo(TypeInfoDouble());
    // Dynamic array numbers start at DynArrayInfoBase, which keeps them apart from the open
    // arrays. The element type can still be found from the number.
    EXPECT_GE(d, DynArrayInfoBase);
    EXPECT_FALSE(IsArrayInfo(TTypeDesc::Number(d)));
    EXPECT_EQ(ArrayElementType(TTypeDesc::Number(d)), TTypeDesc(TypeInfoDouble()));
}

// ---- the conversion table ----

struct ToNativeCase {
    const char *Name;
    TTypeDesc Type;
    Variant Input;
    // Wide enough to hold every case unchanged, including Cardinal's 4294967295, which does not
    // fit a signed 32-bit integer.
    int64_t Expected;
};

TEST(ConversionTable, OrdinalsFromScriptValues)
{
    // True depends on the target: -1 for the signed ShortInt but 1 for Byte and Boolean. Char
    // takes the windows-1251 byte of the letter, 0xDF, while WideChar takes the UTF-16 unit of the
    // first letter, 0x416. A fraction is not kept, so 2.5 gives 2.
    const ToNativeCase cases[] = {
        {"Boolean True", TypeInfoBoolean(), Variant(true), 1},
        {"Boolean from text", TypeInfoBoolean(), Variant("x"), 1},
        {"ShortInt True", TypeInfoShortInt(), Variant(true), -1},
        {"Byte True", TypeInfoByte(), Variant(true), 1},
        {"Char from text", TypeInfoChar(), Variant("Я"), 0xDF},
        {"WideChar from text", TypeInfoWideChar(), Variant("Жук"), 0x416},
        {"WideChar from a code", TypeInfoWideChar(), Variant(65), 65},
        {"WideChar from an empty text", TypeInfoWideChar(), Variant(""), 0},
        {"Word from a text is its number, not a character", TypeInfoWord(), Variant("12"), 12},
        {"Word", TypeInfoWord(), Variant(65535), 65535},
        {"Integer from double", TypeInfoInteger(), Variant(2.5), 2},
        {"Cardinal from text", TypeInfoCardinal(), Variant("4294967295"), 4294967295LL},
        {"Int64", TypeInfoInt64(), Variant::FromInt64(1LL << 40), 1LL << 40},
    };
    for (const ToNativeCase &c : cases) {
        const TTypeConvertInfo *info = GetConvertInfo(c.Type);
        ASSERT_NE(info, nullptr) << c.Name;
        // Eight aligned bytes hold the widest case. The buffer is new and zeroed for each row, so
        // nothing is carried over from the row before.
        alignas(8) unsigned char buf[8] = {};
        info->ToNative(c.Input, buf, {});
        int64_t got = 0;
        // Reads back just the bytes the type occupies, with its signedness. The byte 0xFF is -1
        // for Int8 and 255 otherwise, and Cardinal's top value would read as -1 through qint32.
        switch (info->tSize) {
        case 1: got = info->Shape == TNativeShape::Int8 ? int64_t(*reinterpret_cast<qint8 *>(buf)) : int64_t(buf[0]); break;
        case 2: got = *reinterpret_cast<quint16 *>(buf); break;
        case 4: got = info->Shape == TNativeShape::UInt32 ? int64_t(*reinterpret_cast<quint32 *>(buf)) : *reinterpret_cast<qint32 *>(buf); break;
        default: got = *reinterpret_cast<qint64 *>(buf); break;
        }
        EXPECT_EQ(got, c.Expected) << c.Name;
    }
}

TEST(ConversionTable, ShapesAndRoundTrips)
{
    EXPECT_EQ(GetConvertInfo(TypeInfoSingle())->tSize, 4);
    EXPECT_EQ(GetConvertInfo(TypeInfoCurrency())->Shape, TNativeShape::Currency);
    // An empty type descriptor has no entry in the table, so callers have to check for nullptr.
    EXPECT_EQ(GetConvertInfo(TTypeDesc()), nullptr);
    // Short strings: length byte and windows-1251 text.
    const TTypeInfo shortString{tkString, "ShortString"};
    const TTypeConvertInfo *ss = GetConvertInfo(&shortString);
    ASSERT_NE(ss, nullptr);
    // Room for the longest short string, a length byte and 255 characters.
    unsigned char buf[256] = {};
    ss->ToNative(Variant("Дом"), buf, {});
    // Three letters at one byte each in windows-1251, so the length byte is 3, although the UTF-8
    // literal takes six bytes.
    EXPECT_EQ(buf[0], 3);
    Variant back;
    ss->FromNative(buf, back, 0);
    EXPECT_EQ(back.AsString(), "Дом");
    // PChar: integer 0 is nil; a copy is made and freed by the finalizer.
    const TTypeConvertInfo *pc = GetConvertInfo(TTypeDesc::Number(TypeInfoPChar));
    // Starts as a non-null value that is never dereferenced, so the nullptr below proves that the
    // converter wrote it.
    char *p = reinterpret_cast<char *>(1);
    pc->ToNative(Variant(0), &p, {});
    EXPECT_EQ(p, nullptr);
    pc->ToNative(Variant("ab"), &p, {});
    EXPECT_STREQ(p, "ab");
    // The finalizer takes the address of the pointer, because it frees the copy and also resets
    // the pointer to null.
    pc->Finalizer(&p);
    EXPECT_EQ(p, nullptr);
    // Comp rounds; Currency is scaled by 10000.
    qint64 n = 0;
    // 1.25 * 10000 = 12500, stored as a 64-bit integer.
    GetConvertInfo(TypeInfoCurrency())->ToNative(Variant(1.25), &n, {});
    EXPECT_EQ(n, 12500);
    // Unsigned byte writes back the first character of a text, and leaves an empty one alone.
    quint8 ch = 'q';
    // VarToNative is the write-back direction, from a variant into a native variable that already
    // has a value. An empty text has no first character, so 'q' stays.
    GetConvertInfo(TypeInfoChar())->VarToNative(&ch, Variant(""));
    EXPECT_EQ(ch, 'q');
    GetConvertInfo(TypeInfoChar())->VarToNative(&ch, Variant("z"));
    EXPECT_EQ(ch, 'z');
}

TEST(ConversionTable, ParamRecFlagsAndRegisters)
{
    struct Case {
        const char *Name;
        TTypeDesc Type;
        quint8 Flags;
        bool ByRef, UseRegister;
    };
    const int arr = ArrayInfo(TypeInfoInteger());
    const Case cases[] = {
        {"Integer", TypeInfoInteger(), 0, false, true},
        {"Single", TypeInfoSingle(), 0, false, false},
        {"Double", TypeInfoDouble(), 0, false, false},
        {"Variant forced by reference", TypeInfoVariant(), 0, true, false},
        {"String", TypeInfoString(), pfByRef, true, true},
        {"open array never by reference", TTypeDesc::Number(arr), pfByRef, false, true},
        {"array of const", TTypeDesc::Number(TypeInfoArrayOfConst), 0, false, true},
    };
    for (const Case &c : cases) {
        TParamRec rec;
        // Reset for each case, so the stack total after one parameter must equal the growth the
        // call returned.
        int stack = 0;
        const int added = TypeConvertToParamRec(*GetConvertInfo(c.Type), rec, c.Flags, stack, c.Type);
        EXPECT_EQ(rec.IsByRef(), c.ByRef) << c.Name;
        EXPECT_EQ(rec.UseRegister, c.UseRegister) << c.Name;
        // A parameter takes whole 4-byte words, so the growth is its size rounded up to a multiple
        // of 4.
        EXPECT_EQ(added, GetDWordSize(rec.PSize) * 4) << c.Name;
        EXPECT_EQ(stack, added) << c.Name;
    }
    // Rounds up: 10 bytes need three words, while 8 bytes fill two exactly.
    EXPECT_EQ(GetDWordSize(10), 3);
    EXPECT_EQ(GetDWordSize(8), 2);
}

TEST(ConversionTable, VarFromSetAndPointers)
{
    // The low byte comes first, so 0x34, 0x12 reads as 0x1234. A size of 32 is neither 1 nor 2 and
    // therefore reads four bytes, giving 0x56781234; the 0xFF in fifth place is ignored.
    const quint8 bytes[32] = {0x34, 0x12, 0x78, 0x56, 0xFF};
    EXPECT_EQ(VarFromSet(bytes, 1), 0x34);
    EXPECT_EQ(VarFromSet(bytes, 2), 0x1234);
    EXPECT_EQ(VarFromSet(bytes, 32), 0x56781234);
    quint8 out[4] = {};
    // Writes two bytes, low one first. The zero still in out[2] shows that nothing past the given
    // size was touched.
    VarToSet(out, 2, Variant(0xABCD));
    EXPECT_EQ(out[0], 0xCD);
    EXPECT_EQ(out[1], 0xAB);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(VarToPointer(Variant(1234)), reinterpret_cast<void *>(1234));
    EXPECT_EQ(VarToPointer(Variant::Null()), nullptr);
    EXPECT_EQ(PointerToVariant(reinterpret_cast<void *>(1234)).AsInteger(), 1234);
    EXPECT_EQ(VarToChar(Variant("")), QChar(0));
    EXPECT_EQ(VarToChar(Variant("Юг")), QChar(u'Ю'));
}

TEST(CallFrame, LayoutFollowsTheParameters)
{
    TMethodTypeData d = Proc(3, true);
    // Set before Fill, which takes the flags from this signature. It makes the second parameter,
    // the first of the two doubles, go by address.
    d.Params[1].Flags = pfByRef;
    TMethodInfo info;
    info.Fill(mtMethod, d, {TypeInfoInteger(), TypeInfoDouble(), TypeInfoDouble(), TypeInfoString()}, 70000, cSafeCall, true);
    const QList<TFrameEntry> frame = BuildFrameLayout(info);
    // Self, the three parameters and the pointer for the safecall result make five entries, in
    // that order.
    ASSERT_EQ(frame.size(), 5);
    EXPECT_EQ(frame[0].Role, TEntryRole::Self);
    EXPECT_EQ(frame[1].Kind, TEntryKind::Register);
    EXPECT_EQ(frame[1].DWordCount, 1);
    EXPECT_EQ(frame[2].Kind, TEntryKind::ByAddress);
    EXPECT_EQ(frame[3].Kind, TEntryKind::Value);  // a double is never a register candidate
    EXPECT_EQ(frame[3].DWordCount, 2);
    EXPECT_EQ(frame[4].Role, TEntryRole::SafeCallResult);
    // Only the three parameters count: 4 for the Integer, 8 for the double by address and 8 for
    // the double by value, 20 in all. Self and the safecall result pointer add nothing.
    EXPECT_EQ(info.StackSize, 4 + 8 + 8);
    EXPECT_EQ(info.ResultType, TTypeDesc(TypeInfoString()));
}

} // namespace
} // namespace vel
