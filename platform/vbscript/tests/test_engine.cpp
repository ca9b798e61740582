// The engine as a host drives it: named items by name and by their members,
// For Each over a host collection, the global module's dispatch (procedures,
// variables, ByRef arguments), script objects handed to the host, scripts
// parsed one after another, and interrupting a runaway script.
#include "VbsTestHost.h"
#include "platform/vbscript/VbsOps.h"
#include <atomic>
#include <functional>
#include <thread>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::vbs;
using namespace vel::vbs::testing;

namespace {

// A host object with a Count property, an Item(i) method, a Total property that can be
// written, and _NewEnum over the numbers 1..Count.
class TNumbers final : public DispatchObject<IDispatch> {
public:
    int Count = 3;
    Variant Total;

    class TEnum final : public ComObject<IEnumVARIANT> {
    public:
        TEnum(int n) : FCount(n) {}
        HRESULT Next(uint32_t count, Variant *items, uint32_t *fetched) override
        {
            uint32_t got = 0;
            while (got < count && FPos < FCount)
                items[got++] = Variant(++FPos * 10);
            if (fetched) *fetched = got;
            return got == count ? S_OK : S_FALSE;
        }
        HRESULT Skip(uint32_t) override { return E_NOTIMPL; }
        HRESULT Reset() override { FPos = 0; return S_OK; }
        HRESULT Clone(IEnumVARIANT **) override { return E_NOTIMPL; }
    private:
        int FCount, FPos = 0;
    };

