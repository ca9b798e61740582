/*
 * Tests the designer component that holds a script, from its language and text to the handlers it
 * writes. The designer passes script, events and error handlers on to its script component and
 * keeps a code designer that fits the current language. The memo variant edits a copy in an editor
 * while active and writes it back when deactivated. The remaining tests cover the property editors
 * that offer languages, routines and events, and the handlers made for a designed component. Stub
 * runners are registered before the first test, because languages are looked up in a registry that
 * all tests share.
 */
#include "CodeDesignerTestUtil.h"
#include "engine/designers/PascalCodeDesigners.h"
#include "engine/designers/ScriptCodeDesigners.h"
#include "engine/designers/ScriptCodeEditor.h"
#include "engine/designers/ScriptDesigner.h"
#include "engine/designers/ScriptPropertyEditors.h"
#include "engine/parsers/LanguageParsers.h"
#include "engine/scripter/EventItems.h"
#include "engine/scripter/Notifiers.h"
#include "engine/scripter/RunnerRegistry.h"
#include "platform/vcl/Collection.h"
#include <QTextBlock>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::test;

namespace {

// One runner class per language: the registry keeps a class's attributes once.
#define STUB_RUNNER(Name)                                                  \
    class Name : public TScriptRunner {                                    \
        VEL_CLASS(Name, TScriptRunner)                                     \
    public:                                                                \
        Name(TDCScripter *S, const QString &N) : TScriptRunner(S, N) {}    \
        bool ParseScript(const QString &) override { return true; }        \
        void GetVarList(TStrings &) override {}                            \
    };                                                                     \
    VEL_PUBLISHED(Name) {}
// The first two stand for languages that have a code designer. The xyz one is a language with a
// runner but no designer, which the tests need as a case of its own.
STUB_RUNNER(TStubVbsRunner)
STUB_RUNNER(TStubPasRunner)
STUB_RUNNER(TStubXyzRunner)

class TStubModule : public TComponent {
    // Plays the designed form: it needs nothing but a name and the notifications of a component.
    VEL_CLASS(TStubModule, TComponent)
public:
    using TComponent::TComponent;
};
VEL_PUBLISHED(TStubModule) {}

// An item of a collection the script component owns, naming a component.
class TStubEventItem : public TCollectionItem {
    VEL_CLASS(TStubEventItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    // Only a reference: the item neither creates nor frees the component.
    TComponent *FComponent = nullptr;
};
// The property editors cannot know this class, so the published name "Component" is what lets them
// reach the field.
VEL_PUBLISHED(TStubEventItem) { p.Property("Component", &TStubEventItem::FComponent); }

class ScriptDesigner : public ::testing::Test {
protected:
    // Runs once for the whole suite. The registry outlasts the tests, so a description that is
    // already present is left alone and not registered a second time.
    static void SetUpTestSuite()
    {
        // The languages the tests switch between; a real runner of the same name serves as well.
        const struct {
            TScriptRunClass Class;
            const char *Extension, *Description;
        } runners[] = {{RunnerClassOf<TStubVbsRunner>(), "vbs", "VBScript"},
                       {RunnerClassOf<TStubPasRunner>(), "pas", "DelphiScript"},
                       {RunnerClassOf<TStubXyzRunner>(), "xyz", "NoDesignerScript"}};
        for (const auto &r : runners)
            if (!FindScriptRunnerByAttribute(SRunnerDescription, QString::fromLatin1(r.Description)))
                RegisterScriptRunner(r.Class, QString::fromLatin1(r.Extension), QString::fromLatin1(r.Description));
    }
};

// Frees the component at the end of the test through Free. Locals go in reverse order, so whatever
// is declared after a TOwned is destroyed before its component.
template <class D> struct TOwned {
    TOwned() : P(new D(nullptr)) {}
    ~TOwned() { P->Free(); }
    D *operator->() const { return P; }
    D *P;
};

} // namespace

TEST_F(ScriptDesigner, StartsWithVBScriptAndItsCodeDesigner)
{
    // Nothing is set on the designer in this test: language, code designer and script binding must
    // all be in place straight after construction.
    TOwned<TDCScriptDsgn> d;
    EXPECT_EQ(d->GetLanguage(), "VBScript");
    ASSERT_NE(d->CodeDesigner(), nullptr);
    EXPECT_EQ(d->CodeDesigner()->ClassType(), TVbsCodeDesigner::StaticClass());
    EXPECT_EQ(d->CodeDesigner()->Owner(), d.P);
    EXPECT_EQ(d->CodeDesigner()->GetStrings(), d->GetScript());
    EXPECT_EQ(d->Scripter(), d->GetScripter());
    // The class comes back through the second argument, which starts as null so that a call that
    // fills nothing in would be noticed.
    TClass asked = nullptr;
    d->GetCodeDesignerClass(nullptr, asked);
    EXPECT_EQ(asked, TVbsCodeDesigner::StaticClass());
}

TEST_F(ScriptDesigner, TheCodeDesignerFollowsTheLanguage)
{
    TOwned<TDCScriptDsgn> d;
    TCodeDesigner *vbs = d->CodeDesigner();
    // Setting the language it already has must not rebuild the code designer, hence the comparison
    // of pointers and not of classes.
    d->SetLanguage("VBScript");
    EXPECT_EQ(d->CodeDesigner(), vbs);
    d->SetLanguage("DelphiScript");
    ASSERT_NE(d->CodeDesigner(), nullptr);
    EXPECT_EQ(d->CodeDesigner()->ClassType(), TDelphiCodeDesigner::StaticClass());
    EXPECT_EQ(d->GetScripter()->Language(), "DelphiScript");
    // One language has a runner without a designer, the other is not registered at all. Both end
    // with no code designer, and the one from DelphiScript must not linger.
    const struct {
        const char *Language;
    } none[] = {{"NoDesignerScript"}, {"Klingon"}};
    for (const auto &n : none) {
        d->SetLanguage(QString::fromLatin1(n.Language));
        EXPECT_EQ(d->CodeDesigner(), nullptr) << n.Language;
        EXPECT_EQ(d->CodeDesignerClass(), nullptr) << n.Language;
    }
    // Through the published property, as a stream sets it.
    SetStrProp(d.P, "Language", "VBScript");
    ASSERT_NE(d->CodeDesigner(), nullptr);
    EXPECT_EQ(d->CodeDesigner()->ClassType(), TVbsCodeDesigner::StaticClass());
}

TEST_F(ScriptDesigner, ScriptAndHandlersAreTheScriptComponents)
{
    TOwned<TDCScriptDsgn> d;
    // SetScript copies the lines. The list is changed after the call to prove it: the added line
    // must not appear in the script.
    TStringList lines({"Sub A", "End Sub"});
    d->SetScript(&lines);
    lines.Add("changed later");
    EXPECT_EQ(d->GetScript()->ToStringList(), QStringList({"Sub A", "End Sub"}));
    EXPECT_EQ(d->GetScript(), d->GetScripter()->Script());

    const TMethod handler = TScriptErrorHandler::FromFunction([](TObject *, const EXCEPINFO &, qint32, qint32, bool &) {});
    d->SetOnError(handler);
    EXPECT_EQ(d->GetScripter()->OnError, handler);
    const TPropInfo *prop = GetPropInfo(d.P, "OnGetUserVar");
    ASSERT_NE(prop, nullptr);
    const TMethod reader = TGetUserVarProc::FromFunction([](const QString &, qint32, Variant &) {});
    // Assigned by way of the designer's property, yet it must arrive in the script component,
    // since that is where the script finds its handlers.
    prop->SetMethod(d.P, reader);
    EXPECT_EQ(d->GetScripter()->OnGetUserVar, reader);
    EXPECT_EQ(d->GetEvents(), d->GetScripter()->Events());
    TOwned<TDCScripter> other;
    TEventItem *item = other->Events()->AddItem();
    item->SetEvent("OnClick");
    item->SetScriptMethod("Button1Click");
    // The items are copied as well: the collection gets an item of its own with the same method
    // name, so freeing the other script component cannot affect it.
    d->SetEvents(other->Events());
    ASSERT_EQ(d->GetEvents()->Count(), 1);
    EXPECT_NE(d->GetEvents()->GetItem(0), item);
    EXPECT_EQ(d->GetEvents()->GetItem(0)->ScriptMethod(), "Button1Click");
    // These names must be published on the designer itself, or a stream could not load them.
    for (const char *name : {"Script", "Language", "Events", "OnError", "OnGetUserVarID", "OnSetUserVar", "OnGetUnitFileName", "OnShowSource"})
        EXPECT_NE(GetPropInfo(d.P, name), nullptr) << name;
}

TEST_F(ScriptDesigner, CodeDesignerEditsShowTheirSourceAndKnowTheDesignedModule)
{
    TOwned<TDCScriptDsgn> d;
    auto *module = new TStubModule(nullptr);
    module->SetName("Form1");
    // The Delphi designer writes handlers as methods of the module's class, so it needs the
    // module. The name "Form1" gives the prefix "TForm1." in the header checked below.
    d->SetDesignedComponent(module);
    d->SetLanguage("DelphiScript");
    EXPECT_EQ(d->CodeDesigner()->ModuleOwner(), module);
    d->GetScript()->SetText("implementation\nend.");
    QPoint shown(-1, -1);
    d->OnShowSource = TShowSourceEvent::FromFunction([&](TObject *, qint32 x, qint32 y) { shown = {x, y}; });
    const TEventTypeDesc e = NotifyEvent();
    d->CodeDesigner()->CreateMethod("FormShow", &e);
    EXPECT_EQ(d->GetScript()->Get(2), "procedure TForm1.FormShow(Sender: TObject);");
    EXPECT_EQ(shown, QPoint(0, 4)); // the new body
    // The module is freed while the designer lives on, and neither the designer nor its code
    // designer may keep the pointer.
    module->Free();
    EXPECT_EQ(d->DesignedComponent(), nullptr);
    EXPECT_EQ(d->CodeDesigner()->ModuleOwner(), nullptr);
}

TEST_F(ScriptDesigner, MemoDesignerEditsACopyWhileActive)
{
    TOwned<TDCMemoScriptDsgn> d;
    EXPECT_EQ(d->ParserClass(), TVBScriptParser::StaticClass());
    d->GetScript()->SetText("Sub Kept\n  x = 1\nEnd Sub");
    int closedNotices = 0;
    // The callback holds references to locals of this test, so it has to be unregistered before
    // they go out of scope. The sender is compared too, since a notifier also hears of other
    // designers.
    const int cookie = RegisterNotifier([&](TPersistent *sender, int code, const void *, int) {
        if (code == ScriptEditorClosedNotifyCode && sender == d.P)
            ++closedNotices;
    });

    // Activation creates the editor, fills it from the script and points the code designer at the
    // editor's lines, so the edits below do not touch the script.
    d->SetActive(true);
    ASSERT_NE(d->Editor(), nullptr);
    EXPECT_TRUE(d->Active());
    EXPECT_EQ(d->GetCodeStrings(), d->Editor()->Lines());
    EXPECT_EQ(d->CodeDesigner()->GetStrings(), d->Editor()->Lines());
    EXPECT_EQ(d->Editor()->SyntaxParser(), d->SyntaxParser());
    EXPECT_EQ(d->Editor()->CodeDesignerClass(), TVbsCodeDesigner::StaticClass());

    const TEventTypeDesc e = NotifyEvent();
    d->CodeDesigner()->CreateMethod("Unused", &e);
    d->CodeDesigner()->CreateMethod("Edited", &e);
    // Goes in just before the last "End Sub" and makes Edited a method with content. Unused stays
    // empty.
    d->Editor()->Lines()->Insert(d->Editor()->Lines()->Count() - 1, "  y = 2");
    EXPECT_EQ(d->Editor()->CaretPos(), QPoint(0, 9));
    EXPECT_EQ(d->GetScript()->Count(), 3);  // the script waits for the save

    // Deactivation saves the lines into the script, drops empty handlers, frees the editor and
    // binds the code designer to the script again. Both separators remain, which explains the two
    // blank lines in the expected text: only the three lines of Unused go.
    d->SetActive(false);
    EXPECT_EQ(d->Editor(), nullptr);
    EXPECT_FALSE(d->Active());
    EXPECT_EQ(closedNotices, 1);
    // Saved, without the handler that stayed empty.
    EXPECT_EQ(d->GetScript()->ToStringList(),
              QStringList({"Sub Kept", "  x = 1", "End Sub", "", "", "Sub Edited(Sender)", "", "  y = 2", "End Sub"}));
    EXPECT_EQ(d->CodeDesigner()->GetStrings(), d->GetScript());
    UnregisterNotifier(cookie);

    // The parser follows the language just as the code designer does.
    d->SetLanguage("DelphiScript");
    EXPECT_EQ(d->ParserClass(), TDelphiParser::StaticClass());
    ASSERT_NE(d->SyntaxParser(), nullptr);
    EXPECT_EQ(d->SyntaxParser()->Owner(), d.P);
}

TEST_F(ScriptDesigner, AnEditorFreedElsewhereDeactivatesTheDesigner)
{
    TOwned<TDCMemoScriptDsgn> d;
    d->SetActive(true);
    ASSERT_NE(d->Editor(), nullptr);
    // The editor goes without a call to SetActive, as when its owner closes it. The designer must
    // notice, forget the pointer and return the code designer to the script.
    d->Editor()->Free();
    EXPECT_EQ(d->Editor(), nullptr);
    EXPECT_EQ(d->CodeDesigner()->GetStrings(), d->GetScript());
}

TEST_F(ScriptDesigner, PropertyEditorsListLanguagesAndRoutines)
{
    TDCScripterLanguageEdit languages(nullptr, "Language");
    EXPECT_TRUE(languages.GetAttributes() & paValueList);
    const QStringList offered = languages.Values();
    // The expected list is built from the registry and not written out, because other runners may
    // be registered in the same program.
    QStringList registered;
    for (TScriptRunClass r : RegisteredScriptRunners())
        registered << ScriptRunnerAttribute(r, SRunnerDescription);
    registered.sort(Qt::CaseInsensitive);
    EXPECT_EQ(offered, registered);
    EXPECT_TRUE(offered.contains("VBScript"));
    EXPECT_TRUE(offered.contains("DelphiScript"));

    TOwned<TDCScriptDsgn> d;
    d->GetScript()->SetText("Sub B(Sender)\nEnd Sub\nSub A\nEnd Sub");
    // Routines come in the order of the text, unlike the languages, which are sorted.
    EXPECT_EQ(GetScriptRoutineNames(d->GetScripter()), QStringList({"B", "A"}));
    // Without a code designer nothing can read the text, so the list is empty though the script
    // still holds both routines.
    d->SetLanguage("NoDesignerScript");
    EXPECT_EQ(GetScriptRoutineNames(d->GetScripter()), QStringList());

    // Supplies the script component directly, so the editor can be tested without an edited object
    // to find it through.
    struct TOnScripter : TScriptMethodProperty {
        TOnScripter(TDCScripter *S) : TScriptMethodProperty(nullptr, "ScriptMethod"), S(S) {}
        TDCScripter *GetScripter() override { return S; }
        TDCScripter *S;
    };
    d->SetLanguage("VBScript");
    EXPECT_EQ(TOnScripter(d->GetScripter()).Values(), QStringList({"B", "A"}));
    // With no object there is no script to search, and the result is an empty list and not an
    // error.
    EXPECT_EQ(TScriptMethodProperty(nullptr, "ScriptMethod").Values(), QStringList());

    // Found by the edited object's class and the property's name.
    const auto languageOfDesigner = CreateScriptPropertyEditor(d.P, "language");
    ASSERT_NE(languageOfDesigner, nullptr);
    EXPECT_EQ(languageOfDesigner->Values(), offered);
    EXPECT_NE(CreateScriptPropertyEditor(d->GetScripter(), "Language"), nullptr);
    // A property without a special editor gives null, and so does a null object, so callers have
    // to test the result.
    EXPECT_EQ(CreateScriptPropertyEditor(d.P, "Script"), nullptr);
    EXPECT_EQ(CreateScriptPropertyEditor(nullptr, "Language"), nullptr);
}

TEST_F(ScriptDesigner, EventItemEditorsListTheScriptsRoutinesAndTheComponentsEvents)
{
    TOwned<TDCScriptDsgn> d;
    d->GetScript()->SetText("Sub Handler(Sender)\nEnd Sub");
    // The collection's owner is the path to the script: from the item to its collection and on to
    // the script component that owns it.
    TOwnedCollection items(d->GetScripter(), TStubEventItem::StaticClass());
    auto *item = new TStubEventItem(&items);
    EXPECT_EQ(TEventItemMethodProperty(item, "ScriptMethod").Values(), QStringList({"Handler"}));
    TEventItem *real = d->GetEvents()->AddItem();
    EXPECT_EQ(CreateScriptPropertyEditor(real, "ScriptMethod")->Values(), QStringList({"Handler"}));
    ASSERT_NE(CreateScriptPropertyEditor(real, "Event"), nullptr);
    EXPECT_TRUE(CreateScriptPropertyEditor(real, "Event")->Values().isEmpty());
    // This collection has no owner, so the search for a script ends here with an empty list.
    TCollection loose(TStubEventItem::StaticClass());
    EXPECT_EQ(TEventItemMethodProperty(new TStubEventItem(&loose), "ScriptMethod").Values(), QStringList());

    // The item names no component yet, so there are no events to offer.
    EXPECT_EQ(TEventItemEventProperty(item, "Event").Values(), QStringList());
    // The script component serves as the target because it publishes events as well as plain
    // properties. Events must be listed and "Language" must not.
    item->FComponent = d->GetScripter();
    const QStringList events = TEventItemEventProperty(item, "Event").Values();
    EXPECT_TRUE(events.contains("OnError"));
    EXPECT_TRUE(events.contains("OnGetUserVar"));
    EXPECT_FALSE(events.contains("Language"));
    QStringList sorted = events;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(events, sorted);
}

TEST_F(ScriptDesigner, TheEditorWidgetShowsAndTakesTheText)
{
    TOwned<TDCMemoScriptDsgn> d;
    d->GetScript()->SetText("Sub A\n  x = 1\nEnd Sub");
    d->SetActive(true);
    ASSERT_NE(d->Editor(), nullptr);
    QPlainTextEdit *widget = d->Editor()->Show();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->toPlainText(), "Sub A\n  x = 1\nEnd Sub");
    // The arguments are column and line, both from 0: 2 and 1 put the cursor before the "x" of the
    // second line.
    d->ShowSourceEvent(nullptr, 2, 1);
    EXPECT_EQ(widget->textCursor().blockNumber(), 1);
    EXPECT_EQ(widget->textCursor().positionInBlock(), 2);

