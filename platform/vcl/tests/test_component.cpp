/*
 * Exercises the component core: ownership and lookup by name, free notifications, published
 * properties and events reached by name, classes made at run time, and collection items. Small
 * trees of TTestComponent are built, mostly under a TTestRoot, and watched through Notes, which
 * records notifications, and OnNote, which runs code while one is being delivered. SetLink is how
 * a watcher asks to hear of another component's end, so a Link that has gone back to null shows
 * that the notice arrived. Freeing an owner takes along what it owns; components made without an
 * owner are freed one by one.
 */
#include "TestClasses.h"
#include "platform/vcl/ClassRegistry.h"
#include <QMap>
#include <QPointer>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::test;

TEST(Component, OwnerKeepsOrderFindsCaseInsensitiveAndFreesWhatItOwns)
{
    auto *root = new TTestRoot(nullptr);
    auto *a = new TTestComponent(root);
    a->SetName(QStringLiteral("Alpha"));
    auto *b = new TTestComponent(root);
    b->SetName(QStringLiteral("Beta"));
    auto *c = new TTestComponent(a);
    // QPointer turns null when its QObject is destroyed, so the guards can still be asked after
    // root is freed, when a, b and c dangle. c is owned by a, one level down, and shows that
    // freeing goes all the way through the tree.
    QPointer<TTestComponent> ga(a), gb(b), gc(c);

    // Only direct children count: c belongs to a, so root holds 2 and not 3.
    EXPECT_EQ(root->ComponentCount(), 2);
    EXPECT_EQ(root->Components(0), a);
    EXPECT_EQ(root->FindComponent(QStringLiteral("bEtA")), b);
    EXPECT_EQ(root->FindComponent(QString()), nullptr);
    EXPECT_EQ(b->ComponentIndex(), 1);
    // Moving b from 1 to 0 pushes a to 1. The order is a list the caller can change, not one
    // sorted by name.
    b->SetComponentIndex(0);
    EXPECT_EQ(root->Components(0), b);
    EXPECT_EQ(a->parent(), root); // the owner is the QObject parent too
    // Valid indexes here are 0 and 1; one outside the range raises and does not give null.
    EXPECT_THROW(root->Components(5), EListError);

    // Removing only detaches: b lives on without an owner. Inserting it again hands it back to
    // root, and only because of that does freeing root below end b as well.
    root->RemoveComponent(b);
    EXPECT_EQ(b->Owner(), nullptr);
    EXPECT_EQ(root->ComponentCount(), 1);
    root->InsertComponent(b);
    EXPECT_EQ(b->Owner(), root);

    root->Free();
    EXPECT_TRUE(ga.isNull());
    EXPECT_TRUE(gb.isNull());
    EXPECT_TRUE(gc.isNull());
}

// Many names, so that renames and removals fall in the middle of runs of colliding slots:
// every name still held is found under any case, every one let go is not.
TEST(Component, ManyNamesStayFoundThroughRenamesAndRemovals)
{
    auto *root = new TTestRoot(nullptr);
    QList<TTestComponent *> all;
    for (int i = 0; i < 500; ++i) {
        auto *c = new TTestComponent(root);
        c->SetName(QStringLiteral("Item%1").arg(i));
        all << c;
    }
    // The expected state: a name is in held exactly when a living component bears it. Indexes
    // divisible by 3 (167 of them) are freed, the next 167 are renamed and the other 166 stay as
    // they are, so 333 entries remain.
    QMap<QString, TComponent *> held;
    for (int i = 0; i < 500; ++i) {
        if (i % 3 == 0) {
            all[i]->Free();
        } else if (i % 3 == 1) {
            // A rename has to drop the old name as well as add the new one. Only the new one goes
            // into the map, so an old name still found makes the check below fail.
            all[i]->SetName(QStringLiteral("Renamed%1").arg(i));
            held.insert(QStringLiteral("Renamed%1").arg(i), all[i]);
        } else {
            held.insert(QStringLiteral("Item%1").arg(i), all[i]);
        }
    }
    // For a missing key value() gives null, so one comparison covers found and not found. For i =
    // 0 both lookups must give null, for i = 1 only renamed1 is found, and for i = 2 only ITEM2.
    for (int i = 0; i < 500; ++i) {
        const QString name = QStringLiteral("Item%1").arg(i);
        EXPECT_EQ(root->FindComponent(name.toUpper()), held.value(name)) << qPrintable(name);
        EXPECT_EQ(root->FindComponent(QStringLiteral("renamed%1").arg(i)),
                  held.value(QStringLiteral("Renamed%1").arg(i)))
            << i;
    }
    EXPECT_EQ(root->ComponentCount(), held.size());
    // A name let go can be taken again, by another component.
    auto *again = new TTestComponent(root);
    again->SetName(QStringLiteral("Item0"));
    EXPECT_EQ(root->FindComponent(QStringLiteral("item0")), again);
    // The clash check ignores case just as the lookup does: ITEM0 collides with the Item0 just
    // taken.
    EXPECT_THROW(held.first()->SetName(QStringLiteral("ITEM0")), EComponentError);
    root->Free();
}

