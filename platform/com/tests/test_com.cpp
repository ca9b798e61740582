/*
 * Checks the COM layer from the bottom up: GUID text and bytes, HRESULT codes, reference counts,
 * smart pointers, late-bound calls and the class registry. Many cases share TCounter, whose
 * constructor and destructor move gAlive, so a final count of 0 shows that the references taken
 * were given back. The count carries over between tests in one process, so an object kept past its
 * test upsets later checks. Late-bound calls go from DispatchInvoke to TCounter::Invoke, where a
 * guard turns an exception into a code and an EXCEPINFO, and DispatchInvoke turns that back into
 * an exception.
 */
#include "platform/com/Com.h"
#include "platform/variant/Variant.h"
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace vel;

namespace {

TEST(Guid, FormatsAndParsesTheBracedForm)
{
    // MakeGUID is constexpr, so the field checks run while compiling; D4[7] is the last byte,
    // 0x9E, taken from the final two digits.
    constexpr TGUID wrapper = MakeGUID("{BA0887B2-F1D3-11D3-BBEA-0000E8DC209E}");
    static_assert(wrapper.D1 == 0xBA0887B2 && wrapper.D2 == 0xF1D3 && wrapper.D4[7] == 0x9E);
    EXPECT_EQ(GUIDToString(wrapper), QStringLiteral("{BA0887B2-F1D3-11D3-BBEA-0000E8DC209E}"));
    // Parsing ignores the case of the hex digits, while formatting gives upper case.
    EXPECT_EQ(StringToGUID(QStringLiteral("{ba0887b2-f1d3-11d3-bbea-0000e8dc209e}")), wrapper);
    EXPECT_EQ(GUIDToString(IID_IDispatch), QStringLiteral("{00020400-0000-0000-C000-000000000046}"));
    EXPECT_TRUE(GUID_NULL.IsNull());
    const TGUID fresh = CreateGUID();
    EXPECT_FALSE(fresh.IsNull());
    EXPECT_EQ(StringToGUID(GUIDToString(fresh)), fresh);
    EXPECT_NE(CreateGUID(), fresh);
}

TEST(Guid, RejectsMalformedText)
{
    // Each entry breaks one rule: empty, no braces, a last group of 11 digits, a dash one place
    // late, a digit that is not hex, text after the brace, round brackets.
    const char *bad[] = {"", "BA0887B2-F1D3-11D3-BBEA-0000E8DC209E", "{BA0887B2-F1D3-11D3-BBEA-0000E8DC209}",
                         "{BA0887B2F-1D3-11D3-BBEA-0000E8DC209E}", "{BA0887B2-F1D3-11D3-BBEA-0000E8DC209G}",
                         "{BA0887B2-F1D3-11D3-BBEA-0000E8DC209E}x", "(BA0887B2-F1D3-11D3-BBEA-0000E8DC209E)"};
    for (const char *s : bad) {
        // Starts from a known value that is not null, so a parse that wrote part of its result
        // before failing would show.
        TGUID g = IID_IDispatch;
        EXPECT_FALSE(TryStringToGUID(QString::fromUtf8(s), g)) << s;
        EXPECT_EQ(g, IID_IDispatch);
        EXPECT_THROW(StringToGUID(QString::fromUtf8(s)), EOleSysError) << s;
    }
    try {
        StringToGUID(QStringLiteral("nope"));
    } catch (const EOleSysError &e) {
        EXPECT_EQ(e.ErrorCode, CO_E_CLASSSTRING);
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid class string"));
    }
}

TEST(Guid, BinaryFormIsLittleEndianFields)
{
    // Every byte differs, so a swapped one shows. D1 00112233 is stored as 33 22 11 00, 4455 as 55
    // 44, 6677 as 77 66, and the last eight bytes keep their order.
    const TGUID g = MakeGUID("{00112233-4455-6677-8899-AABBCCDDEEFF}");
    const QByteArray b = GUIDToBytes(g);
    EXPECT_EQ(b.toHex(), QByteArray("33221100554477668899aabbccddeeff"));
    TGUID back;
    EXPECT_TRUE(GUIDFromBytes(b, back));
    EXPECT_EQ(back, g);
    // One byte short of the 16 a GUID takes, so it is refused.
    EXPECT_FALSE(GUIDFromBytes(b.left(15), back));
}

TEST(HResult, CodesHaveTheirOleValues)
{
    // A failure code has its top bit set; the cast to unsigned lets it be compared with the usual
    // hex form.
    EXPECT_EQ(uint32_t(E_NOTIMPL), 0x80004001u);
    EXPECT_EQ(uint32_t(E_NOINTERFACE), 0x80004002u);
    EXPECT_EQ(uint32_t(E_POINTER), 0x80004003u);
    EXPECT_EQ(uint32_t(E_FAIL), 0x80004005u);
    EXPECT_EQ(uint32_t(E_OUTOFMEMORY), 0x8007000Eu);
    EXPECT_EQ(uint32_t(E_INVALIDARG), 0x80070057u);
    EXPECT_EQ(uint32_t(DISP_E_MEMBERNOTFOUND), 0x80020003u);
    EXPECT_EQ(uint32_t(DISP_E_PARAMNOTFOUND), 0x80020004u);
    EXPECT_EQ(uint32_t(DISP_E_TYPEMISMATCH), 0x80020005u);
    EXPECT_EQ(uint32_t(DISP_E_UNKNOWNNAME), 0x80020006u);
    EXPECT_EQ(uint32_t(DISP_E_EXCEPTION), 0x80020009u);
    EXPECT_EQ(uint32_t(DISP_E_OVERFLOW), 0x8002000Au);
    EXPECT_EQ(uint32_t(DISP_E_BADINDEX), 0x8002000Bu);
    EXPECT_EQ(uint32_t(DISP_E_BADPARAMCOUNT), 0x8002000Eu);
    // S_FALSE is a success that is not S_OK, so a caller has to use Succeeded and not compare with
    // S_OK.
    EXPECT_TRUE(Succeeded(S_FALSE));
    EXPECT_TRUE(Failed(E_FAIL));
    EXPECT_EQ(DISPID_PROPERTYPUT, -3);
    // The four flags are separate bits, 1 + 2 + 4 + 8 = 15, so Invoke can test them one at a time.
    EXPECT_EQ(DISPATCH_METHOD | DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF, 15);
    EXPECT_EQ(HResultMessage(E_OUTOFMEMORY), QStringLiteral("Not enough storage is available to complete this operation."));
    EXPECT_EQ(HResultMessage(MakeHResult(0x80001234)), QStringLiteral("OLE error 80001234"));
    // A success code comes back unchanged, so the caller can still tell S_FALSE from S_OK.
    EXPECT_EQ(OleCheck(S_FALSE), S_FALSE);
    EXPECT_THROW(OleCheck(DISP_E_UNKNOWNNAME), EOleSysError);
}

// A test interface with a parent other than IUnknown.
struct ICounter : IDispatch {
    // Query<I> asks for I::IID. Without its own constant ICounter would inherit that of IDispatch,
    // and a query would put an IDispatch pointer into an ICounter variable.
    static constexpr TGUID IID = MakeGUID("{6A4B1C8E-1111-4C2B-9D3E-0A1B2C3D4E5F}");
    using Base = IDispatch;
    virtual int Next() = 0;
};

// Has no methods of its own; it gives TCounter a second branch from IUnknown beside ICounter.
struct IOther : IUnknown {
    static constexpr TGUID IID = MakeGUID("{6A4B1C8E-2222-4C2B-9D3E-0A1B2C3D4E5F}");
    using Base = IUnknown;
};

// A plain int is enough because counters are made and destroyed on the main thread; the worker
// threads below just copy pointers to a living one.
int gAlive = 0;

// Counter with a default value (DISPID 0) and a method that raises.
class TCounter : public DispatchObject<ICounter, IOther> {
public:
    TCounter() { ++gAlive; }
    ~TCounter() override { --gAlive; }

