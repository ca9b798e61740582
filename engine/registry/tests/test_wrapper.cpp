// The wrapper reached by name from a script-side caller: the test package's
// methods, properties, event, variables and constants, the error codes, and
// what is left after unregistration.
#include "TestPackage.h"
#include "engine/registry/RecordWrapper.h"
#include "engine/registry/VarConv.h"
#include "platform/rtl/StringList.h"
#include <thread>

namespace vel::regtest {
namespace {

// Exercises the registry as a script would, by name or DISPID through a Client, and checks both
// the returned values and the effect on the native objects. The package is registered once for the
// suite, while each test gets a fresh owner with one TAnimal and one TDog. Wrappers come from
// GetObjectDispatch for an object and from NilObjectDispatch for global names. The registry is
// shared by the tests, so names added inside a test are taken out again before it ends.
class WrapperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterTestPackage(); }
    void SetUp() override
    {
        Owner = std::make_unique<TComponent>(nullptr);
        Animal = new TAnimal(Owner.get());
        Animal->SetName("Rex");
        Dog = new TDog(Owner.get());
        Dog->SetName("Spot");
    }
    // Owns both animals, so the two raw pointers below are valid until it is destroyed or a test
    // frees the object itself.
    std::unique_ptr<TComponent> Owner;
    TAnimal *Animal = nullptr;
    TDog *Dog = nullptr;
};

TEST_F(WrapperTest, MethodsReachTheObjectAndItsOverrides)
{
    Client a(GetObjectDispatch(Animal));
    Client d(GetObjectDispatch(Dog));
    EXPECT_EQ(a.Get("Add", {Variant(2), Variant(3)}).AsInteger(), 5);
    EXPECT_EQ(a.Get("speak").AsString(), "...");
    EXPECT_EQ(d.Get("Speak").AsString(), "Woof");
    // The slot table: the registered virtual method reaches each class's own code.
    EXPECT_EQ(a.Get("Voice").AsString(), "generic");
    EXPECT_EQ(d.Get("Voice").AsString(), "bark");
}

TEST_F(WrapperTest, VarParameterWritesBackOnlyThroughAReference)
{
    Client a(GetObjectDispatch(Animal));
    Variant amount(21);
    // Grow doubles its var parameter. With a reference, 21 becomes 42 in the caller's variable;
    // the plain value 5 passed below is left alone, yet the call still succeeds.
    ASSERT_EQ(a.Call("Grow", DISPATCH_METHOD, {Variant::MakeRef(&amount)}), S_OK);
    EXPECT_EQ(amount.AsInteger(), 42);
    Variant byValue(5);
    ASSERT_EQ(a.Call("Grow", DISPATCH_METHOD, {byValue}), S_OK);
    EXPECT_EQ(byValue.AsInteger(), 5);
}

TEST_F(WrapperTest, PublishedPropertiesReadAndWrite)
{
    Client a(GetObjectDispatch(Animal));
    a.Put("Caption", {Variant("Бобик")});
    EXPECT_EQ(Animal->FCaption, "Бобик");
    EXPECT_EQ(a.Get("caption").AsString(), "Бобик");
    a.Put("Legs", {Variant(3)});
    EXPECT_EQ(a.Get("Legs").AsInteger(), 3);
    // Booleans: true reads as the integer -1; writing True stores true.
    a.Put("Tame", {Variant(true)});
    EXPECT_TRUE(Animal->FTame);
    const Variant tame = a.Get("Tame");
    EXPECT_EQ(tame.VarType(), varInteger);
    EXPECT_EQ(tame.AsInteger(), -1);
    // The event property is known to scripts but has no value of its own.
    EXPECT_TRUE(a.Get("OnFeed").IsEmpty());
    TEventInfo *event = FindEventInfo(TNotifyEvent::Info().TypeInfo);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->MethodInfo->ParamCount, 1);
}

