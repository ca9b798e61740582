// The script designers (a form designer with a scripter and a code designer kept in step) and
// their memo variants.
#include "engine/designers/ScriptDesigner.h"
#include "engine/designers/CodeDesignerRegistry.h"
#include "engine/designers/ScriptCodeEditor.h"
#include "engine/parsers/StringsParser.h"
#include "engine/scripter/EventItems.h"
#include "engine/scripter/Notifiers.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel {

namespace {

// Pairs a form designer with a scripter and a code designer whose class follows the scripter's
// language. A language change ends in UpdateCodeDesigner, which swaps the code designer when its
// class differs and then binds it to the lines GetCodeStrings returns. The memo variant overrides
// GetCodeStrings, so while its editor is open the code designer works on the editor's copy instead
// of the stored script. For that reason UpdateCodeDesigner has to run again after the editor opens
// or closes. Components freed here are first detached from the fields that refer to them.
template <class D> void PublishScriptProperties(TClassBuilder<D> &p)
{
    p.Property("Script", &D::GetScript, &D::SetScript);
    p.Property("Language", &D::GetLanguage, &D::SetLanguage);
    p.Property("Events", &D::GetEvents, &D::SetEvents);
    p.template Event<TScriptErrorHandler>("OnError", &D::GetOnError, &D::SetOnError);
    p.template Event<TGetUserVarIDProc>("OnGetUserVarID", &D::GetOnGetUserVarID, &D::SetOnGetUserVarID);
    p.template Event<TGetUserVarProc>("OnGetUserVar", &D::GetOnGetUserVar, &D::SetOnGetUserVar);
    p.template Event<TSetUserVarProc>("OnSetUserVar", &D::GetOnSetUserVar, &D::SetOnSetUserVar);
    p.template Event<TGetUnitFileNameProc>("OnGetUnitFileName", &D::GetOnGetUnitFileName, &D::SetOnGetUnitFileName);
    p.template Event<TShowSourceEvent>("OnShowSource", &D::OnShowSource);
}

} // namespace

// The custom bases publish no script properties of their own. That matters to
// TCustomMemoScriptDesigner::SetActive, which looks for a published "Script" on the designer first
// and falls back to the scripter's.
VEL_PUBLISHED(TCustomScriptDesigner) {}
VEL_PUBLISHED(TDCLiteScriptDsgn) { PublishScriptProperties(p); }
VEL_PUBLISHED(TDCScriptDsgn) {}
VEL_PUBLISHED(TCustomMemoScriptDesigner) {}
VEL_PUBLISHED(TDCLiteMemoScriptDsgn) { PublishScriptProperties(p); }
VEL_PUBLISHED(TDCMemoScriptDsgn) {}

// ---------------------------------------------------------------- TCustomScriptDesigner

TCustomScriptDesigner::TCustomScriptDesigner(TComponent *AOwner) : TCustomLiteDesigner(AOwner)
{
    // Made without an owner, so no component frees it by ownership; the destructor does.
    auto *scripter = new TDCScripter(nullptr);
    // Must come before SetLanguage, which returns at once while there is no scripter.
    SetScripter(scripter);
    scripter->AddRef();
    scripter->SetModule(AOwner);
    // Virtual calls made from this constructor reach this class's UpdateCodeDesigner, not the memo
    // override.
    SetLanguage(QStringLiteral("VBScript"));
}

TCustomScriptDesigner::~TCustomScriptDesigner()
{
    // The code designer goes first because it works on the scripter's lines. It is detached before
    // Free so that CodeDesigner() never hands out a freed object.
    if (TCodeDesigner *cd = CodeDesigner()) {
        SetCodeDesigner(nullptr);
        cd->Free();
    }
    // The form designer lets go of the scripter before it is freed. FScripter is a QPointer, so it
    // is already null if the scripter was destroyed elsewhere.
    SetFormScripter(nullptr);
    if (FScripter)
        FScripter->Free();
}

void TCustomScriptDesigner::SetDesignedComponent(TComponent *Value)
{
    // The base takes the value first, because RealDesignedComponent is asked for the result
    // afterwards and may differ from Value.
    inherited::SetDesignedComponent(Value);
    if (TCodeDesigner *cd = CodeDesigner())
        cd->SetModuleOwner(RealDesignedComponent());
}

void TCustomScriptDesigner::SetScripter(TDCScripter *Value)
{
    // Only the references change here. The code designer keeps its class and lines until the next
    // UpdateCodeDesigner.
    FScripter = Value;
    SetFormScripter(Value);
}

QString TCustomScriptDesigner::GetLanguage() const { return FScripter ? FScripter->Language() : QString(); }

void TCustomScriptDesigner::SetLanguage(const QString &Name)
{
    if (!FScripter || Name == FScripter->Language())
        return;
    // The scripter must have the new language before the update, which derives the code designer
    // class from the scripter.
    FScripter->SetLanguage(Name);
    UpdateCodeDesigner();
}