TEST(Component, NamesAreValidatedWithTheClassLibraryTexts)
{
    TTestRoot root(nullptr);
    auto *a = new TTestComponent(&root);
    a->SetName(QStringLiteral("Button1"));
    auto *b = new TTestComponent(&root);
    // FAIL() leaves the test, so reaching it means the clash was accepted. The message quotes the
    // name as it was asked for, BUTTON1, and not the Button1 already held.
    try {
        b->SetName(QStringLiteral("BUTTON1"));
        FAIL();
    } catch (const EComponentError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("A component named BUTTON1 already exists"));
    }
    try {
        b->SetName(QStringLiteral("1abc"));
        FAIL();
    } catch (const EComponentError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'1abc' is not a valid component name"));
    }
    a->SetName(QStringLiteral("BUTTON1")); // own name in other case is no clash
    // The new spelling has to be stored, so a name that differs only in case must not be treated
    // as no change.
    EXPECT_EQ(a->Name(), QStringLiteral("BUTTON1"));
    b->SetName(QString());                 // empty names are allowed, and many of them
    EXPECT_TRUE(b->Name().isEmpty());
}

TEST(Component, FreeNotificationReachesTheWatcherAndSurvivesReEntry)
{
    // None of the four has an owner, so the only tie between them is the one SetLink makes.
    auto *watched = new TTestComponent(nullptr);
    auto *w1 = new TTestComponent(nullptr);
    auto *w2 = new TTestComponent(nullptr);
    auto *w3 = new TTestComponent(nullptr);
    w1->SetLink(watched);
    w2->SetLink(watched);
    w3->SetLink(watched);
    // While told, w2 withdraws w3's notification and frees w3: w3 must not be told
    // about a component that is gone, and nothing may touch the freed w3.
    w2->OnNote = [&](TComponent *c, TOperation op) {
        // OnNote hears whatever w2 is told, hence the tests on the operation and the component. w3
        // is captured by reference, so the null set here is what the check further down reads.
        if (op == opRemove && c == watched && w3) {
            // The entry goes before the object does. All this runs inside the freeing of watched,
            // so the list shrinks while it is being worked through.
            watched->RemoveFreeNotification(w3);
            w3->Free();
            w3 = nullptr;
        }
    };
    watched->Free();
    // Both links null means that the shrinking list did not make the walk pass over a remaining
    // watcher.
    EXPECT_EQ(w1->Link(), nullptr);
    EXPECT_EQ(w2->Link(), nullptr);
    w1->Free();
    w2->Free();
    EXPECT_EQ(w3, nullptr);

    // A watcher freed first removes itself from the watched component's list.
    auto *a = new TTestComponent(nullptr);
    auto *b = new TTestComponent(nullptr);
    b->SetLink(a);
    b->Free();
    a->Free(); // would touch freed b if the notification had stayed
}

