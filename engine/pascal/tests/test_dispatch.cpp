// The compiled module as a dispatch object: ids of identifiers, named items
// and named constants, the get and put forms of Invoke, argument counts, ids
// out of range, the name cache, failures returned as codes and the deferred
// end of a referenced runner.
#include "PascalFixture.h"
#include "platform/vcl/Component.h"

namespace vel::test {

namespace {

// A runner without scripter over Text.
struct TLoneRunner {
    // With an empty Text nothing is parsed and the runner stays uncompiled. Tests use this to
    // prepare the runner before their own ParseScript, or to call it without a module.
    explicit TLoneRunner(const QString &Text)
    {
        R = new TDelphiRunner(nullptr, QString());
        if (!Text.isEmpty())
            R->ParseScript(Text);
    }
    ~TLoneRunner() { R->FreeRunner(); }
    DISPID Id(const QString &Name)
    {
        // The result code is dropped, so a failed lookup shows only in the id, which GetIDsOfNames
        // sets to DISPID_UNKNOWN for a name it does not know.
        DISPID id = 0;
        R->GetIDsOfNames(IID_NULL, &Name, 1, 0, &id);
        return id;
    }
    // Invoke with Args in call order.
    HRESULT Do(DISPID Id, uint16_t Flags, QList<Variant> Args = {}, Variant *Result = nullptr)
    {
        // IDispatch expects arguments last first. Args is a copy, so the caller's list keeps its
        // order: a put written as {1, 20} goes out as {20, 1}, with the new value in front and the
        // index behind it.
        std::reverse(Args.begin(), Args.end());
        // A property put must carry one named argument, DISPID_PROPERTYPUT, which marks the first
        // element of the array as the value to store. Other calls pass no named arguments.
        DISPID put = DISPID_PROPERTYPUT;
        const bool isPut = Flags & DISPATCH_PROPERTYPUT;
        DISPPARAMS p{Args.data(), isPut ? &put : nullptr, uint32_t(Args.size()), isPut ? 1u : 0u};
        // Clearing first keeps the text of an earlier failure from satisfying a check made after
        // this call.
        Info.Clear();
        return R->Invoke(Id, IID_NULL, 0, Flags, &p, Result, &Info, nullptr);
    }
    // The code from Invoke is dropped here, so a failed get shows only as an unexpected value; use
    // Do where the code matters. The name is looked up again on each call, so a recompiled module
    // is read through its new ids.
    Variant Get(const QString &Name, QList<Variant> Args = {})
    {
        Variant r;
        Do(Id(Name), DISPATCH_PROPERTYGET, std::move(Args), &r);
        return r;
    }
    TDelphiRunner *R;
    EXCEPINFO Info;
};

const QString Module = QStringLiteral(
    "const K = 5;\n"
    "var s, arr, hits;\n"
    "function Add(a; b: Integer = 10); begin result := a + b; end;\n"
    "procedure Hit; begin hits := hits + 1; end;\n"
    "function Boom(x); begin result := x div 0; end;\n"
    "begin s := 'abc'; arr := [1, 2, 3]; end.");

} // namespace

TEST(PascalDispatch, IdsFollowTheRangesOfTheirKinds)
{
    TLoneRunner m(Module);
    ComPtr<THostObject> item(new THostObject);
    m.R->AddItem(QStringLiteral("Item"), false, item.Get());
    // The main block is identifier 0 under the empty name.
    EXPECT_EQ(m.Id(QString()), 1);
    // The main block takes id 1, so declared names start above it. The capital S finds the
    // variable s, because lookup ignores case.
    const DISPID s = m.Id(QStringLiteral("S"));
    EXPECT_GT(s, 1);
    EXPECT_LE(s, LastIdentDispID);
    // A parameter is found under its routine's name. Add, a and b are numbered one after the
    // other, which puts b two above Add.
    EXPECT_EQ(m.Id(QStringLiteral("add.b")), m.Id(QStringLiteral("ADD")) + 2);  // declaration order
    EXPECT_GE(m.Id(QStringLiteral("k")), FirstConstDispID);
    // Items use the negative side: index 0 gives -(0 + 1) = -1, index 1 gives -2.
    EXPECT_EQ(m.Id(QStringLiteral("item")), -(m.R->IndexOfItem(QStringLiteral("Item")) + 1));

    QString names[] = {QStringLiteral("Nope"), QStringLiteral("arg")};
    // The 7s are filler that no check accepts, so the test proves that both slots are written even
    // though the call fails.
    DISPID ids[] = {7, 7};
    EXPECT_EQ(m.R->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);  // named arguments are not supported

    Variant v;
    EXPECT_EQ(m.Do(m.Id(QStringLiteral("K")), DISPATCH_PROPERTYGET, {}, &v), S_OK);
    EXPECT_EQ(v, Variant(5));
    EXPECT_EQ(m.Do(m.Id(QStringLiteral("Item")), DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &v), S_OK);
    EXPECT_EQ(v.VDispatch(), static_cast<IDispatch *>(item.Get()));
}

TEST(PascalDispatch, AMethodWrittenWithItsFormClassIsFoundByItsShortName)
{
    TComponent form(nullptr);
    form.SetName(QStringLiteral("Form1"));
    TLoneRunner m{QString()};
    // The default object has to be in place when the source is parsed, which is why the runner was
    // created with empty text. The object's C++ class is plain TComponent; only its name resembles
    // the TForm1 of the script.
    m.R->SetDefaultObject(&form);
    m.R->ParseScript(QStringLiteral("var clicks;\nprocedure TForm1.Button1Click(Sender); begin clicks := clicks + 1; end;"));
    const DISPID id = m.Id(QStringLiteral("Button1Click"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(m.Do(id, DISPATCH_METHOD, {Variant()}), S_OK);
    EXPECT_EQ(m.Get(QStringLiteral("clicks")), Variant(1));
}

TEST(PascalDispatch, GetAndPutForms)
{
    TLoneRunner m(Module);
    // The main block fills s and arr; without this run the reads below would find them unset.
    ASSERT_EQ(m.Do(m.Id(QString()), DISPATCH_METHOD), S_OK);
    // A variable read with an index: a character of a text, an element of an array.
    EXPECT_EQ(m.Get(QStringLiteral("s"), {Variant(2)}), Variant(QStringLiteral("b")));
    // Characters count from 1, so 0 and 4 both lie outside 'abc'. They give an empty text, not an
    // error. Array elements count from 0, so index 2 of [1, 2, 3] is 3.
    EXPECT_EQ(m.Get(QStringLiteral("s"), {Variant(0)}), Variant(QString()));
    EXPECT_EQ(m.Get(QStringLiteral("s"), {Variant(4)}), Variant(QString()));
    EXPECT_EQ(m.Get(QStringLiteral("arr"), {Variant(2)}), Variant(3));
    // A put with an index sets the element; without one the whole value.
    EXPECT_EQ(m.Do(m.Id(QStringLiteral("arr")), DISPATCH_PROPERTYPUT, {Variant(1), Variant(20)}), S_OK);
    EXPECT_EQ(m.Get(QStringLiteral("arr"), {Variant(1)}), Variant(20));
    EXPECT_EQ(m.Do(m.Id(QStringLiteral("s")), DISPATCH_PROPERTYPUT, {Variant(QStringLiteral("new"))}), S_OK);
    EXPECT_EQ(m.Get(QStringLiteral("s")), Variant(QStringLiteral("new")));
    // A property get of a function runs it.
    EXPECT_EQ(m.Get(QStringLiteral("Add"), {Variant(1), Variant(2)}), Variant(3));
    // A method flag alone on a variable is no member.
    EXPECT_EQ(m.Do(m.Id(QStringLiteral("s")), DISPATCH_METHOD), DISP_E_MEMBERNOTFOUND);
}

TEST(PascalDispatch, ArgumentCountsAgainstParametersAndDefaults)
{
    TLoneRunner m(Module);
    const DISPID add = m.Id(QStringLiteral("Add"));
    Variant r;
    // The missing b takes its default: 1 + 10 = 11.
    EXPECT_EQ(m.Do(add, DISPATCH_METHOD, {Variant(1)}, &r), S_OK);
    EXPECT_EQ(r, Variant(11));
    EXPECT_EQ(m.Do(add, DISPATCH_METHOD, {Variant(1), Variant(2)}, &r), S_OK);
    EXPECT_EQ(r, Variant(3));
    // No arguments is too few, since a has no default, and three is more than the two parameters.
    // Both must be refused before the body runs.
    for (const QList<Variant> &args : {QList<Variant>{}, QList<Variant>{Variant(1), Variant(2), Variant(3)}}) {
        EXPECT_EQ(m.Do(add, DISPATCH_METHOD, args, &r), DISP_E_BADPARAMCOUNT);
        EXPECT_EQ(m.Info.bstrDescription, QStringLiteral("Bad parameters count"));
    }
}

TEST(PascalDispatch, IdsOutOfRangeAreNoMembers)
{
    TLoneRunner m(Module);
    // These ids probe the gaps between and beyond the ranges. The module has far fewer than 500
    // identifiers and a single constant, and no item is added here, so the negative ids match
    // nothing either.
    const DISPID ids[] = {0, LastIdentDispID, 500, FirstConstDispID + 100, -1, LastItemDispID, -70000, 0x7fffffff};
    for (DISPID id : ids) {
        SCOPED_TRACE(id);
        Variant r;
        EXPECT_EQ(m.Do(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &r), DISP_E_MEMBERNOTFOUND);
    }
}

TEST(PascalDispatch, CallsBeforeCompilingFailWithTheirText)
{
    TLoneRunner m{QString()};
    Variant r;
    // Id 1 would be the main block of a compiled module. Without one the answer is an exception
    // code with a text, not DISP_E_MEMBERNOTFOUND.
    EXPECT_EQ(m.Do(1, DISPATCH_METHOD, {}, &r), DISP_E_EXCEPTION);
    EXPECT_EQ(m.Info.bstrDescription, QStringLiteral("Необходимо откомпилировать перед запуском"));
    // Direct calls from the host throw, whereas Invoke turns the same kind of failure into a code.
    EXPECT_THROW(m.R->TraceInto(), Exception);
    EXPECT_THROW(m.R->StepOver(), Exception);
    EXPECT_EQ(m.R->CurrentExecutionLine(), -1);
}

TEST(PascalDispatch, ScriptFailuresComeBackAsCodesWithTheRoutineAsSource)
{
    TLoneRunner m(Module);
    Variant r;
    EXPECT_EQ(m.Do(m.Id(QStringLiteral("Boom")), DISPATCH_METHOD, {Variant(1)}, &r), DISP_E_EXCEPTION);
    EXPECT_EQ(m.Info.bstrSource, QStringLiteral("Boom"));
    EXPECT_FALSE(m.Info.bstrDescription.isEmpty());
    // The module still works afterwards.
    EXPECT_EQ(m.Do(m.Id(QStringLiteral("Hit")), DISPATCH_METHOD), S_OK);
    EXPECT_EQ(m.Get(QStringLiteral("hits")), Variant(1));
}

TEST_F(PascalTest, WithUseExceptionsTheFailureReachesTheHostAsAnException)
{
    S->SetUseExceptions(true);
    SetText(Module);
    EXPECT_THROW(Call(QStringLiteral("Boom"), {Variant(1)}), Exception);
    S->SetUseExceptions(false);
    EXPECT_NO_THROW(Call(QStringLiteral("Boom"), {Variant(1)}));
    // Errors still holds a single entry after two failing calls: the first threw to the host
    // without being recorded, and only the second went through the error handler.
    ASSERT_EQ(Errors.size(), 1);
    // Reported at the line of the failing statement, 1-based.
    EXPECT_EQ(Errors[0].Line, 5);
    EXPECT_TRUE(S->RunFailed());
}

TEST(PascalDispatch, TheNameCacheForgetsARecompiledModule)
{
    TLoneRunner m(QStringLiteral("var a, b;"));
    const DISPID before = m.Id(QStringLiteral("b"));
    EXPECT_EQ(m.Id(QStringLiteral("b")), before);  // from the cache
    // Three names now precede b instead of one, so its id moves. An id kept from the old module
    // would point at a different variable.
    m.R->ParseScript(QStringLiteral("var x, y, z, b;\nbegin b := 7; end."));
    const DISPID after = m.Id(QStringLiteral("b"));
    EXPECT_NE(after, before);
    m.Do(m.Id(QString()), DISPATCH_METHOD);
    EXPECT_EQ(m.Get(QStringLiteral("b")), Variant(7));
}

TEST(PascalDispatch, AReferencedRunnerOutlivesFreeRunner)
{
    auto *r = new TDelphiRunner(nullptr, QString());
    r->ParseScript(QStringLiteral("function F; begin result := 3; end;"));
    IDispatch *d = r->GetScriptDispatch();
    // This reference must be taken before FreeRunner, which would otherwise end the runner. After
    // that call the test goes on through d and leaves r alone.
    d->AddRef();
    r->FreeRunner();
    // Still usable through the reference; the last release frees it.
    const QString name = QStringLiteral("F");
    DISPID id = 0;
    ASSERT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    Variant v;
    DISPPARAMS none{};
    EXPECT_EQ(d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &v, nullptr, nullptr), S_OK);
    EXPECT_EQ(v, Variant(3));
    // Zero shows that the test's reference was the last one, so FreeRunner had already given up
    // its own share.
    EXPECT_EQ(d->Release(), 0u);
}

TEST(PascalDispatch, TheVariableListLeavesOutFunctionResults)
{
    TLoneRunner m(Module);
    TStringList list;
    // The old entry proves that GetVarList replaces the content of the list instead of appending
    // to it.
    list.Add(QStringLiteral("stale"));
    m.R->GetVarList(list);
    // Parameters appear under their routine's name, while the constant K and the routines
    // themselves are absent.
    EXPECT_EQ(list.Text(), QStringLiteral("s\r\narr\r\nhits\r\nAdd.a\r\nAdd.b\r\nBoom.x\r\n"));
}

} // namespace vel::test