    // Typing into the widget must reach the editor's lines at once, since the save on deactivation
    // takes the text from there.
    widget->setPlainText("Sub A\n  x = 2\nEnd Sub");
    EXPECT_EQ(d->Editor()->Lines()->Get(1), "  x = 2");
    d->SetActive(false);
    EXPECT_EQ(d->GetScript()->ToStringList(), QStringList({"Sub A", "  x = 2", "End Sub"}));
}

TEST_F(ScriptDesigner, HandlersMadeThroughTheDesignerAreWrittenAndBound)
{
    TOwned<TDCScriptDsgn> d;
    auto *form = new TStubModule(nullptr);
    form->SetName("Form1");
    d->SetDesignedComponent(form);
    int changes = 0;
    // Set after the designed component, so that assignment is not part of the count.
    d->OnChange = TNotifyEvent::FromFunction([&](TObject *) { ++changes; });

    // TDCScripter's own OnError stands in for a form's event here.
    d->CreateEventHandler(d->GetScripter(), "OnError", "ScriptFailed");
    // The parameter names come from the type of the event: vbs writes them without types.
    EXPECT_EQ(d->GetScript()->Get(0), "Sub ScriptFailed(Sender, ExcepInfo, CharNo, LineNo, Handled)");
    ASSERT_EQ(d->GetEvents()->Count(), 1);
    EXPECT_TRUE(SameText(d->GetEvents()->GetItem(0)->ScriptMethod(), "ScriptFailed"));
    // The same name for the same event again: the method is found, so the text keeps its three
    // lines of header, blank and "End Sub".
    d->CreateEventHandler(d->GetScripter(), "OnError", "ScriptFailed");
    EXPECT_EQ(d->GetScript()->Count(), 3);  // shown, not written twice

    // A rename has two places to change, the header in the script and the method name in the event
    // item. If one were missed, the event would call a routine that no longer exists.
    d->RenameEventHandler("ScriptFailed", "OnScriptError");
    EXPECT_EQ(d->GetScript()->Get(0), "Sub OnScriptError(Sender, ExcepInfo, CharNo, LineNo, Handled)");
    EXPECT_TRUE(SameText(d->GetEvents()->GetItem(0)->ScriptMethod(), "OnScriptError"));
    // The total over both creations and the rename.
    EXPECT_EQ(changes, 3);
    // Asking for the old name after the rename must still give an ID that leads to some name;
    // which one is left open here.
    EXPECT_NE(d->FormDesigner().EventNameByID(d->FormDesigner().EventID("ScriptFailed")), "");
    form->Free();
}