TEST(Component, EveryRegisteredWatcherIsToldWhateverItsOwnerAndNoOneElse)
{
    // Watchers on the watched one's owner, on another owner and on none, enough of them
    // that the set keeps an index; some withdraw or are freed before the watched goes.
    auto *form = new TTestRoot(nullptr);
    auto *other = new TTestRoot(nullptr);
    auto *watched = new TTestComponent(form);
    auto *bystander = new TTestComponent(form);
    QList<TTestComponent *> watchers;
    QList<TTestComponent *> loose;
    for (int i = 0; i < 30; ++i) {
        // i % 3 spreads the owners: 0, 3, 6 and so on go to form, which owns watched too, 1, 4, 7
        // to other, and 2, 5, 8 to nobody. That makes ten of each; the unowned ten are gathered in
        // loose, since no owner will free them.
        TComponent *owner = i % 3 == 0 ? static_cast<TComponent *>(form) : i % 3 == 1 ? other : nullptr;
        auto *w = new TTestComponent(owner);
        w->SetLink(watched);
        watchers.append(w);
        if (!owner)
            loose.append(w);
    }
    // Index 4 belongs to other, so once it withdraws neither an owner nor a registration ties it
    // to watched.
    watchers[4]->SetLink(nullptr);  // withdrew: stays linked to nothing, is not told
    watchers[7]->Free();            // freed first: must not be touched later
    // The emptied slot makes the loop below skip this one. 7 % 3 is 1, so it was owned by other
    // and is not in loose either.
    watchers[7] = nullptr;
    watchers[9]->SetLink(watched);  // asking twice registers once
    watched->Free();
    for (int i = 0; i < watchers.size(); ++i) {
        if (!watchers[i])
            continue;
        EXPECT_EQ(watchers[i]->Link(), nullptr) << i;
        // Counting catches a doubled notice as well as a missed one: index 9, which asked twice,
        // must show 1, and index 4 must show 0. watched is gone by now and serves only as an
        // address to compare.
        const auto told = std::count(watchers[i]->Notes.begin(), watchers[i]->Notes.end(),
                                     qMakePair(static_cast<TComponent *>(watched), opRemove));
        EXPECT_EQ(told, i == 4 ? 0 : 1) << i;
    }
    // The owner hears of the removal; a sibling that holds no reference does not.
    EXPECT_TRUE(form->Notes.contains(qMakePair(static_cast<TComponent *>(watched), opRemove)));
    EXPECT_FALSE(bystander->Notes.contains(qMakePair(static_cast<TComponent *>(watched), opRemove)));

    // Within one owner the pair goes both ways: the watched one forgets a watcher freed first.
    auto *source = new TTestComponent(form);
    auto *holder = new TTestComponent(form);
    holder->SetLink(source);
    holder->Free();
    EXPECT_TRUE(source->Notes.contains(qMakePair(static_cast<TComponent *>(holder), opRemove)));
    source->Free();

    // The unowned ten go by hand; other then takes its remaining nine watchers along, and form its
    // own ten and the bystander.
    for (TTestComponent *w : loose)
        w->Free();
    other->Free();
    form->Free();
}

TEST(Component, AnOwnerBeingFreedFindsByNameOnlyWhatItStillHolds)
{
    // The owner frees the last made first; as each goes, its watcher asks the owner for every
    // name (in another case): those made before it are found, it and those gone before are not.
    auto *root = new TTestRoot(nullptr);
    QStringList names;
    QList<TTestComponent *> watchers;
    QList<QList<bool>> found;
    for (int i = 0; i < 5; ++i) {
        auto *part = new TTestComponent(root);
        part->SetName(QStringLiteral("Part%1").arg(i));
        names << part->Name();
        // The watchers have no owner, so freeing root does not reach them: they outlive the parts
        // they watch and are freed at the end.
        auto *w = new TTestComponent(nullptr);
        w->SetLink(part);
        // The captures are by reference because the handler runs later, inside the freeing of
        // root. By then names holds all five entries, and root is an owner halfway through its own
        // end.
        w->OnNote = [&](TComponent *, TOperation op) {
            if (op != opRemove)
                return;
            QList<bool> row;
            for (const QString &n : std::as_const(names))
                row << (root->FindComponent(n.toUpper()) != nullptr);
            found << row;
        };
        watchers << w;
    }
    root->Free();
    // The loops below index found up to 4, so a missing row has to stop the test here.
    ASSERT_EQ(found.size(), 5);
    // Rows follow the order of freeing. For gone = 0 Part4 is going, so i < 4 holds for the four
    // names still there; for gone = 4 Part0 is going and i < 0 holds for none.
    for (int gone = 0; gone < 5; ++gone)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(found[gone][i], i < 4 - gone) << gone << " " << i;
    for (TTestComponent *w : std::as_const(watchers))
        w->Free();
}