    // Counts before returning, so a fresh object answers 1; later tests use that to recognise a
    // new instance.
    int Next() override { return ++FValue; }
    // Looks at names[0] alone: "Value" in any case gives 0, the default member, and "Fail" gives
    // 7, the one that raises.
    HRESULT GetIDsOfNames(const TGUID &, const QString *names, uint32_t, LCID, DISPID *ids) override
    {
        if (names[0].compare(QLatin1StringView("Value"), Qt::CaseInsensitive) == 0) { ids[0] = 0; return S_OK; }
        if (names[0].compare(QLatin1StringView("Fail"), Qt::CaseInsensitive) == 0) { ids[0] = 7; return S_OK; }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    // The whole body runs inside DispatchGuard, so the throw for id 7 leaves as DISP_E_EXCEPTION
    // with info filled in and does not cross the interface.
    HRESULT Invoke(DISPID id, const TGUID &, LCID, uint16_t flags, DISPPARAMS *params, Variant *result,
                   EXCEPINFO *info, uint32_t *) override
    {
        return DispatchGuard(info, [&]() -> HRESULT {
            if (id == 7)
                throw EConvertError(QStringLiteral("bad value"));
            if (id != 0)
                return DISP_E_MEMBERNOTFOUND;
            // A put must carry exactly one named argument, marked DISPID_PROPERTYPUT; the new
            // value is then rgvarg[0].
            if (flags & DISPATCH_PROPERTYPUT) {
                if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                    return DISP_E_PARAMNOTFOUND;
                FValue = params->rgvarg[0].AsInteger();
                return S_OK;
            }
            // The caller may pass no result; reading the value is still a success then.
            if (result)
                *result = FValue;
            return S_OK;
        });
    }

private:
    int FValue = 0;
};

TEST(ComObject, QueryInterfaceWalksParentsAndCountsReferences)
{
    {
        // The inner scope lets go of all the pointers before gAlive is checked. A new object
        // starts with no references, and this ComPtr takes the first.
        ComPtr<ICounter> counter(new TCounter);
        EXPECT_EQ(gAlive, 1);
        EXPECT_EQ(static_cast<TCounter *>(counter.Get())->RefCount(), 1u);
        ComPtr<IDispatch> disp = counter.As<IDispatch>();
        ComPtr<IOther> other = counter.As<IOther>();
        ASSERT_TRUE(disp && other);
        EXPECT_EQ(static_cast<TCounter *>(counter.Get())->RefCount(), 3u);
        // one identity whatever interface it is asked through
        EXPECT_EQ(ComIdentity(disp.Get()), ComIdentity(other.Get()));
        // A junk value shows that a failed query writes null. It is a raw pointer because a ComPtr
        // would try to release the junk.
        IUnknown *none = reinterpret_cast<IUnknown *>(0x1);
        EXPECT_EQ(counter->QueryInterface(IClassFactory::IID, reinterpret_cast<void **>(&none)), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(counter->QueryInterface(IUnknown::IID, nullptr), E_POINTER);
    }
    EXPECT_EQ(gAlive, 0);
}

TEST(ComObject, ReferenceCountIsAtomic)
{
    ComPtr<ICounter> counter(new TCounter);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads make 40000 paired AddRef and Release calls; one lost update would leave
            // a count other than 1 or destroy the object early.
            for (int i = 0; i < 10000; ++i) {
                ComPtr<ICounter> copy = counter;
                (void)copy;
            }
        });
    // Destroying a thread that was not joined ends the process, and the count is settled only
    // after all of them have finished.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(static_cast<TCounter *>(counter.Get())->RefCount(), 1u);
}

TEST(ComPtr, AttachDetachAndAssignment)
{
    TCounter *raw = new TCounter;
    // Attach takes over a reference without adding one, so the raw pointer must own one first.
    raw->AddRef();
    ComPtr<ICounter> a = ComPtr<ICounter>::Attach(raw);
    EXPECT_EQ(raw->RefCount(), 1u);
    ComPtr<ICounter> b;
    b = a;
    EXPECT_EQ(raw->RefCount(), 2u);
    ComPtr<ICounter> &same = b;
    b = same; // self-assignment keeps the reference
    EXPECT_EQ(raw->RefCount(), 2u);
    // A move hands over the reference: a and c now hold the two, and b is empty.
    ComPtr<ICounter> c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(raw->RefCount(), 2u);
    // Detach leaves the count alone and makes the caller responsible for the Release below.
    ICounter *detached = c.Detach();
    EXPECT_EQ(raw->RefCount(), 2u);
    detached->Release();
    a = nullptr;
    EXPECT_EQ(gAlive, 0);
}

TEST(Dispatch, ExceptionsBecomeDispExceptionWithExcepInfo)
{
    ComPtr<IDispatch> disp(new TCounter);
    EXCEPINFO info;
    DISPPARAMS none;
    EXPECT_EQ(disp->Invoke(7, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &info, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(info.wCode, 9999);
    EXPECT_EQ(info.bstrSource, QStringLiteral("EConvertError"));
    EXPECT_EQ(info.bstrDescription, QStringLiteral("bad value"));
    // a caller turns that back into an exception
    try {
        // The description becomes the message, while the source and the 9999 code are carried over
        // as they are.
        DispatchInvoke(disp.Get(), 7, DISPATCH_METHOD);
        FAIL();
    } catch (const EOleException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("bad value"));
        EXPECT_EQ(e.Source, QStringLiteral("EConvertError"));
        EXPECT_EQ(e.ErrorCode, 9999);
    }
    // Id 99 fails with a plain code and no exception details, so the general EOleSysError is
    // raised.
    EXPECT_THROW(DispatchInvoke(disp.Get(), 99, DISPATCH_METHOD), EOleSysError);
}

TEST(Dispatch, NativeGuardLetsForeignExceptionsThrough)
{
    EXCEPINFO info;
    EXPECT_EQ(NativeDispatchGuard(&info, []() -> HRESULT { throw EAbort(QStringLiteral("stop")); }), DISP_E_EXCEPTION);
    EXPECT_EQ(info.bstrSource, QStringLiteral("EAbort"));
    // The native guard converts EAbort but not a standard exception. DispatchGuard takes that too,
    // with what() as the description, and answers E_UNEXPECTED for a thrown int.
    EXPECT_THROW(NativeDispatchGuard(&info, []() -> HRESULT { throw std::runtime_error("foreign"); }), std::runtime_error);
    EXPECT_EQ(DispatchGuard(&info, []() -> HRESULT { throw std::runtime_error("foreign"); }), DISP_E_EXCEPTION);
    EXPECT_EQ(info.bstrDescription, QStringLiteral("foreign"));
    EXPECT_EQ(DispatchGuard(&info, []() -> HRESULT { throw 42; }), E_UNEXPECTED);
    uint32_t count = 7;
    ComPtr<IDispatch> disp(new TCounter);
    EXPECT_EQ(disp->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    ITypeInfo *ti = nullptr;
    EXPECT_EQ(disp->GetTypeInfo(0, 0, &ti), E_NOTIMPL);
}

TEST(Dispatch, PropertyPutPassesTheNamedArgument)
{
    ComPtr<IDispatch> disp(new TCounter);
    EXPECT_EQ(DispatchGetID(disp.Get(), QStringLiteral("value")), 0);
    EXPECT_EQ(DispatchGetID(disp.Get(), QStringLiteral("missing")), DISPID_UNKNOWN);
    const Variant args[] = {Variant(41)};
    // Just the value is passed; DispatchInvoke has to add the DISPID_PROPERTYPUT name itself, or
    // TCounter::Invoke would refuse the call.
    DispatchInvoke(disp.Get(), 0, DISPATCH_PROPERTYPUT, args);
    EXPECT_EQ(DispatchInvoke(disp.Get(), 0, DISPATCH_PROPERTYGET).AsInteger(), 41);
    EXPECT_EQ(DispatchInvoke(disp.Get(), QStringLiteral("Value"), DISPATCH_PROPERTYGET).AsInteger(), 41);
    try {
        DispatchInvoke(disp.Get(), QStringLiteral("Missing"), DISPATCH_METHOD);
        FAIL();
    } catch (const EOleSysError &e) {
        EXPECT_EQ(e.ErrorCode, DISP_E_UNKNOWNNAME);
        EXPECT_EQ(e.Message(), QStringLiteral("Missing: Unknown name."));
    }
}

TEST(Dispatch, VariantHoldsOneReferenceAndConvertsThroughTheDefaultValue)
{
    {
        ComPtr<ICounter> counter(new TCounter);
        // Makes the value 1, so the conversions below cannot pass on a default of 0.
        counter->Next();
        Variant v(counter);
        EXPECT_EQ(v.VarType(), varDispatch);
        EXPECT_EQ(static_cast<TCounter *>(counter.Get())->RefCount(), 2u);
        Variant copy = v;
        EXPECT_EQ(static_cast<TCounter *>(counter.Get())->RefCount(), 3u);
        EXPECT_EQ(copy.AsInteger(), 1);
        EXPECT_EQ(copy.AsString(), QStringLiteral("1"));
        copy.Clear();
        v = Variant(5);
        EXPECT_EQ(static_cast<TCounter *>(counter.Get())->RefCount(), 1u);
        // The temporary IOther pointer is gone after this statement; the variant's own reference
        // keeps the object in use.
        Variant unk(static_cast<IUnknown *>(counter.As<IOther>().Get()));
        EXPECT_EQ(unk.VarType(), varUnknown);
        // An unknown is not read through its default value, but VarAsType can ask it for
        // IDispatch.
        EXPECT_THROW(unk.AsInteger(), EVariantTypeCastError);
        EXPECT_EQ(VarAsType(unk, varDispatch).VarType(), varDispatch);
    }
    EXPECT_EQ(gAlive, 0);
}

TEST(ClassFactory, CreatesRegisteredClassesAndForgetsRevokedOnes)
{
    const TGUID clsid = MakeGUID("{6A4B1C8E-3333-4C2B-9D3E-0A1B2C3D4E5F}");
    ComPtr<IDispatch> made;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IDispatch::IID, made.PutVoid()), REGDB_E_CLASSNOTREG);
    {
        // The class is registered for as long as reg lives. The cast through ICounter picks one of
        // the two IUnknown branches.
        ClassRegistration reg(clsid, [] { return ComPtr<IUnknown>(static_cast<ICounter *>(new TCounter)); },
                              QStringLiteral("Velmora.Counter"));
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IDispatch::IID, made.PutVoid()), S_OK);
        ASSERT_TRUE(made);
        EXPECT_EQ(gAlive, 1);
        TGUID found;
        EXPECT_EQ(CLSIDFromProgID(QStringLiteral("velmora.counter"), &found), S_OK);
        EXPECT_EQ(found, clsid);
        ComPtr<IClassFactory> cf;
        // The interface is asked of the new instance and not of its factory, and TCounter is no
        // IClassFactory.
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IClassFactory::IID, cf.PutVoid()), E_NOINTERFACE);
        EXPECT_FALSE(cf);
        ComPtr<IUnknown> aggregated;
        EXPECT_EQ(CoCreateInstance(clsid, made.Get(), CLSCTX_ALL, IUnknown::IID, aggregated.PutVoid()), CLASS_E_NOAGGREGATION);
        EXPECT_EQ(CreateComObject<ICounter>(clsid)->Next(), 1);
    }
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IDispatch::IID, made.PutVoid()), REGDB_E_CLASSNOTREG);
    TGUID found;
    EXPECT_EQ(CLSIDFromProgID(QStringLiteral("Velmora.Counter"), &found), CO_E_CLASSSTRING);
    // Braced GUID text is parsed directly, so this works after the class is revoked.
    EXPECT_EQ(CLSIDFromProgID(QStringLiteral("{6A4B1C8E-3333-4C2B-9D3E-0A1B2C3D4E5F}"), &found), S_OK);
    EXPECT_THROW(CreateComObject<ICounter>(clsid), EOleSysError);
    made = nullptr;
    EXPECT_EQ(gAlive, 0);
}

