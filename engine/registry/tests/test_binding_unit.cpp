// The binding shape: a unit's registrations answer through the wrappers and are
// gone after its finalization, exactly; records convert both ways.
#include "TestPackage.h"
#include "engine/registry/BindingUnit.h"

namespace vel {
namespace {

VEL_EVENT(TSackEvent, void(TObject *Sender, qint32 Weight))

class TSack : public TComponent {
    VEL_CLASS(TSack, TComponent)
public:
    explicit TSack(TComponent *AOwner) : TComponent(AOwner) {}
    virtual QString Kind() const { return QStringLiteral("sack"); }
    // Returns the new size, so the first item put into an empty sack gives 1.
    int Put(const QString &Thing) { FThings << Thing; return int(FThings.size()); }
    int Count() const { return int(FThings.size()); }
    QString Thing(int I) const { return FThings.value(I); }
    // Needs an existing index. The getter's value(I) gives an empty string past the end, but
    // operator[] does not grow the list, so a Put has to come first.
    void SetThing(int I, const QString &V) { FThings[I] = V; }
    QString Label() const { return FLabel; }
    void SetLabel(const QString &V) { FLabel = V; }
    QStringList FThings;
    QString FLabel;
};
// RegisterSackUnit files no members for this class, so every call on it resolves through TSack's
// records. Kind is the one that differs and so reveals whether the call went through the virtual
// method.
class TBigSack : public TSack {
    VEL_CLASS(TBigSack, TSack)
public:
    using TSack::TSack;
    QString Kind() const override { return QStringLiteral("big"); }
};
VEL_PUBLISHED(TSack) {}
VEL_PUBLISHED(TBigSack) {}

struct TSize2 {
    qint32 W = 0;
    qint32 H = 0;
};
using TSize2WrapperBase = TRecordWrapperOf<TSize2>;
// The accessors go through Record(), so the same pair serves a wrapper that refers to the caller's
// record and one that holds a copy.
class TSize2Wrapper : public TSize2WrapperBase {
    VEL_CLASS(TSize2Wrapper, TSize2WrapperBase)
public:
    using TSize2WrapperBase::TSize2WrapperBase;
    qint32 W() const { return Record().W; }
    void SetW(qint32 v) { Record().W = v; }
};
VEL_PUBLISHED(TSize2Wrapper)
{
    p.Property("W", &TSize2Wrapper::W, &TSize2Wrapper::SetW);
}

int gSackLimit = 3;
int Twice(int X) { return 2 * X; }

// Callback for Initialize. Everything is filed through u, which lets the unit take back exactly
// these records in Finalize.
void RegisterSackUnit(TBindingUnit &u)
{
    const TClass sack = TSack::StaticClass();
    u.Classes({sack, TBigSack::StaticClass()});
    u.ComponentConstructor(sack);
    u.Method<&TSack::Kind>(sack, "Kind", bfVirtual);
    u.Method<&TSack::Put>(sack, "Put");
    // No setter is given, which is what makes Count read-only to scripts.
    u.Property<&TSack::Count>(sack, "Count");
    u.Property<&TSack::Label, &TSack::SetLabel>(sack, "Label");
    u.IndexedProperty<&TSack::Thing, &TSack::SetThing>(sack, "Things", true);
    u.Proc<&Twice>("SackTwice");
    u.Var("SackLimit", &gSackLimit);
    u.Consts({{"skEmpty", Variant(0)}, {"skFull", Variant(1)}, {"SSackName", Variant(QStringLiteral("Мешок"))}});
    u.Event<TSackEvent>();
    u.Record<TSize2Wrapper>("TSize2");
}

TEST(BindingUnit, RegistersAnswersAndLeavesNothingBehind)
{
    TBindingUnit unit("Sack_imp");
    // Must be taken before Initialize, as it is the baseline the registry has to return to.
    const TRegistryCensus before = CountRegistry();
    unit.Initialize(RegisterSackUnit);
    unit.Initialize(RegisterSackUnit);  // counted, not twice
    EXPECT_NE(CountRegistry(), before);
    EXPECT_TRUE(IsClassRegistered("TBigSack"));
    EXPECT_TRUE(IsConstRegistered("skFull"));
    EXPECT_TRUE(IsVarRegistered("SackLimit"));
    EXPECT_NE(FindEventInfo(TSackEvent::Info().TypeInfo), nullptr);
    EXPECT_TRUE(GetMethodInfo(TSack::StaticClass(), "Kind")->IsVirtual);

    TBigSack big(nullptr);
    regtest::Client c(GetObjectDispatch(&big));
    EXPECT_EQ(c.Get("Kind").AsString(), "big") << c.Excep.bstrDescription.toStdString();  // the override is reached
    EXPECT_EQ(c.Get("Put", {Variant(QStringLiteral("salt"))}).AsInteger(), 1);
    // Index 0 exists because the Put call above stored "salt"; the write replaces it.
    c.Put("Things", {Variant(0), Variant(QStringLiteral("sugar"))});
    EXPECT_EQ(c.Get("Things", {Variant(0)}).AsString(), "sugar");
    c.Put("Label", {Variant(QStringLiteral("flour"))});
    EXPECT_EQ(big.FLabel, "flour");
    // Read-only: writing is refused.
    EXPECT_NE(c.Call("Count", DISPATCH_PROPERTYPUT, {Variant(5)}), S_OK);

    unit.Finalize();
    EXPECT_TRUE(IsClassRegistered("TSack"));  // one Initialize still counts
    unit.Finalize();
    EXPECT_EQ(CountRegistry(), before) << CountRegistry().Describe().toStdString() << " / "
                                       << before.Describe().toStdString();
    EXPECT_EQ(unit.RecordCount(), 0);
    EXPECT_FALSE(IsClassRegistered("TSack"));
    EXPECT_FALSE(IsMethodRegistered("SackTwice"));
    // The object outlives its registrations. A dispatch for it can still be obtained, but the name
    // no longer resolves.
    regtest::Client after(GetObjectDispatch(&big));
    DISPID id;
    EXPECT_NE(after.Id("Put", id), S_OK);
}

TEST(BindingUnit, SharedNamesStayWithTheirFirstOwner)
{
    // Another package files a method under the same class and the same event type first.
    RegisterNativeEvent<TSackEvent>();
    // The record is kept so that the test can check it is the same one afterwards and remove it by
    // pointer.
    TMethodInfo *other = RegisterNativeMethod<&TSack::Count>(TSack::StaticClass(), "OtherCount");
    TBindingUnit unit("Sack_imp");
    unit.Initialize(RegisterSackUnit);
    unit.Finalize();
    // The class and the event type were in use outside the unit before it started, so its Finalize
    // must leave both.
    EXPECT_TRUE(IsClassRegistered("TSack"));
    EXPECT_EQ(GetMethodInfo(TSack::StaticClass(), "OtherCount"), other);
    EXPECT_NE(FindEventInfo(TSackEvent::Info().TypeInfo), nullptr);
    // No unit owns these records, so they are removed by hand; left behind, they would still be
    // there for later tests.
    UnregisterProc(TSack::StaticClass(), "OtherCount", other);
    UnregisterEvent(TSackEvent::Info().TypeInfo);
    UnRegisterClassInScript(TSack::StaticClass());
}

TEST(BindingUnit, AFailingInitializationTakesBackWhatItDid)
{
    TBindingUnit unit("Broken_imp");
    const TRegistryCensus before = CountRegistry();
    // The constant is filed before the throw, so there is something to roll back. The exception
    // must still reach the caller.
    EXPECT_THROW(unit.Initialize([](TBindingUnit &u) {
        u.Const("brHalf", Variant(1));
        throw EInvalidOperation(QStringLiteral("broken"));
    }),
                 EInvalidOperation);
    EXPECT_FALSE(unit.Initialized());
    EXPECT_EQ(CountRegistry(), before);
}

TEST(BindingUnit, RecordsConvertByReferenceAndByCopy)
{
    TSize2 native{3, 4};
    Variant ref;
    ConvertRecordToVariant<TSize2Wrapper>(native, ref);
    regtest::Client(VarToInterface(ref)).Put("W", {Variant(30)});
    EXPECT_EQ(native.W, 30);  // the reference kind writes through

    // The copy has its own storage: writing 7 changes the copy, while native.W stays at 30.
    Variant copy = RecordCopyToVariant<TSize2Wrapper>(native);
    regtest::Client(VarToInterface(copy)).Put("W", {Variant(7)});
    EXPECT_EQ(native.W, 30);
    TSize2 back;
    ASSERT_TRUE(ConvertVariantToRecord(copy, back));
    EXPECT_EQ(back.W, 7);
    EXPECT_EQ(back.H, 4);

    // Starts with values of its own so that a failed conversion that wrote anything would show.
    TSize2 untouched{1, 1};
    EXPECT_FALSE(ConvertVariantToRecord(Variant(5), untouched));
    EXPECT_EQ(untouched.W, 1);
    TSack notARecord(nullptr);
    // A value that holds no object just gives false, but an object of a class that is no record
    // wrapper raises.
    EXPECT_THROW(ConvertVariantToRecord(VarFromObject(&notARecord), untouched), EInvalidCast);
}

} // namespace
} // namespace vel