TEST(Component, OwnerIsToldOfInsertAndRemoveAndStateSpreadsToChildren)
{
    TTestRoot root(nullptr);
    auto *a = new TTestComponent(&root);
    ASSERT_FALSE(root.Notes.isEmpty());
    // The insert happens inside the constructor, so the owner hears of a before it has a name;
    // only its identity can be compared.
    EXPECT_EQ(root.Notes.last(), qMakePair(static_cast<TComponent *>(a), opInsert));
    // The state travels by two paths: a already exists and gets it passed down, while b, made
    // afterwards, picks it up on joining an owner that is designing.
    root.SetDesigning(true);
    EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
    auto *b = new TTestComponent(&root);
    EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
    b->Free();
    EXPECT_EQ(root.Notes.last(), qMakePair(static_cast<TComponent *>(b), opRemove));
}

TEST(Published, PropertiesOfEveryKindByNameAndKind)
{
    TTestComponent c(nullptr);
    // Some kinds are not what the C++ type suggests: the bool Flag counts as an enumeration, and a
    // QString such as Caption as tkLString.
    const struct {
        const char *name;
        TTypeKind kind;
    } kinds[] = {
        {"Name", tkLString}, {"Tag", tkInteger}, {"Number", tkInteger}, {"Flag", tkEnumeration},
        {"Align", tkEnumeration}, {"Styles", tkSet}, {"Caption", tkLString}, {"Ratio", tkFloat},
        {"Precise", tkFloat}, {"Big", tkInt64}, {"Letter", tkWChar}, {"Color", tkInteger},
        {"Font", tkClass}, {"Link", tkClass}, {"Items", tkClass}, {"OnClick", tkMethod},
        {"OnClose", tkMethod},
    };
    for (const auto &k : kinds) {
        const TPropInfo *p = GetPropInfo(&c, QString::fromLatin1(k.name).toUpper());
        ASSERT_NE(p, nullptr) << k.name;
        EXPECT_EQ(p->Kind(), k.kind) << k.name;
    }
    // Inherited properties come first, in declaration order.
    const TPropList list = GetPropList(&c);
    EXPECT_EQ(list[0]->Name, QStringLiteral("Name"));
    EXPECT_EQ(list[1]->Name, QStringLiteral("Tag"));
    // Owner is the class that declares the property, here TComponent, and not the class of the
    // instance asked.
    EXPECT_EQ(list[0]->Owner, TComponent::StaticClass());

    SetOrdProp(&c, QStringLiteral("Number"), 42);
    // Names of enumeration values are matched without regard to case; reading back gives the
    // declared spelling, taClient. Set text is normalised in the same way: the blank after the
    // comma is accepted on input and missing from the output.
    SetEnumProp(&c, QStringLiteral("Align"), QStringLiteral("TACLIENT"));
    SetSetProp(&c, QStringLiteral("Styles"), QStringLiteral("[tsBold, tsUnderline]"));
    SetStrProp(&c, QStringLiteral("Caption"), QString::fromUtf8("Привет"));
    SetFloatProp(&c, QStringLiteral("Ratio"), 2.5);
    // 1LL << 40 has its only set bit above the low 32, so a value narrowed on the way would come
    // back as 0.
    SetInt64Prop(&c, QStringLiteral("Big"), 1LL << 40);
    SetOrdProp(&c, QStringLiteral("Flag"), 1);
    EXPECT_EQ(c.Number, 42);
    EXPECT_EQ(c.Align, taClient);
    EXPECT_EQ(c.Styles, (TTestStyles{tsBold, tsUnderline}));
    EXPECT_EQ(GetSetProp(&c, QStringLiteral("Styles"), true), QStringLiteral("[tsBold,tsUnderline]"));
    EXPECT_EQ(GetEnumProp(&c, QStringLiteral("Align")), QStringLiteral("taClient"));
    EXPECT_EQ(GetStrProp(&c, QStringLiteral("Caption")), QString::fromUtf8("Привет"));
    EXPECT_EQ(GetFloatProp(&c, QStringLiteral("Ratio")), 2.5);
    EXPECT_EQ(GetInt64Prop(&c, QStringLiteral("Big")), 1LL << 40);
    EXPECT_TRUE(c.Flag);
    EXPECT_EQ(GetObjectProp(&c, QStringLiteral("Font")), c.Font());

    TTestComponent other(nullptr);
    SetObjectProp(&c, QStringLiteral("Link"), &other);
    EXPECT_EQ(c.Link(), &other);
    EXPECT_THROW(SetObjectProp(&c, QStringLiteral("Link"), c.Font()), EPropertyError); // not a component
    // other is declared after c and so destroyed before it; cutting the link here keeps the two
    // independent when the test ends.
    c.SetLink(nullptr);

    try {
        GetOrdProp(&c, QStringLiteral("Missing"));
        FAIL();
    } catch (const EPropertyError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Property Missing does not exist"));
    }
    // Number exists but is an integer. The string accessor does not convert it; it raises the same
    // exception class as for a name that does not exist.
    EXPECT_THROW(GetStrProp(&c, QStringLiteral("Number")), EPropertyError);
    EXPECT_THROW(SetEnumProp(&c, QStringLiteral("Align"), QStringLiteral("taNowhere")), EPropertyError);
}