TEST_F(WrapperTest, IndexedDefaultAndRegisteredProperties)
{
    Client a(GetObjectDispatch(Animal));
    // On a write the indexes come first and the new value last, so this stores "two" at index 2.
    a.Put("Items", {Variant(2), Variant("two")});
    EXPECT_EQ(Animal->Item(2), "two");
    EXPECT_EQ(a.Get("Items", {Variant(2)}).AsString(), "two");
    // The object itself indexed: its default property.
    Variant r;
    ASSERT_EQ(a.CallId(DISPID_VALUE, DISPATCH_PROPERTYGET, {Variant(2)}, &r), S_OK);
    EXPECT_EQ(r.AsString(), "two");
    // The same order holds for the default property: index 0, then the value.
    ASSERT_EQ(a.CallId(DISPID_VALUE, DISPATCH_PROPERTYPUT, {Variant(0), Variant("zero")}), S_OK);
    EXPECT_EQ(Animal->Item(0), "zero");
    // Missing index of an indexed property.
    EXPECT_EQ(a.Call("Items", DISPATCH_PROPERTYGET, {}, &r), DISP_E_BADPARAMCOUNT);
    a.Put("Weight", {Variant(7.25)});
    EXPECT_DOUBLE_EQ(Animal->Weight(), 7.25);
    EXPECT_DOUBLE_EQ(a.Get("Weight").AsDouble(), 7.25);
}

int gCounter = 10;