    HRESULT GetIDsOfNames(const TGUID &, const QString *names, uint32_t, LCID, DISPID *ids) override
    {
        static const char *members[] = {"Count", "Item", "Total"};
        for (int i = 0; i < 3; ++i)
            if (names[0].compare(QLatin1String(members[i]), Qt::CaseInsensitive) == 0) {
                ids[0] = i + 1;
                return S_OK;
            }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, const TGUID &, LCID, uint16_t flags, DISPPARAMS *p, Variant *result, EXCEPINFO *info,
                   uint32_t *) override
    {
        switch (id) {
        case 1: if (result) *result = Variant(Count); return S_OK;
        case 2:
            if (!p || p->cArgs != 1) return DISP_E_BADPARAMCOUNT;
            if (p->rgvarg[0].AsInteger() > Count) {
                info->Clear();
                info->scode = int32_t(0x800A0009);
                info->bstrDescription = QStringLiteral("Subscript out of range");
                return DISP_E_EXCEPTION;
            }
            if (result) *result = Variant(p->rgvarg[0].AsInteger() * 10);
            return S_OK;
        case 3:
            if (flags & DISPATCH_PROPERTYPUT) { Total = p->rgvarg[0]; return S_OK; }
            if (result) *result = Total;
            return S_OK;
        case DISPID_NEWENUM:
            if (result) *result = Variant(static_cast<IUnknown *>(new TEnum(Count)));
            return S_OK;
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }
};

} // namespace

TEST(VbsEngine, NamedItemsByNameAndByTheirMembers)
{
    TEngine e;
    ComPtr<TNumbers> nums(new TNumbers);
    e.AddItem(QStringLiteral("Numbers"), nums.Get(), SCRIPTITEM_ISVISIBLE | SCRIPTITEM_GLOBALMEMBERS);
    ASSERT_EQ(e.Run(QStringLiteral("s = 0\nFor Each n In Numbers : s = s + n : Next\n"
                                   "Total = s + Count\n"
                                   "On Error Resume Next\nx = Numbers.Item(9)\nerrNo = Err.Number")),
              S_OK);
    EXPECT_TRUE(e.Site->Errors.empty());
    EXPECT_EQ(nums->Total.AsInteger(), 63);
    EXPECT_EQ(e.Eval(QStringLiteral("Numbers.Item(2)")).AsInteger(), 20);
    EXPECT_EQ(e.Eval(QStringLiteral("errNo")).AsInteger(), 9);
    EXPECT_GT(e.Site->Enters, 0);
}

TEST(VbsEngine, TheGlobalModuleServesItsProceduresAndVariablesToTheHost)
{
    TEngine e;
    ASSERT_EQ(e.Run(QStringLiteral("Dim Greeting\nGreeting = \"hi\"\n"
                                   "Function Add(a, b) : Add = a + b : End Function\n"
                                   "Sub Bump(ByRef n) : n = n + 1 : End Sub\n"
                                   "Class Pt\n Public X\n Function Twice() : Twice = X * 2 : End Function\nEnd Class\n"
                                   "Function MakePt() : Set MakePt = New Pt : MakePt.X = 4 : End Function")),
              S_OK);
    ComPtr<IDispatch> module;
    ASSERT_EQ(e.Script->GetScriptDispatch(QString(), module.Put()), S_OK);
    EXPECT_EQ(DispatchInvoke(module.Get(), QStringLiteral("Add"), DISPATCH_METHOD, std::vector<Variant>{Variant(2), Variant(3)}).AsInteger(), 5);
    EXPECT_EQ(DispatchInvoke(module.Get(), QStringLiteral("Greeting"), DISPATCH_PROPERTYGET).AsString(), QStringLiteral("hi"));
    Variant v(41);
    Variant ref = Variant::MakeRef(&v);
    DispatchInvoke(module.Get(), QStringLiteral("Bump"), DISPATCH_METHOD, std::vector<Variant>{ref});
    EXPECT_EQ(v.AsInteger(), 42);
    const Variant pt = DispatchInvoke(module.Get(), QStringLiteral("MakePt"), DISPATCH_METHOD);
    ASSERT_TRUE(pt.AsDispatch());
    EXPECT_EQ(DispatchInvoke(pt.AsDispatch().Get(), QStringLiteral("Twice"), DISPATCH_METHOD).AsInteger(), 8);
    EXPECT_EQ(DispatchGetID(module.Get(), QStringLiteral("Nowhere")), DISPID_UNKNOWN);
    // a failing call from the host is reported to the site once and comes back as an exception
    EXPECT_THROW(DispatchInvoke(module.Get(), QStringLiteral("Add"), DISPATCH_METHOD, std::vector<Variant>{Variant(QStringLiteral("x")), Variant(1)}),
                 EOleException);
    ASSERT_EQ(e.Site->Errors.size(), 1u);
    EXPECT_EQ(e.Site->Errors[0].Number, 13);
}

TEST(VbsEngine, LaterScriptsSeeEarlierOnesAndAFailedOneLeavesNothingBehind)
{
    TEngine e;
    ASSERT_EQ(e.Run(QStringLiteral("Function One() : One = 1 : End Function")), S_OK);
    EXPECT_NE(e.Run(QStringLiteral("Function Two() : Two = 2 : End Function\nx = (")), S_OK);
    ASSERT_EQ(e.Run(QStringLiteral("y = One() + 10")), S_OK);
    EXPECT_EQ(e.Eval(QStringLiteral("y")).AsInteger(), 11);
    HRESULT hr = S_OK;
    e.Site->Errors.clear();
    e.Eval(QStringLiteral("Two()"), &hr);
    EXPECT_TRUE(Failed(hr));
    ASSERT_EQ(e.Site->Errors.size(), 1u);
    EXPECT_EQ(e.Site->Errors[0].Number, 13);
}

// The module remembers the ids it gave the host by the spelling asked; a later script
// that changes what a name means, or a failed one, must not leave an old answer.
TEST(VbsEngine, TheModulesIdsForTheHostFollowLaterScripts)
{
    TEngine e;
    ASSERT_EQ(e.Run(QStringLiteral("Dim Total\nTotal = 5")), S_OK);
    ComPtr<IDispatch> module;
    ASSERT_EQ(e.Script->GetScriptDispatch(QString(), module.Put()), S_OK);
    EXPECT_EQ(DispatchInvoke(module.Get(), QStringLiteral("Total"), DISPATCH_PROPERTYGET).AsInteger(), 5);
    EXPECT_EQ(DispatchGetID(module.Get(), QStringLiteral("Later")), DISPID_UNKNOWN);
    EXPECT_NE(e.Run(QStringLiteral("Function Later() : Later = 1 : End Function\nx = (")), S_OK);
    EXPECT_EQ(DispatchGetID(module.Get(), QStringLiteral("Later")), DISPID_UNKNOWN);
    ASSERT_EQ(e.Run(QStringLiteral("Function Total() : Total = 7 : End Function\n"
                                   "Function Later() : Later = 2 : End Function")), S_OK);
    EXPECT_EQ(DispatchInvoke(module.Get(), QStringLiteral("Total"), DISPATCH_METHOD).AsInteger(), 7);
    EXPECT_EQ(DispatchInvoke(module.Get(), QStringLiteral("LATER"), DISPATCH_METHOD).AsInteger(), 2);
    EXPECT_EQ(DispatchInvoke(module.Get(), QStringLiteral("later"), DISPATCH_METHOD).AsInteger(), 2);
}

TEST(VbsEngine, InterruptStopsARunawayScriptAndCloseEndsTheEngine)
{
    TEngine e;
    std::atomic<bool> stop{false};
    std::thread t([&] {
        while (!stop) {
            SCRIPTTHREADSTATE st = 0;
            e.Script->GetScriptThreadState(SCRIPTTHREADID_BASE, &st);
            if (st == SCRIPTTHREADSTATE_RUNNING) {
                e.Script->InterruptScriptThread(SCRIPTTHREADID_BASE, nullptr, 0);
                break;
            }
            std::this_thread::yield();
        }
    });
    const HRESULT hr = e.Run(QStringLiteral("Do\nLoop"));
    stop = true;
    t.join();
    EXPECT_TRUE(Failed(hr));
    EXPECT_TRUE(e.Site->Errors.empty());  // a stop is not an error of the script
    EXPECT_EQ(e.Run(QStringLiteral("z = 5")), S_OK);
    EXPECT_EQ(e.Script->Close(), S_OK);
    SCRIPTSTATE state = 0;
    e.Script->GetScriptState(&state);
    EXPECT_EQ(state, SCRIPTSTATE_CLOSED);
    EXPECT_EQ(e.Parse->ParseScriptText(QStringLiteral("q = 1"), {}, nullptr, {}, 0, 0, 0, nullptr, nullptr), E_UNEXPECTED);
}

namespace {

// A host object whose Drop runs a given action and whose Done counts the calls after it.
class THostActions final : public DispatchObject<IDispatch> {
public:
    std::function<void()> OnDrop;
    int Done = 0;
    HRESULT GetIDsOfNames(const TGUID &, const QString *names, uint32_t, LCID, DISPID *ids) override
    {
        ids[0] = names[0].compare(QLatin1String("Drop"), Qt::CaseInsensitive) == 0   ? 1
                 : names[0].compare(QLatin1String("Done"), Qt::CaseInsensitive) == 0 ? 2
                                                                                     : DISPID_UNKNOWN;
        return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    HRESULT Invoke(DISPID id, const TGUID &, LCID, uint16_t, DISPPARAMS *, Variant *, EXCEPINFO *, uint32_t *) override
    {
        if (id == 1 && OnDrop)
            OnDrop();
        else if (id == 2)
            ++Done;
        return S_OK;
    }
};

} // namespace

// A script whose host lets the engine go while a procedure of it runs (a handler that
// frees its own script component): the run ends normally, then the engine goes.
TEST(VbsEngine, AnEngineLetGoDuringItsOwnRunGoesWhenTheRunEnds)
{
    ComPtr<TTestSite> site(new TTestSite);
    ComPtr<THostActions> host(new THostActions);
    ComPtr<IActiveScript> script = CreateVBScriptEngine();
    ComPtr<IActiveScriptParse> parse = script.As<IActiveScriptParse>();
    ASSERT_EQ(script->SetScriptSite(site.Get()), S_OK);
    parse->InitNew();
    site->Items.insert(QStringLiteral("Host"), ComPtr<IUnknown>(static_cast<IUnknown *>(host.Get())));
    script->AddNamedItem(QStringLiteral("Host"), SCRIPTITEM_ISVISIBLE);
    ASSERT_EQ(parse->ParseScriptText(
                  QStringLiteral("Function Work(n)\n Host.Drop\n Dim i\n For i = 1 To n : Host.Done : Next\n"
                                 " Work = n * 2\nEnd Function"),
                  {}, nullptr, {}, 0, 0, 0, nullptr, nullptr),
              S_OK);
    ASSERT_EQ(script->SetScriptState(SCRIPTSTATE_CONNECTED), S_OK);
    ComPtr<IDispatch> module;
    ASSERT_EQ(script->GetScriptDispatch(QString(), module.Put()), S_OK);
    const uint32_t siteRefsAlone = site->RefCount() - 1; // the engine holds the site once
    // the last holds: ours and the module's, which is in its own call (the test's copy of the
    // pointer is not used again)
    IDispatch *calling = module.Get();
    host->OnDrop = [&] {
        parse.Reset();
        script.Reset();
        module.Reset();
    };
    EXPECT_EQ(
        DispatchInvoke(calling, QStringLiteral("Work"), DISPATCH_METHOD, std::vector<Variant>{Variant(3)}).AsInteger(),
        6);
    EXPECT_EQ(host->Done, 3);
    EXPECT_TRUE(site->Errors.empty());
    EXPECT_EQ(site->RefCount(), siteRefsAlone); // the engine is gone, and with it its hold on the site
}