TEST(Published, EventsCallNativeAndClosureHandlersWithVarParametersAndHaveIdentity)
{
    TTestComponent c(nullptr);
    TTestComponent handlerOwner(nullptr);

    const TMethod click = TNotifyEvent::Bind<&TTestComponent::HandleClick>(&handlerOwner);
    SetMethodProp(&c, QStringLiteral("OnClick"), click);
    // Click passes c as the sender, yet the count rises on handlerOwner: the handler runs on the
    // object it was bound to, not on the one that fires the event.
    c.Click();
    c.Click();
    EXPECT_EQ(handlerOwner.Clicks, 2);
    EXPECT_EQ(GetMethodProp(&c, QStringLiteral("OnClick")), click);
    EXPECT_EQ(TNotifyEvent::Bind<&TTestComponent::HandleClick>(&handlerOwner), click); // same code, same object
    // Identity takes code and object together: the same handler bound to c is a different method.
    EXPECT_FALSE(TNotifyEvent::Bind<&TTestComponent::HandleClick>(&c) == click);
    EXPECT_EQ(MethodNameOf(click), QStringLiteral("HandleClick"));

    c.FOnClose = TTestCloseEvent::Bind<&TTestComponent::HandleClose>(&handlerOwner);
    TTestCloseAction action = tcaHide;
    TTestCloseEvent::Call(c.FOnClose, &c, action);
    EXPECT_EQ(action, tcaFree);

    // A closure: var Key written back, result returned; chaining to the previous handler.
    int calls = 0;
    const TMethod previous = TTestKeyEvent::FromFunction([&](TObject *, quint16 &key, TTestStyles) {
        ++calls;
        key = quint16(key + 1);
    });
    // previous is captured by value, so the chain keeps the earlier handler itself. With key = 4
    // this one makes 40 and the earlier one then 41; the other order would give 50.
    c.FOnKey = TTestKeyEvent::FromFunction([&, previous](TObject *s, quint16 &key, TTestStyles shift) {
        key = quint16(key * 10);
        TTestKeyEvent::Call(previous, s, key, shift);
    });
    quint16 key = 4;
    TTestKeyEvent::Call(c.FOnKey, &c, key, TTestStyles{tsBold});
    EXPECT_EQ(key, 41);
    EXPECT_EQ(calls, 1);

    c.FOnQuery = TTestQueryEvent::FromFunction([](TObject *, const QString &t) { return t == QLatin1String("ok"); });
    EXPECT_TRUE(TTestQueryEvent::Call(c.FOnQuery, &c, QStringLiteral("ok")));
    // Calling an event with no handler is no error: nothing runs and the result is false.
    EXPECT_FALSE(TTestQueryEvent::Call(TMethod{}, &c, QStringLiteral("ok"))); // unassigned

    // A handler of another event type refuses the frame.
    c.FOnClick = TTestCloseEvent::Bind<&TTestComponent::HandleClose>(&handlerOwner);
    // FOnClick is a plain TMethod, so the assignment above compiles whatever the event type. The
    // mismatch shows only at the call, which raises and does not run a handler that expects an
    // Action it was not given.
    EXPECT_THROW(c.Click(), EInvalidCast);
}