TEST_F(WrapperTest, VariablesAndConstantsThroughTheNilObject)
{
    // Registered by address: the script reads and writes gCounter in place, which is why the Put
    // below shows up in the C++ variable.
    TVarInfo *var = RegisterNativeVar("WrapCounter", &gCounter);
    TRegisteredConstInfo *answer = RegisterConst("WrapAnswer", Variant(42));
    Client g(NilObjectDispatch());
    EXPECT_EQ(g.Get("WrapCounter").AsInteger(), 10);
    g.Put("WrapCounter", {Variant(11)});
    EXPECT_EQ(gCounter, 11);
    EXPECT_EQ(g.Get("WrapAnswer").AsInteger(), 42);
    Variant r;
    // A constant takes no arguments, so one too many is a count error; writing to it is answered
    // as if no such member existed.
    EXPECT_EQ(g.Call("WrapAnswer", DISPATCH_PROPERTYGET, {Variant(1)}, &r), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(g.Call("WrapAnswer", DISPATCH_PROPERTYPUT, {Variant(1)}), DISP_E_MEMBERNOTFOUND);
    // Global routines and classes are reached without an object; members of a class are not.
    EXPECT_EQ(g.Get("InSet", {Variant(3), Variant(8)}).AsBoolean(), true);
    // Each argument sets the bit of its number: 0 and 2 give 1 + 4 = 5.
    EXPECT_EQ(g.Get("MkSet", {Variant(0), Variant(2)}).AsInteger(), 5);
    DISPID id;
    EXPECT_EQ(g.Id("TAnimal", id), S_OK);
    EXPECT_EQ(g.Id("Caption", id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(g.Id("Add", id), DISP_E_UNKNOWNNAME);
    UnregisterVar("WrapCounter", var);
    UnregisterConst("WrapAnswer", answer);
    EXPECT_EQ(g.Id("WrapCounter", id), DISP_E_UNKNOWNNAME);
}

TEST_F(WrapperTest, EngineGlobals)
{
    Client g(NilObjectDispatch());
    // Chr reads the byte in the Windows Cyrillic code page, where 0xC0 is the Cyrillic capital A;
    // in Latin-1 it would be an accented letter.
    EXPECT_EQ(g.Get("Chr", {Variant(0xC0)}).AsString(), "А");
    const Variant module = g.Get("LoadLibrary", {Variant(VEL_REGISTRY_TESTLIB)});
    EXPECT_NE(module.AsInt64(), 0);
    EXPECT_TRUE(g.Get("FreeLibrary", {module}).AsBoolean());
    // A library that cannot be loaded gives handle 0 as an ordinary result, not a raised error.
    EXPECT_EQ(g.Get("LoadLibrary", {Variant("/no/such/library.so")}).AsInt64(), 0);
}

TEST_F(WrapperTest, ErrorCodes)
{
    Client a(GetObjectDispatch(Animal));
    Variant r;
    EXPECT_EQ(a.Call("Add", DISPATCH_METHOD, {Variant(1)}, &r), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(a.Call("NoSuchThing", DISPATCH_METHOD, {}, &r), DISP_E_UNKNOWNNAME);
    // An id that matches nothing and a name that matches nothing have different codes: member not
    // found here, unknown name above.
    EXPECT_EQ(a.CallId(DISPID_UNKNOWN, DISPATCH_METHOD, {}, &r), DISP_E_MEMBERNOTFOUND);
    // Method, get, put and putref are the bits 1, 2, 4 and 8, so 16 asks for none of them, even
    // though the name and the argument count are right.
    EXPECT_EQ(a.Call("Add", 16, {Variant(1), Variant(2)}, &r), DISP_E_MEMBERNOTFOUND);  // no such flags
    // A native exception becomes DISP_E_EXCEPTION with its class and message.
    EXPECT_EQ(a.Call("Fail", DISPATCH_METHOD, {Variant("no food")}, &r), DISP_E_EXCEPTION);
    EXPECT_EQ(a.Excep.wCode, 9999);
    EXPECT_EQ(a.Excep.bstrSource, "EInvalidOperation");
    EXPECT_EQ(a.Excep.bstrDescription, "no food");
    // A conversion that fails is reported the same way.
    EXPECT_EQ(a.Call("Add", DISPATCH_METHOD, {Variant("x"), Variant(2)}, &r), DISP_E_EXCEPTION);
}

TEST_F(WrapperTest, UnregisteredNamesAnswerNothing)
{
    const TClass animal = TAnimal::StaticClass();
    // The same native method as Add under a second name, so removing it leaves the package's own
    // registration in place.
    TMethodInfo *temp = RegisterNativeMethod<&TAnimal::Add>(animal, "TempAdd");
    ASSERT_NE(temp, nullptr);
    Client a(GetObjectDispatch(Animal));
    DISPID id;
    ASSERT_EQ(a.Id("TempAdd", id), S_OK);
    UnregisterProc(animal, "TempAdd", temp);
    Variant r;
    // A caller may still hold the id from before the removal; it must answer an error and not
    // reach the method info that was unregistered.
    EXPECT_EQ(a.CallId(id, DISPATCH_METHOD, {Variant(1), Variant(2)}, &r), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(a.Id("TempAdd", id), DISP_E_UNKNOWNNAME);
}

TEST_F(WrapperTest, NameCacheFollowsCaseAndRegistrations)
{
    const TClass animal = TAnimal::StaticClass();
    Client a(GetObjectDispatch(Animal));
    DISPID lower, upper;
    ASSERT_EQ(a.Id("add", lower), S_OK);
    ASSERT_EQ(a.Id("ADD", upper), S_OK);
    EXPECT_EQ(lower, upper);
    TMethodInfo *first = RegisterNativeMethod<&TAnimal::Add>(animal, "Plus");
    DISPID before;
    // Looking the name up before removing it gives the name cache a chance to hold an entry that
    // the next two steps make stale.
    ASSERT_EQ(a.Id("Plus", before), S_OK);
    UnregisterProc(animal, "Plus", first);
    TMethodInfo *second = RegisterNativeMethod<&TAnimal::Add>(animal, "Plus");
    DISPID after;
    ASSERT_EQ(a.Id("Plus", after), S_OK);
    // Registering the name again gives a new id, so an id kept from the first registration cannot
    // silently call the second one.
    EXPECT_NE(before, after);
    EXPECT_EQ(a.Get("Plus", {Variant(4), Variant(5)}).AsInteger(), 9);
    UnregisterProc(animal, "Plus", second);
}

TEST_F(WrapperTest, OwnedComponentShadowsProperty)
{
    // Owned by Animal and named like its published property; the lookup must prefer the component,
    // so the result is the child and not the caption text.
    auto *child = new TAnimal(Animal);
    child->SetName("Caption");
    Client a(GetObjectDispatch(Animal));
    Variant r = a.Get("Caption");
    EXPECT_EQ(VarToObject(r), child);
}

TEST_F(WrapperTest, OneWrapperPerObjectUntilTheObjectGoes)
{
    ComPtr<IDispatch> first = GetObjectDispatch(Animal);
    EXPECT_EQ(GetObjectDispatch(Animal).Get(), first.Get());
    EXPECT_EQ(Disp2Object(first.Get()), Animal);
    const int32_t handle = ObjectToHandle(Animal);
    EXPECT_EQ(HandleToObject(handle), Animal);
    // Frees the object while first still holds its wrapper, which is the situation a script is in
    // when it keeps a variable too long.
    Animal->Free();
    // The script's reference stays valid; the object and its handle are gone.
    EXPECT_EQ(Disp2Object(first.Get()), nullptr);
    EXPECT_EQ(HandleToObject(handle), nullptr);
    Client a(first);
    Variant r;
    DISPID id;
    EXPECT_EQ(a.Id("Caption", id), DISP_E_UNKNOWNNAME);
    // The emptied wrapper has lost the object's members but still resolves global routines.
    EXPECT_EQ(a.Get("InSet", {Variant(1), Variant(2)}).AsBoolean(), true);
}

TEST_F(WrapperTest, WrapperOfAPlainPersistentLetsGoWhenItIsFreed)
{
    // Not a component: no destroyed signal, only the persistent object's own notice.
    auto *lines = new TStringList;
    ComPtr<IDispatch> d = GetObjectDispatch(lines);
    ASSERT_EQ(Disp2Object(d.Get()), lines);
    delete lines;
    EXPECT_EQ(Disp2Object(d.Get()), nullptr);
    // A new object at the same address gets a wrapper of its own, not the stale one.
    auto *again = new TStringList;
    // The old wrapper is still held by d at this point. If the allocator reuses the address, a
    // lookup that kept the dead object's entry would hand that wrapper back.
    ComPtr<IDispatch> d2 = GetObjectDispatch(again);
    EXPECT_EQ(Disp2Object(d2.Get()), again);
    delete again;
}

TEST_F(WrapperTest, ThreadsShareOneWrapperPerObject)
{
    // Addresses for comparison, holding no reference. Each thread writes its own slot and the
    // slots are read after the joins, so no lock is needed.
    std::vector<IDispatch *> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                ComPtr<IDispatch> d = GetObjectDispatch(Dog);
                ComPtr<IDispatch> other = GetObjectDispatch(Animal);
                seen[size_t(t)] = d.Get();
            }
        });
    for (std::thread &t : threads)
        t.join();
    for (IDispatch *d : seen)
        EXPECT_EQ(d, GetObjectDispatch(Dog).Get());
    // One wrapper called by name from several threads at once.
    Client shared(GetObjectDispatch(Dog));
    // Threads only count mismatches here; the single check is made after all of them have
    // finished.
    std::atomic<int> wrong{0};
    threads.clear();
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The dispatch is shared but each thread has its own Client, because a Client keeps
            // the error details of its calls in Excep.
            Client mine(shared.D);
            // Odd threads call Add(i, 1) and expect i + 1; even ones call Speak and expect "Woof".
            // Mixing two names makes lookups and calls of different members overlap on one
            // wrapper.
            const QString name = t % 2 ? QStringLiteral("Add") : QStringLiteral("Speak");
            for (int i = 0; i < 300; ++i) {
                Variant r;
                const HRESULT hr = t % 2 ? mine.Call(name, DISPATCH_METHOD, {Variant(i), Variant(1)}, &r)
                                         : mine.Call(name, DISPATCH_METHOD, {}, &r);
                if (hr != S_OK || (t % 2 ? r.AsInteger() != i + 1 : r.AsString() != "Woof"))
                    ++wrong;
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(WrapperTest, ClassCastTakesOnlyLiveObjects)
{
    Client g(NilObjectDispatch());
    const int32_t handle = ObjectToHandle(Dog);
    // A class name called with an integer handle acts as a checked cast; the TDog is accepted
    // because it descends from TAnimal.
    Variant cast = g.Get("TAnimal", {Variant(handle)});
    EXPECT_EQ(VarToObject(cast), Dog);
    Variant r;
    // A number that is no live handle must raise a cast error, not be treated as an address.
    EXPECT_EQ(g.Call("TAnimal", DISPATCH_PROPERTYGET, {Variant(0x7ff0001)}, &r), DISP_E_EXCEPTION);
    EXPECT_EQ(g.Excep.bstrSource, "EInvalidCast");
    // The class itself as a value.
    EXPECT_EQ(VarToClass(g.Get("TDog")), TDog::StaticClass());
}

TEST_F(WrapperTest, CreateObjectOwnsWhatItMakes)
{
    Client g(NilObjectDispatch());
    // Taken as a baseline because the fixture's own animals are already counted.
    const int before = TAnimal::Alive;
    {
        // No owner is given, so the object lives as long as the value: the count is up by one
        // inside this block and back to the baseline once made is gone.
        Variant made = g.Get("CreateObject", {g.Get("TDog"), Variant::Null()});
        TObject *obj = VarToObject(made);
        ASSERT_NE(dynamic_cast<TDog *>(obj), nullptr);
        EXPECT_EQ(TAnimal::Alive, before + 1);
        EXPECT_EQ(Client(VarToInterface(made)).Get("Speak").AsString(), "Woof");
    }
    EXPECT_EQ(TAnimal::Alive, before);
    // An argument that is not a class gives Null, without an error.
    EXPECT_TRUE(g.Get("CreateObject", {Variant(5)}).IsNull());
    // A constructor called through the class: the owner owns the new object.
    Variant owned = Client(GetClassDispatch(TDog::StaticClass())).Get("Create", {VarFromObject(Owner.get())});
    auto *dog = dynamic_cast<TDog *>(VarToObject(owned));
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog->Owner(), Owner.get());
}

struct TPoint2 {
    qint32 X = 0;
    qint32 Y = 0;
};
using TPoint2Base = TDCValueRecordWrapper<TPoint2>;
class TPoint2Record : public TPoint2Base {
    VEL_CLASS(TPoint2Record, TPoint2Base)
public:
    // Record() is called on a non-const object, hence the cast; the getter only reads the field.
    qint32 X() const { return const_cast<TPoint2Record *>(this)->Record().X; }
    void SetX(qint32 v) { Record().X = v; }
};
VEL_PUBLISHED(TPoint2Record)
{
    p.Property("X", &TPoint2Record::X, &TPoint2Record::SetX);
}

TEST_F(WrapperTest, RecordWrapperServesFieldsAndGoesWithItsLastReference)
{
    // Not deleted by hand: the references taken through Dispatch() keep the wrapper alive, and it
    // goes with the last of them, so rec must not be used after that.
    auto *rec = new TPoint2Record;
    ComPtr<IDispatch> d = rec->Dispatch();
    Client c(d);
    c.Put("X", {Variant(17)});
    ComPtr<IDCRecordWrapper> rw;
    ASSERT_EQ(Query(d.Get(), rw.Put()), S_OK);
    // GetRecordPtr gives the record that the property writes to, so 17 set by name is seen through
    // the pointer at once.
    EXPECT_EQ(static_cast<TPoint2 *>(rw->GetRecordPtr())->X, 17);
    EXPECT_EQ(c.Get("X").AsInteger(), 17);
    // A record wrapper stands for no TObject, so both ways of asking for one answer null.
    EXPECT_EQ(Disp2Object(d.Get()), nullptr);
    EXPECT_EQ(VarToObject(Variant(d)), nullptr);
}

IDispatch *NewPoint()
{
    // Detach passes the reference on to the caller. Without it the temporary ComPtr would release
    // the only reference and the returned pointer would dangle.
    return (new TPoint2Record)->Dispatch().Detach();
}

TEST_F(WrapperTest, RecordTypeNameIsAGlobalCreator)
{
    TMethodInfo *creator = RegisterRWProc("TPoint2", &NewPoint);
    Client g(NilObjectDispatch());
    Variant point = g.Get("TPoint2");
    Client p(VarToInterface(point));
    // Sets X in this record alone; the record made by the later call starts from the field's
    // initial 0.
    p.Put("X", {Variant(3)});
    EXPECT_EQ(p.Get("X").AsInteger(), 3);
    EXPECT_EQ(Client(VarToInterface(g.Get("TPoint2"))).Get("X").AsInteger(), 0);  // a new record each time
    UnregisterProcedure("TPoint2", creator);
}

} // namespace
} // namespace vel::regtest