TStrings *TCustomScriptDesigner::GetScript() const { return FScripter ? FScripter->Script() : nullptr; }

void TCustomScriptDesigner::SetScript(TStrings *Value)
{
    if (FScripter)
        FScripter->SetScript(Value);
}

TEventItems *TCustomScriptDesigner::GetEvents() const { return FScripter ? FScripter->Events() : nullptr; }

void TCustomScriptDesigner::SetEvents(TEventItems *Value)
{
    if (FScripter)
        FScripter->SetEvents(Value);
}

// The pointer to member selects the handler field, so one getter and one setter serve all the
// forwarded events.
TMethod TCustomScriptDesigner::ScripterEvent(TMethod TDCScripter::*Event) const
{
    return FScripter ? FScripter->*Event : TMethod{};
}
void TCustomScriptDesigner::SetScripterEvent(TMethod TDCScripter::*Event, const TMethod &Value)
{
    if (FScripter)
        FScripter->*Event = Value;
}

TMethod TCustomScriptDesigner::GetOnError() const
{
    return ScripterEvent(&TDCScripter::OnError);
}
void TCustomScriptDesigner::SetOnError(const TMethod &Value)
{
    SetScripterEvent(&TDCScripter::OnError, Value);
}
TMethod TCustomScriptDesigner::GetOnGetUserVarID() const
{
    return ScripterEvent(&TDCScripter::OnGetUserVarID);
}
void TCustomScriptDesigner::SetOnGetUserVarID(const TMethod &Value)
{
    SetScripterEvent(&TDCScripter::OnGetUserVarID, Value);
}
TMethod TCustomScriptDesigner::GetOnGetUserVar() const
{
    return ScripterEvent(&TDCScripter::OnGetUserVar);
}
void TCustomScriptDesigner::SetOnGetUserVar(const TMethod &Value)
{
    SetScripterEvent(&TDCScripter::OnGetUserVar, Value);
}
TMethod TCustomScriptDesigner::GetOnSetUserVar() const
{
    return ScripterEvent(&TDCScripter::OnSetUserVar);
}
void TCustomScriptDesigner::SetOnSetUserVar(const TMethod &Value)
{
    SetScripterEvent(&TDCScripter::OnSetUserVar, Value);
}
TMethod TCustomScriptDesigner::GetOnGetUnitFileName() const
{
    return ScripterEvent(&TDCScripter::OnGetUnitFileName);
}
void TCustomScriptDesigner::SetOnGetUnitFileName(const TMethod &Value)
{
    SetScripterEvent(&TDCScripter::OnGetUnitFileName, Value);
}

TStrings *TCustomScriptDesigner::GetCodeStrings() { return GetScript(); }

void TCustomScriptDesigner::ShowSourceEvent(TObject *, qint32 x, qint32 y)
{
    // The code designer's event is passed on with this designer as the sender.
    TShowSourceEvent::Call(OnShowSource, this, x, y);
}

// Swaps the code designer only when the class differs, but renews its bindings on every call.
void TCustomScriptDesigner::UpdateCodeDesigner()
{
    const TClass cls = FScripter ? ScripterCodeDesignerClass(FScripter) : nullptr;
    if (cls != FCodeDesignerClass) {
        if (TCodeDesigner *old = CodeDesigner()) {
            // Detached before Free, so nothing reached through CodeDesigner() meets the old one
            // while it is being destroyed.
            SetCodeDesigner(nullptr);
            old->Free();
        }
        FCodeDesignerClass = cls;
        if (cls) {
            TComponent *made = cls->CreateComponent(this);
            auto *cd = dynamic_cast<TCodeDesigner *>(made);
            if (!cd) {
                made->Free();
                // Forgetting the class makes the next call try again instead of taking the failed
                // class for the one in use.
                FCodeDesignerClass = nullptr;
                throw EComponentError(QStringLiteral("%1 is not a code designer").arg(cls->ClassName()));
            }
            SetCodeDesigner(cd);
        }
    }
    // Runs for an unchanged class too, since GetCodeStrings may have switched between the script
    // and an editor's lines. The handler is bound through a pointer to a virtual member, so a memo
    // designer's override receives the event.
    if (TCodeDesigner *cd = CodeDesigner()) {
        cd->OnShowSource = TShowSourceEvent::Bind<&TCustomScriptDesigner::ShowSourceEvent>(this);
        cd->SetStrings(GetCodeStrings());
        cd->SetModuleOwner(RealDesignedComponent());
    }
}

void TCustomScriptDesigner::GetCodeDesignerClass(TObject *, TClass &DesignerClass)
{
    DesignerClass = FCodeDesignerClass;
}

// ---------------------------------------------------------------- TCustomMemoScriptDesigner