TEST(Published, EventTypesDescribeTheirParameters)
{
    const TEventTypeInfo &key = TTestKeyEvent::Info();
    EXPECT_EQ(key.Name, QStringLiteral("TTestKeyEvent"));
    ASSERT_EQ(key.Params.size(), 3);
    EXPECT_EQ(key.Params[0].Name, QStringLiteral("Sender"));
    EXPECT_EQ(key.Params[0].Type->Kind, tkClass);
    EXPECT_EQ(key.Params[1].Name, QStringLiteral("Key"));
    EXPECT_EQ(key.Params[1].Type, TypeInfoWord());
    EXPECT_TRUE(key.Params[1].IsVar());
    EXPECT_EQ(key.Params[2].Type->Kind, tkSet);
    EXPECT_FALSE(key.Params[2].IsVar());
    EXPECT_EQ(key.ResultType, nullptr);
    const TEventTypeInfo &query = TTestQueryEvent::Info();
    EXPECT_EQ(query.ResultType, TypeInfoBoolean());
    EXPECT_EQ(query.Params[1].Flags, pfConst);
    // The property refers to this very descriptor, so two event types can be compared by address.
    EXPECT_EQ(GetPropInfo(TTestComponent::StaticClass(), QStringLiteral("OnKey"))->PropType->EventType, &key);

    // A script handler sees the frame: it reads every argument through the parameter's
    // access entries, and writes var parameters back the same way.
    class TScriptLike : public TMethodCode {
    public:
        void Invoke(TObject *, TEventFrame &f) const override
        {
            // f.Args runs parallel to Params: slot n has to be read and written with the access
            // entry of parameter n.
            const QList<TEventParamInfo> &params = f.Type->Params;
            Sender = params[0].Access->GetObject(f.Args[0]);
            Key = params[1].Access->GetOrd(f.Args[1]);
            Shift = params[2].Access->GetOrd(f.Args[2]);
            params[1].Access->SetOrd(f.Args[1], 99);
        }
        // Invoke is const, so what it records must be mutable.
        mutable TObject *Sender = nullptr;
        mutable qint64 Key = 0, Shift = 0;
    };
    auto code = std::make_shared<TScriptLike>();
    TMethod script{code, nullptr};
    TTestComponent sender(nullptr); // a component: its TObject part is not at its start
    quint16 k = 1;
    TTestKeyEvent::Call(script, &sender, k, TTestStyles{tsItalic});
    EXPECT_EQ(k, 99);
    EXPECT_EQ(code->Sender, static_cast<TObject *>(&sender));
    EXPECT_EQ(code->Key, 1);
    // tsItalic is the second value, ordinal 1, so as a set it is the bit 1 << 1 = 2.
    EXPECT_EQ(code->Shift, 2);
    EXPECT_NE(query.ResultAccess->SetOrd, nullptr);
    EXPECT_NE(query.Params[1].Access->GetStr, nullptr);
}

