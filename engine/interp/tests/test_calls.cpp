// Calls by name: named objects, with-objects, receivers, errors and their
// handler, default members, and script -> native -> script nesting.
#include "engine/interp/tests/InterpTestUtil.h"
#include "engine/pcode/Opcodes.h"
#include <algorithm>

using namespace vel;
using namespace vel::test;

namespace {

// An object with Caption, Count, a method that adds one to its by-reference
// argument, a method that fails, and a default member over a small map.
ComPtr<TTestObject> MakeObj()
{
    // Each call builds a new object with its own properties and item map, so a caption put by one
    // case cannot show up in the next.
    auto obj = NewObject();
    obj->AddProperty(QStringLiteral("Caption"), Variant(QStringLiteral("start")));
    obj->AddProperty(QStringLiteral("Count"), Variant(3));
    // The argument arrives as a reference, so Deref fetches the number behind it. Storing into
    // a[0] is what carries the result back to the script: two calls on x = 1 give 2, then 3.
    obj->Add(QStringLiteral("Inc"), [](uint16_t, std::vector<Variant> &a) {
        a[0] = Variant(a[0].Deref().AsInteger() + 1);
        return Variant();
    });
    obj->Add(QStringLiteral("Fail"), [](uint16_t, std::vector<Variant> &) -> Variant {
        throw Exception(QStringLiteral("failed"));
    });
    // The map is shared with the lambda, which keeps it alive after MakeObj returns and for as
    // long as the default member can be called.
    auto items = std::make_shared<QMap<int, Variant>>();
    obj->SetDefault([items](uint16_t flags, std::vector<Variant> &a) {
        // One handler serves both directions of the default member. For o[2] := 'two' the index is
        // a[0] and the new value is the last argument; a read has only the index.
        if (flags & DISPATCH_PROPERTYPUT) {
            (*items)[a[0].AsInteger()] = a.back();
            return Variant();
        }
        // An index never stored gives 'none' and adds nothing to the map, which is why o[5] prints
        // 'none' after only o[2] was set.
        return items->value(a[0].AsInteger(), Variant(QStringLiteral("none")));
    });
    return obj;
}

// Name becomes part of the test's name, so it must be unique in the list and hold only letters,
// digits and underscores. Printed joins the output lines with '\n', the form Run returns.
struct CallCase {
    const char *Name;
    const char16_t *Source;
    const char16_t *Printed;
};

// The cases below register under the prefix Forms/, so the plain TESTs further down can use the
// same suite name without clashing with this fixture class.
class CallsByName : public ::testing::TestWithParam<CallCase> {};

TEST_P(CallsByName, Print)
{
    TScript s(QString::fromUtf16(GetParam().Source));
    s.Host.Items[QStringLiteral("Obj")] = MakeObj();
    EXPECT_EQ(s.Run(), QString::fromUtf16(GetParam().Printed));
    EXPECT_TRUE(s.Host.Errors.isEmpty()) << s.Host.Errors.join(u'\n').toStdString();
    // Right output alone would not show an entry left behind by a call or a with, so the dispatch,
    // with and value stacks must all be back at zero.
    TBinProgThreadVars &t = s.Interp->GetThreadVars();
    EXPECT_EQ(t.DispatchStack.Count(), 0);
    EXPECT_EQ(t.WithStack.Count(), 0);
    EXPECT_EQ(t.ValueStack.Count(), 0);
}

// A failure thrown by a native member reaches ExceptionMessage as class name, CR LF and text
// ("Exception\r\nfailed"), while an unknown name gives its message alone. The expected strings
// depend on that difference.
INSTANTIATE_TEST_SUITE_P(Forms, CallsByName, ::testing::Values(
    CallCase{"PropertyGetAndPut", u"begin Print(Obj.Caption, Obj.Count); Obj.Caption := 'new'; Print(Obj.Caption) end.",
             u"start 3\nnew"},
    CallCase{"ByReferenceArgument", u"var x; begin x := 1; Obj.Inc(x); Obj.Inc(x); Print(x) end.",
             u"3"},
    CallCase{"ObjectInVariable", u"var o; begin o := Obj; o.Caption := 'via var'; Print(o.Caption, o.Count + 1) end.",
             u"via var 4"},
    CallCase{"WithObject", u"begin with Obj do begin Caption := 'with'; Print(Caption, Count) end; Print(Obj.Caption) end.",
             u"with 3\nwith"},
    CallCase{"DefaultMember", u"var o; begin o := Obj; o[2] := 'two'; Print(o[2], o[5]) end.",
             u"two none"},
    CallCase{"ErrorInsideTryIsAScriptException", u"begin try Obj.Fail; Print('no') except Print('caught', ExceptionMessage) end end.",
             u"caught Exception\r\nfailed"},
    CallCase{"UnknownNameInsideTry", u"begin try Nobody(1) except Print(ExceptionMessage) end end.",
             u"Undeclared identifier: Nobody"},
    // A failed call leaves its pushed entry behind; the handler drops it, so the next bare
    // name inside the with reaches the with-object and not that stale entry.
    CallCase{"CaughtFailureLeavesNoStaleReceiver",
             u"begin with Obj do begin try Fail(1) except end; Caption := 'after'; Print(Caption) end end.",
             u"after"}),
    [](const auto &info) { return std::string(info.param.Name); });

// HandleErrors is not set here, so the host records the error as "name|message" and the run ends
// before the second Print.
TEST(CallsByName, DeclinedErrorStopsTheRunAfterTheInstruction)
{
    TScript s(QStringLiteral("begin Print('before'); Nobody; Print('after') end."));
    s.Run();
    EXPECT_EQ(s.Host.Output, QStringList{QStringLiteral("before")});
    EXPECT_EQ(s.Host.Errors, QStringList{QStringLiteral("Nobody|Undeclared identifier: Nobody")});
    const TProgList &code = s.Interp->Prog().Instructions();
    // This takes the first ocScriptInvoke2 in the program as the call of Nobody, so nothing before
    // it in the script may compile to that opcode. ErrorIndex must be the index of this very
    // instruction, not of the one after it.
    const auto call = std::find_if(code.begin(), code.end(), [](const TProgItem &i) { return i.Opcode == ocScriptInvoke2; });
    EXPECT_EQ(s.Interp->GetThreadVars().ErrorIndex, qint32(call - code.begin()));
    EXPECT_EQ(s.Interp->StackCount(), 0);
}

// The same kind of failure with the host accepting it: the error is still recorded once, but
// 'after' is printed too.
TEST(CallsByName, HandledErrorLetsTheRunGoOn)
{
    TScript s(QStringLiteral("begin Print('before'); Obj.Fail; Print('after') end."));
    s.Host.Items[QStringLiteral("Obj")] = MakeObj();
    s.Host.HandleErrors = true;
    s.Run();
    EXPECT_EQ(s.Host.Output, (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
    EXPECT_EQ(s.Host.Errors, QStringList{QStringLiteral("Fail|failed")});
}

TEST(CallsByName, PropertyPutNamesItsValue)
{
    TScript s(QStringLiteral("begin Obj.Caption := 1 end."));
    // The local pointer is kept so that the test can ask the object what it received once the run
    // is over.
    auto obj = MakeObj();
    s.Host.Items[QStringLiteral("Obj")] = obj;
    s.Run();
    // Dispatch convention wants the new value of a property put passed as a named argument, so
    // exactly one must have arrived.
    EXPECT_EQ(obj->LastNamedArgs, 1);
}

TEST(CallsByName, ScriptNativeScriptNesting)
{
    TScript s(QStringLiteral("procedure Callback(v); begin Print('callback', v) end;\n"
                             "procedure Boom; begin raise ('nested boom') end;\n"
                             "procedure Outer; begin\n"
                             "  try Obj.Call('Callback'); Print('back'); Obj.Call('Boom'); Print('no')\n"
                             "  except Print('outer', ExceptionMessage) end;\n"
                             "  Print('outer end') end;\n"
                             "begin Outer; Print('main end') end."));
    auto obj = NewObject();
    // This closes the loop: script calls native code, which re-enters the same interpreter while
    // the outer run is still active. The 42 becomes v in Callback; Boom has no parameters, so
    // there it is surplus.
    obj->Add(QStringLiteral("Call"), [&s](uint16_t, std::vector<Variant> &a) {
        return s.Call(a[0].AsString(), {Variant(42)});
    });
    s.Host.Items[QStringLiteral("Obj")] = obj;
    s.Run();
    // The nested failure reaches the outer try only as the error of the call that made it.
    EXPECT_EQ(s.Host.Output, (QStringList{QStringLiteral("callback 42"), QStringLiteral("back"),
                                          QStringLiteral("outer Exception\r\nnested boom"),
                                          QStringLiteral("outer end"), QStringLiteral("main end")}));
    // Both the nested call that returned and the one that raised must have given back their slots.
    EXPECT_EQ(s.Interp->StackCount(), 0);
}

} // namespace