TCustomMemoScriptDesigner::TCustomMemoScriptDesigner(TComponent *AOwner) : TCustomScriptDesigner(AOwner)
{
    // The base constructor ran before this class's UpdateCodeDesigner existed.
    UpdateCodeDesigner();
}

TCustomMemoScriptDesigner::~TCustomMemoScriptDesigner()
{
    // FEditor is cleared before Free; otherwise the editor's removal notice would match it in
    // Notification and start SetActive(false) in the middle of destruction.
    if (FEditor) {
        TScriptCodeEditor *editor = FEditor;
        FEditor = nullptr;
        editor->Free();
    }
    SetParserClass(nullptr);
}

void TCustomMemoScriptDesigner::SetActive(bool Value)
{
    // The base stores the new state only at the end, so Active() still gives the old one
    // throughout this block.
    if (Value != Active()) {
        if (Value) {
            auto *editor = new TScriptCodeEditor(nullptr);
            // The script property: the designer's own where it publishes one.
            const bool opened = editor->Open(this, QStringLiteral("Script")) ||
                                editor->Open(GetScripter(), QStringLiteral("Script"));
            if (opened) {
                FEditor = editor;
                editor->FreeNotification(this);
                // With FEditor set, this moves the code designer from the script's lines to the
                // editor's.
                UpdateCodeDesigner();
                // Needed although SetParserClass also hands over the parser: that method returns
                // early when the parser class has not changed.
                editor->SetSyntaxParser(FParser);
                editor->OnGetCodeDesignerClass = [this](TObject *Sender, TClass &cls) {
                    GetCodeDesignerClass(Sender, cls);
                };
            } else {
                // The designer still becomes active below, just without an editor.
                editor->Free();
            }
        } else if (FEditor) {
            // Runs before Save and while the code designer is bound to the editor's lines, so that
            // changes made to them are written back.
            DeleteEmptyEvents();
            FEditor->Save();
            if (FEditor->Close()) {
                TScriptCodeEditor *editor = FEditor;
                FEditor = nullptr;
                editor->Free();
                // Until this call the code designer still refers to the freed editor's lines, so
                // nothing may use it in between.
                UpdateCodeDesigner();
                // Sent last, when the text is saved and the code designer is back on the script.
                BroadCastToNotifiers(this, ScriptEditorClosedNotifyCode, nullptr, 0);
            }
        }
    }
    inherited::SetActive(Value);
}

TStrings *TCustomMemoScriptDesigner::GetCodeStrings()
{
    return FEditor ? FEditor->Lines() : inherited::GetCodeStrings();
}

void TCustomMemoScriptDesigner::ShowSourceEvent(TObject *Sender, qint32 x, qint32 y)
{
    // An open editor takes the position itself, and OnShowSource is then not called.
    if (FEditor) {
        FEditor->ShowSourcePage();
        FEditor->SetCaretPos(x, y);
    } else {
        inherited::ShowSourceEvent(Sender, x, y);
    }
}

void TCustomMemoScriptDesigner::UpdateCodeDesigner()
{
    inherited::UpdateCodeDesigner();
    // Without a code designer the previous parser and its class are kept.
    if (TCodeDesigner *cd = CodeDesigner())
        SetParserClass(cd->GetSyntaxParserClass());
}

void TCustomMemoScriptDesigner::SetParserClass(TClass ParserClass)
{
    if (ParserClass == FParserClass)
        return;
    if (FParser) {
        TStringsParser *old = FParser;
        FParser = nullptr;
        // The editor must drop the parser before it is freed.
        if (FEditor)
            FEditor->SetSyntaxParser(nullptr);
        old->Free();
    }
    FParserClass = ParserClass;
    if (ParserClass) {
        TComponent *made = ParserClass->CreateComponent(this);
        FParser = dynamic_cast<TStringsParser *>(made);
        // FParserClass stays set after a failed cast, so the same class is not tried again until
        // another one has been set.
        if (!FParser)
            made->Free();
        if (FEditor)
            FEditor->SetSyntaxParser(FParser);
    }
}

void TCustomMemoScriptDesigner::Notification(TComponent *AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FEditor) {
        FEditor = nullptr;
        // With FEditor already null this skips saving and closing and only passes the inactive
        // state to the base.
        SetActive(false);
        // The code designer worked on the editor's lines.
        UpdateCodeDesigner();
    }
    if (Operation == opRemove && AComponent == FParser)
        FParser = nullptr;
}

// ---------------------------------------------------------------- registration

void ScriptDesigners::Register()
{
    RegisterClass(TDCLiteScriptDsgn::StaticClass());
    RegisterClass(TDCLiteMemoScriptDsgn::StaticClass());
    RegisterClass(TDCScriptDsgn::StaticClass());
    RegisterClass(TDCMemoScriptDsgn::StaticClass());
}

} // namespace vel
