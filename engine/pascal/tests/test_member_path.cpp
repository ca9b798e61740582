// Members of native objects read and called the short way (the reader or thunk the call
// site remembers): the same answers, errors, stops and traces as the general way, and
// a site that lets go of what it remembered when the objects, the names, the items or
// the registrations change.
#include "engine/pascal/tests/PascalFixture.h"
#include "engine/registry/CompWrapper.h"
#include "engine/registry/NativeThunks.h"
#include "platform/forms/DataModule.h"
#include "platform/vcl/ClassRegistry.h"
#include <functional>

namespace vel::test {

class TMemberProbe : public TComponent {
    VEL_CLASS(TMemberProbe, TComponent)
public:
    using TComponent::TComponent;
    qint32 Value() const { return FValue; }
    void SetValue(qint32 v) { FValue = v; }
    qint32 Tenfold() const { return FValue * 10; }
    qint32 Add(qint32 a, qint32 b) const { return a + b; }
    qint32 Scaled(qint32 a) const { return a * FValue; }
    qint32 Offset(qint32 a) const { return a + FValue; }
    void Store(qint32 a) { FValue = a; }
    QString Join(const QString &a, qint32 b) const { return a + QString::number(b); }
    void Bump(qint32 &x) const { x += FValue; }
    qint32 Broken() const { throw Exception(QStringLiteral("the probe is broken")); }
    qint32 Hook(qint32 v)
    {
        if (OnHook)
            OnHook();
        return v;
    }
    qint32 FValue = 3;
    std::function<void()> OnHook;
};
VEL_PUBLISHED(TMemberProbe) {}

class PascalMembers : public PascalTest {
protected:
    void SetUp() override
    {
        PascalTest::SetUp();
        static const bool registered = [] {
            const TClass cls = TMemberProbe::StaticClass();
            RegisterClasses({cls});
            RegisterClassesInScript({cls});
            RegisterNativeProperty<&TMemberProbe::Value, &TMemberProbe::SetValue>(cls, "Value");
            RegisterNativeProperty<&TMemberProbe::Broken>(cls, "Broken");
            RegisterNativeMethod<&TMemberProbe::Add>(cls, "Add");
            RegisterNativeMethod<&TMemberProbe::Join>(cls, "Join");
            RegisterNativeMethod<&TMemberProbe::Bump>(cls, "Bump");
            RegisterNativeMethod<&TMemberProbe::Hook>(cls, "Hook");
            RegisterNativeMethod<&TMemberProbe::Scaled>(cls, "Scaled");
            RegisterNativeMethod<&TMemberProbe::Store>(cls, "Store");
            return true;
        }();
        (void)registered;
        Module = new TDataModule(nullptr);
        Probe = new TMemberProbe(Module);
        Probe->SetName(QStringLiteral("Probe1"));
        // Components before it, as on a form.
        for (int i = 1; i <= 3; ++i)
            (new TComponent(Module))->SetName(QStringLiteral("Other%1").arg(i));
        S->SetModule(Module);
    }
    void TearDown() override
    {
        S->Free();
        S = nullptr;
        Module->Free();
        PascalTest::TearDown();
    }
    TDataModule *Module = nullptr;
    TMemberProbe *Probe = nullptr;
};

TEST_F(PascalMembers, NativeMembersAnswerAsBeforeTracedOrNot)
{
    struct TCase {
        const char *Name;
        const char *Script;  // defines function F
        Variant Expected;
    } cases[] = {
        {"property in a loop", "function F; var i, s; begin s := 0; for i := 1 to 5 do s := s + Probe1.Value; result := s; end;",
         Variant(15)},
        {"method in a loop", "function F; var i, s; begin s := 0; for i := 1 to 5 do s := s + Probe1.Add(i, 1) mod 4; result := s; end;",
         Variant(2 + 3 + 0 + 1 + 2)},
        {"through Self", "function F; begin result := Self.Probe1.Value + Self.Probe1.Add(1, 2); end;", Variant(6)},
        {"var parameter written back", "function F; var x; begin x := 1; Probe1.Bump(x); Probe1.Bump(x); result := x; end;",
         Variant(7)},
        {"string argument and result", "function F; var t; begin t := 'n'; result := Probe1.Join(t, 4) + Probe1.Join('m', 5); end;",
         Variant(QStringLiteral("n4m5"))},
        {"receiver held in a variable", "function F; var o; begin o := Probe1; result := o.Value + o.Add(o.Value, 1); end;",
         Variant(7)},
        {"object result used later", "function F; var c; begin c := Self.Probe1; result := c.Name + Self.Probe1.Name; end;",
         Variant(QStringLiteral("Probe1Probe1"))},
        {"property write between reads", "function F; begin Probe1.Value := 5; result := Probe1.Value; Probe1.Value := 3; end;",
         Variant(5)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        SetText(QString::fromLatin1(c.Script));
        EXPECT_EQ(Call(QStringLiteral("F")), c.Expected);
        EXPECT_EQ(Call(QStringLiteral("F")), c.Expected);  // with the sites filled
        int lines = 0;
        Runner()->SetOnExecuteLine(TExecuteLineEvent::FromFunction([&](TObject *, qint32) { ++lines; }));
        EXPECT_EQ(Call(QStringLiteral("F")), c.Expected);
        Runner()->SetOnExecuteLine(TMethod{});
        EXPECT_GT(lines, 0);
        EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
        Errors.clear();
    }
}

TEST_F(PascalMembers, ErrorsOfNativeMembersAreReportedAsBefore)
{
    struct TCase {
        const char *Name;
        const char *Script;  // F fails on its second line
        QString Description;
        QString Source;
    } cases[] = {
        {"reader raising", "function F; var s; begin s := Probe1.Value;\n s := s + Probe1.Broken; result := s; end;",
         QStringLiteral("the probe is broken"), QString()},
        {"reader raising behind Self", "function F; var s; begin s := Self.Probe1.Value;\n s := Self.Probe1.Broken; end;",
         QStringLiteral("the probe is broken"), QString()},
        {"too few arguments", "function F; var s; begin s := Probe1.Add(1, 2);\n s := Probe1.Add(1); end;",
         QStringLiteral("Add"), QStringLiteral(" Неправильное количество параметров")},
        {"unknown member", "function F; var s; begin s := Probe1.Value;\n s := Probe1.Nothing; end;",
         QStringLiteral("Undeclared identifier: Nothing"), QString()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        SetText(QString::fromLatin1(c.Script));
        for (int run = 0; run < 2; ++run) {
            Errors.clear();
            Call(QStringLiteral("F"));
            ASSERT_EQ(Errors.size(), 1);
            EXPECT_TRUE(Errors[0].Description.contains(c.Description)) << Errors[0].Description.toStdString();
            if (!c.Source.isEmpty()) {
                EXPECT_EQ(Errors[0].Source, c.Source);
            }
            EXPECT_EQ(Errors[0].Line, 2);
        }
    }
    Errors.clear();
    // Taken by a protected block: the stacks are as they were, the next reads go on.
    SetText(QStringLiteral("function F; var i, s; begin s := 0;\n"
                           "  for i := 1 to 3 do try s := s + Self.Probe1.Broken; except s := s + Self.Probe1.Value; end;\n"
                           "  result := s + Probe1.Add(Probe1.Value, 1); end;"));
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(9 + 4));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
}

// A handler that does not handle the error stops the run after the failing call; one that
// does lets it go on with the next instruction. A native call that asks for a stop or
// switches tracing on is heard at once.
TEST_F(PascalMembers, StopsAndTracingStartedByANativeCallTakeEffectAtOnce)
{
    SetText(QStringLiteral("var x;\n"
                           "function F; begin x := 1; x := Probe1.Broken; x := 2; end;\n"
                           "function G; begin x := 1; x := Self.Probe1.Hook(5) + Probe1.Value;\n"
                           "  x := x + 1;\n"
                           "  result := x; end;\n"
                           "function H; begin x := 1; x := Probe1.Hook(5) + Probe1.Value;\n"
                           "  x := x + 1;\n"
                           "  result := x; end;"));
    Call(QStringLiteral("F"));
    EXPECT_EQ(Var(QStringLiteral("x")), Variant(1));
    ContinueOnError = true;
    Call(QStringLiteral("F"));
    EXPECT_EQ(Var(QStringLiteral("x")), Variant(2));
    EXPECT_EQ(Errors.size(), 2);

    // Through a receiver's member (G) and straight on a receiver by name (H).
    const struct {
        const char *Name;
        qint32 Line;
    } routines[] = {{"G", 3}, {"H", 6}};
    for (const auto &r : routines) {
        SCOPED_TRACE(r.Name);
        Probe->OnHook = [this] { Runner()->Prog()->RequestStop(); };
        Call(QString::fromLatin1(r.Name));
        EXPECT_EQ(Var(QStringLiteral("x")), Variant(1));
        QList<qint32> lines;
        Probe->OnHook = [&] {
            Runner()->SetOnExecuteLine(TExecuteLineEvent::FromFunction([&](TObject *, qint32 line) { lines.append(line); }));
        };
        EXPECT_EQ(Call(QString::fromLatin1(r.Name)), Variant(9));
        Runner()->SetOnExecuteLine(TMethod{});
        EXPECT_TRUE(lines.contains(r.Line) && lines.contains(r.Line + 1)) << lines.size();
    }
}

// What a site remembers is let go when the component is freed or another takes its name,
// when the member is registered anew, and when the named item is replaced.
TEST_F(PascalMembers, ASiteLetsGoWhenObjectsNamesItemsOrRegistrationsChange)
{
    SetText(QStringLiteral("function F; begin result := Probe1.Value + Self.Probe1.Add(0, 0); end;\n"
                           "function G; begin result := Thing.Value; end;"));
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(3));
    // Freed, and a new one of the name made (maybe where the old one was).
    Probe->Free();
    auto *next = new TMemberProbe(Module);
    next->SetName(QStringLiteral("Probe1"));
    next->FValue = 4;
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(4));
    // Renamed away: the other takes the name.
    auto *other = new TMemberProbe(Module);
    other->FValue = 6;
    next->SetName(QStringLiteral("Probe0"));
    other->SetName(QStringLiteral("Probe1"));
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(6));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();

    // The property registered anew under the name: the new reader answers.
    const TClass cls = TMemberProbe::StaticClass();
    TPropertyInfo *value = GetPropertyInfo(cls, QStringLiteral("Value"));
    ASSERT_NE(value, nullptr);
    UnregisterProperty(cls, QStringLiteral("Value"), value);
    TPropertyInfo *tenfold = RegisterNativeProperty<&TMemberProbe::Tenfold>(cls, "Value");
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(60));
    UnregisterProperty(cls, QStringLiteral("Value"), tenfold);
    RegisterNativeProperty<&TMemberProbe::Value, &TMemberProbe::SetValue>(cls, "Value");
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(6));

    // A named item replaced by another of the name, then removed.
    const ComPtr<IDispatch> first = GetObjectDispatch(next), second = GetObjectDispatch(other);
    S->AddItem(QStringLiteral("Thing"), false, first.Get());
    EXPECT_EQ(Call(QStringLiteral("G")), Variant(4));
    Runner()->RemoveItem(QStringLiteral("Thing"));
    Runner()->AddItem(QStringLiteral("Thing"), false, second.Get());
    EXPECT_EQ(Call(QStringLiteral("G")), Variant(6));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
    Runner()->RemoveItem(QStringLiteral("Thing"));
    Call(QStringLiteral("G"));
    ASSERT_FALSE(Errors.isEmpty());
    EXPECT_TRUE(Errors[0].Description.contains(QStringLiteral("Undeclared identifier: Thing")))
        << FirstError().toStdString();
}