TEST(ClassFactory, ClassObjectsAndNewerRegistrationsWin)
{
    const TGUID clsid = MakeGUID("{6A4B1C8E-5555-4C2B-9D3E-0A1B2C3D4E5F}");
    // Tells which factory ran; declared before the registrations because their lambdas write to
    // it.
    int made = 0;
    ClassRegistration first(clsid, [&] { made = 1; return ComPtr<IUnknown>(static_cast<ICounter *>(new TCounter)); });
    {
        ClassRegistration second(clsid, [&] { made = 2; return ComPtr<IUnknown>(static_cast<ICounter *>(new TCounter)); });
        CreateComObject<IDispatch>(clsid);
        EXPECT_EQ(made, 2);
    }
    // With second gone, the older registration answers again and sets made back to 1.
    CreateComObject<IDispatch>(clsid);
    EXPECT_EQ(made, 1);
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(CoGetClassObject(clsid, IClassFactory::IID, factory.PutVoid()), S_OK);
    ComPtr<ICounter> counter;
    EXPECT_EQ(factory->CreateInstance(nullptr, ICounter::IID, counter.PutVoid()), S_OK);
    EXPECT_EQ(counter->Next(), 1);
    EXPECT_EQ(CoRevokeClassObject(123456), E_INVALIDARG);
    EXPECT_EQ(CoRegisterClassObject(clsid, nullptr, nullptr), E_POINTER);
}

TEST(ClassFactory, AFactoryThatThrowsDoesNotLeakTheException)
{
    const TGUID clsid = MakeGUID("{6A4B1C8E-4444-4C2B-9D3E-0A1B2C3D4E5F}");
    // The exception stops inside CoCreateInstance, which returns a code and leaves the pointer
    // empty.
    ClassRegistration reg(clsid, []() -> ComPtr<IUnknown> { throw EOutOfMemory(QStringLiteral("no")); });
    ComPtr<IUnknown> made;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::IID, made.PutVoid()), DISP_E_EXCEPTION);
    EXPECT_FALSE(made);
}

} // namespace