TEST(ClassRegistry, FindsByNameAndAcceptsRunTimeClasses)
{
    RegisterTestClasses();
    EXPECT_EQ(FindClass(QStringLiteral("ttestcomponent")), TTestComponent::StaticClass());
    // For an unknown name GetClass answers null, while FindClass raises.
    EXPECT_EQ(GetClass(QStringLiteral("TNoSuchClass")), nullptr);
    try {
        FindClass(QStringLiteral("TNoSuchClass"));
        FAIL();
    } catch (const EClassNotFound &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Class TNoSuchClass not found"));
    }

    // A form class made from a stream's class name over a registered base.
    auto formClass = TMetaClass::CreateDerived(QStringLiteral("TForm1"), TTestRoot::StaticClass());
    int created = 0;
    formClass->AfterCreate = [&](TComponent *) { ++created; };
    RegisterClass(formClass.get());
    EXPECT_EQ(FindClass(QStringLiteral("TForm1")), formClass.get());
    // TForm1 already stands for another class, so the alias is refused and the name keeps its
    // meaning.
    EXPECT_THROW(RegisterClassAlias(TTestComponent::StaticClass(), QStringLiteral("TForm1")), EFilerError);

    // In C++ terms this makes a TTestRoot, which is why the dynamic_cast below succeeds, but the
    // instance reports TForm1 as its name and class.
    TComponent *form = formClass->CreateComponent(nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(form->ClassName(), QStringLiteral("TForm1"));
    EXPECT_EQ(form->ClassType(), formClass.get());
    EXPECT_TRUE(form->ClassType()->InheritsFrom(TTestRoot::StaticClass()));
    EXPECT_NE(dynamic_cast<TTestRoot *>(form), nullptr);
    EXPECT_NE(GetPropInfo(form, QStringLiteral("Caption")), nullptr);
    // A child made inside is of its own class.
    auto *child = new TTestComponent(form);
    EXPECT_EQ(child->ClassName(), QStringLiteral("TTestComponent"));
    // The registry was given a raw pointer, so the class leaves it before the shared references
    // are let go.
    UnRegisterClass(formClass.get());
    EXPECT_EQ(GetClass(QStringLiteral("TForm1")), nullptr);
    std::weak_ptr<TMetaClass> weak = formClass;
    formClass.reset();
    EXPECT_FALSE(weak.expired()); // the instance keeps its class
    form->Free();
    EXPECT_TRUE(weak.expired());
}

TEST(Collection, ItemsKeepOrderIdsAndNamePath)
{
    TTestComponent c(nullptr);
    c.SetName(QStringLiteral("Grid"));
    auto *first = static_cast<TTestItem *>(c.Items()->Add());
    auto *second = static_cast<TTestItem *>(c.Items()->Add());
    EXPECT_EQ(c.Items()->Count(), 2);
    EXPECT_EQ(second->ID(), 1);
    EXPECT_EQ(second->GetNamePath(), QStringLiteral("Grid.Items[1]"));
    // An ID stays with its item while the index follows its place: second moves to the front with
    // ID 1, and ID 0 still finds first.
    second->SetIndex(0);
    EXPECT_EQ(c.Items()->Items(0), second);
    EXPECT_EQ(c.Items()->FindItemID(0), first);
    // Deleting an item is enough to take it out of its collection.
    delete first;
    EXPECT_EQ(c.Items()->Count(), 1);
    // This default has to agree with the 64 a new item starts with, because a property at its
    // default is left out of a stream.
    EXPECT_EQ(GetPropInfo(second, QStringLiteral("Width"))->Default, 64);
}

namespace {
VEL_EVENT(TTestExceptionEvent, void(TObject *Sender, Exception *E))
}

TEST(Published, EventParametersMayBeObjectsOutsideThePersistentClasses)
{
    const TEventTypeInfo &info = TTestExceptionEvent::Info();
    ASSERT_EQ(info.Params.size(), 2);
    EXPECT_EQ(info.Params[1].Type->Kind, tkClass);
    EXPECT_EQ(info.Params[1].Type->Name, QStringLiteral("Exception"));
    // There is no metaclass behind this type, so code that follows ClassType from a tkClass
    // parameter has to allow for null.
    EXPECT_EQ(info.Params[1].Type->ClassType, nullptr);
    QString seen;
    const TMethod m = TTestExceptionEvent::FromFunction([&](TObject *, Exception *e) { seen = e->Message(); });
    EAbort abort(QStringLiteral("stop"));
    // The pointer converts to the base class at the call and the handler reads the object on this
    // stack. A null sender is accepted, as this handler does not look at it.
    TTestExceptionEvent::Call(m, nullptr, &abort);
    EXPECT_EQ(seen, QStringLiteral("stop"));
}
