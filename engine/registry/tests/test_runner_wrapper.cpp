// Wrappers bound to a runner (the globals object), module mode, generic
// routines, and temporaries of typed thunks released when a call raises.
#include "TestPackage.h"

namespace vel::regtest {
namespace {

// Checks wrappers from the caller's side: each test registers native routines or builds objects,
// gets an IDispatch for them and calls it by name through Client. The first test binds a Runner to
// a globals wrapper, so names resolve against that runner's class, user variables and module
// class. The second follows a module wrapper as the current instance changes, and the third covers
// generic routines and calls that raise. Routines a test registers are unregistered at its end.
class TFakeRunner : public TComponent {
    VEL_CLASS(TFakeRunner, TComponent)
public:
    using TComponent::TComponent;
};
VEL_PUBLISHED(TFakeRunner) {}

int Twice(int x) { return 2 * x; }

// What a runner gives its globals wrapper: its class, user variables, the module class.
class Runner : public TWrapperRunner {
public:
    TClass RunnerClass() const override { return TFakeRunner::StaticClass(); }
    // The id is the runner's own number, not the DISPID callers see: 3 here comes out as -5 in the
    // test below. The answer -1 means the name is not a user variable.
    int GetUserVarID(const QString &name) override { return name.compare("HostVar", Qt::CaseInsensitive) == 0 ? 3 : -1; }
    Variant GetUserVar(int id) override { return id == 3 ? Value : Variant(); }
    void SetUserVar(int id, const Variant &V) override
    {
        if (id == 3)
            Value = V;
    }
    TClass ModuleClass() const override { return TDog::StaticClass(); }
    Variant Value = Variant(5);
};

TEST(RunnerWrapper, ReservedRoutinesUserVariablesAndModuleClass)
{
    RegisterTestPackage();
    TMethodInfo *twice = RegisterNativeReservedProc<&Twice>(TFakeRunner::StaticClass(), "Twice");
    // Declared before the wrapper and the client because SetRunner gets its bare address; locals
    // are destroyed in reverse order, so the runner outlives both.
    Runner runner;
    ComPtr<IDispatch> globals = ComPtr<IDispatch>(CompWrapperClass());
    Disp2Wrapper(globals.Get())->SetRunner(&runner);
    Client c(globals);
    EXPECT_EQ(c.Get("twice", {Variant(21)}).AsInteger(), 42);
    DISPID id;
    ASSERT_EQ(c.Id("HostVar", id), S_OK);
    EXPECT_EQ(id, -5);
    EXPECT_EQ(c.Get("HostVar").AsInteger(), 5);
    // The write passes through SetUserVar(3, ...), replacing the integer 5 with a string; the
    // variable's type is not fixed.
    c.Put("HostVar", {Variant("new")});
    EXPECT_EQ(runner.Value.AsString(), "new");
    EXPECT_EQ(VarToClass(c.Get("TDog")), TDog::StaticClass());
    // Ordinary names are not the globals object's business; nor are reserved ones elsewhere.
    EXPECT_EQ(c.Id("InSet", id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(Client(NilObjectDispatch()).Id("Twice", id), DISP_E_UNKNOWNNAME);
    UnregisterReservedProc(TFakeRunner::StaticClass(), "Twice", twice);
}

TEST(RunnerWrapper, ModuleWrapperServesTheCurrentInstanceOfItsClass)
{
    RegisterTestPackage();
    TComponent owner(nullptr);
    auto *first = new TDog(&owner);
    auto *second = new TDog(&owner);
    first->FCaption = "first";
    second->FCaption = "second";
    TWrapperList list;
    ComPtr<IDispatch> module = GetModuleDispatch(first, &list);
    EXPECT_EQ(list.Count(), 1);
    // Asking again without a list gives the same module wrapper, while the plain object wrapper of
    // the same instance is a different one.
    EXPECT_EQ(GetModuleDispatch(first).Get(), module.Get());
    EXPECT_NE(GetObjectDispatch(first).Get(), module.Get());
    Client c(module);
    EXPECT_EQ(c.Get("Caption").AsString(), "first");
    SetCurrentModuleObject(second);
    EXPECT_EQ(c.Get("Caption").AsString(), "second");
    // With no current instance the wrapper falls back to the object it was made for. The reset
    // also leaves no pointer to second behind when owner frees it.
    SetCurrentModuleObject(nullptr);
    EXPECT_EQ(c.Get("Caption").AsString(), "first");
}

void Describe(TObject *instance, int argCount, Variant *args, Variant &result)
{
    // args[0] is the last argument the caller wrote, so ("a", "b") on a TDog gives "TDog:2:b". At
    // least one argument is needed, since args[0] is read without looking at argCount.
    result = Variant(QStringLiteral("%1:%2:%3").arg(ClassOf(instance)->ClassName()).arg(argCount).arg(args[0].AsString()));
}

int StrictLength(const char *text, int limit)
{
    const int n = int(strlen(text));
    // A length equal to the limit passes; "abcdef" with limit 2 raises because 6 > 2.
    if (n > limit)
        throw ERangeError(QStringLiteral("too long"));
    return n;
}

TEST(RunnerWrapper, GenericMethodsAndRaisingThunks)
{
    RegisterTestPackage();
    TMethodInfo *describe = RegisterScriptMethod(TAnimal::StaticClass(), "Describe", &Describe);
    TMethodInfo *strict = RegisterNativeProc<&StrictLength>("StrictLength");
    TComponent owner(nullptr);
    auto *dog = new TDog(&owner);
    Client c(GetObjectDispatch(dog));
    // Any number of arguments, last first.
    EXPECT_EQ(c.Get("Describe", {Variant("a"), Variant("b")}).AsString(), "TDog:2:b");
    Client g(NilObjectDispatch());
    EXPECT_EQ(g.Get("StrictLength", {Variant("abc"), Variant(5)}).AsInteger(), 3);
    // The 8-bit copy of the first argument is released when the routine or a conversion raises.
    Variant r;
    EXPECT_EQ(g.Call("StrictLength", DISPATCH_METHOD, {Variant("abcdef"), Variant(2)}, &r), DISP_E_EXCEPTION);
    EXPECT_EQ(g.Excep.bstrSource, "ERangeError");
    // This failure comes from converting "many" to an int, so StrictLength itself is not entered.
    EXPECT_EQ(g.Call("StrictLength", DISPATCH_METHOD, {Variant("abc"), Variant("many")}, &r), DISP_E_EXCEPTION);
    UnregisterProc(TAnimal::StaticClass(), "Describe", describe);
    UnregisterProcedure("StrictLength", strict);
}

} // namespace
} // namespace vel::regtest