// A method of Integer parameters called in a loop takes its integer form while the same
// object stands behind the name and the registration holds: freed and made again, renamed,
// registered anew, or the named item replaced, the new one answers. Arguments that are not
// Integers are converted as the language converts a variant to an Integer.
TEST_F(PascalMembers, AnIntegerMethodFollowsItsObjectAndRegistrationAndConvertsOtherArguments)
{
    SetText(QStringLiteral(
        "function F; var i, s; begin s := 0; for i := 1 to 3 do s := s + Probe1.Scaled(i); result := s; end;\n"
        "function G; var i, s; begin s := 0; for i := 1 to 2 do s := s + Thing.Scaled(i); result := s; end;\n"
        "function ByRef(var n); var i, s; begin s := 0; for i := 1 to 2 do s := s + Probe1.Scaled(n); result := s; "
        "end;\n"
        "function R; var k; begin k := 5; result := ByRef(k); end;\n"
        "function P; var i; begin for i := 1 to 2 do Probe1.Store(i + 6); result := Probe1.Value; end;\n"
        "function W(a); var i, s, b; begin b := a; s := 0; for i := 1 to 2 do s := s + Probe1.Scaled(b); result := s;\n"
        "end;"));
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(3 * (1 + 2 + 3)));
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(3 * (1 + 2 + 3)));
    EXPECT_EQ(Call(QStringLiteral("R")), Variant(2 * 5 * 3));
    EXPECT_EQ(Call(QStringLiteral("P")), Variant(8)); // a method without a result
    Probe->FValue = 3;

    // Freed, and a new one of the name made (maybe where the old one was).
    Probe->Free();
    auto *next = new TMemberProbe(Module);
    next->SetName(QStringLiteral("Probe1"));
    next->FValue = 4;
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(4 * 6));
    // Renamed away: the other takes the name.
    auto *other = new TMemberProbe(Module);
    other->FValue = 6;
    next->SetName(QStringLiteral("Probe0"));
    other->SetName(QStringLiteral("Probe1"));
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(6 * 6));

    // Registered anew under the name: the new method answers, then the old one again.
    const TClass cls = TMemberProbe::StaticClass();
    TMethodInfo *scaled = GetMethodInfo(cls, QStringLiteral("Scaled"));
    ASSERT_NE(scaled, nullptr);
    UnregisterProc(cls, QStringLiteral("Scaled"), scaled);
    TMethodInfo *offset = RegisterNativeMethod<&TMemberProbe::Offset>(cls, "Scaled");
    EXPECT_EQ(Call(QStringLiteral("F")), Variant((1 + 6) + (2 + 6) + (3 + 6)));
    UnregisterProc(cls, QStringLiteral("Scaled"), offset);
    RegisterNativeMethod<&TMemberProbe::Scaled>(cls, "Scaled");
    EXPECT_EQ(Call(QStringLiteral("F")), Variant(6 * 6));

    // A named item replaced by another of the name.
    const ComPtr<IDispatch> first = GetObjectDispatch(next), second = GetObjectDispatch(other);
    S->AddItem(QStringLiteral("Thing"), false, first.Get());
    EXPECT_EQ(Call(QStringLiteral("G")), Variant(4 * 3));
    Runner()->RemoveItem(QStringLiteral("Thing"));
    Runner()->AddItem(QStringLiteral("Thing"), false, second.Get());
    EXPECT_EQ(Call(QStringLiteral("G")), Variant(6 * 3));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();

    // Other arguments: a Double is rounded to the nearest (an even one from a half), a
    // numeric text is read; the integer form is not taken for them.
    const struct {
        const char *Name;
        Variant Argument;
        qint32 Expected; // the argument as an Integer
    } arguments[] = {
        {"Double", Variant(2.6), 3},
        {"Double at a half", Variant(2.5), 2},
        {"text", Variant(QStringLiteral("7")), 7},
        {"Integer", Variant(9), 9},
    };
    for (const auto &a : arguments) {
        SCOPED_TRACE(a.Name);
        EXPECT_EQ(Call(QStringLiteral("W"), {a.Argument}), Variant(2 * 6 * a.Expected));
    }
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
    Errors.clear();
    Call(QStringLiteral("W"), {Variant(QStringLiteral("seven"))});
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].Description.startsWith(QStringLiteral("Could not convert variant of type (OleStr)")))
        << Errors[0].Description.toStdString();
    EXPECT_EQ(Errors[0].Line, 6);
}

} // namespace vel::test
