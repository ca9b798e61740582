// Loading, running and closing items: the base behaviour the run-time item classes build on.
#include "engine/registry/CompWrapper.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/EventItems.h"
#include "engine/scripter/EventLinks.h"
#include "platform/forms/DataModule.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DroppedError.h"
#include "platform/vcl/Filer.h"
#include "project/app/KRApp.h"
#include "project/app/KRConsts.h"
#include "project/forms/KRFrm.h"
#include "project/model/KRDebugObj.h"
#include "project/model/ItemFactory.h"
#include "project/model/ProjectItem.h"
#include "project/model/RootItem.h"
#include <QDebug>
#include <QScopeGuard>

namespace vel {

namespace {

// A failed open comes back as its status and leaves Data unread, so Load can treat a missing
// stream and an unreadable one alike. Structured storage demands the exclusive share mode for
// opening a stream.
HRESULT ReadStream(IStorage *Storage, const QString &Name, QByteArray &Data)
{
    ComPtr<IStream> stream;
    const HRESULT hr = Storage->OpenStream(Name, STGM_READ | STGM_SHARE_EXCLUSIVE, stream.Put());
    return Failed(hr) ? hr : StgReadAll(stream.Get(), Data);
}

// Objects below a component whose handlers are bound too (grid views' controllers, filters...).
const char *const SubObjectNames[] = {"Properties",     "Styles",       "RootLevelStyles",
                                      "DataController", "DataModeController", "Filter",
                                      "Summary",        "DefaultGroupSummaryItems", "FooterSummaryItems",
                                      "DateNavigator",  "ContentPopupMenu"};

// The object a published class property of Instance holds, else nil (a text "Filter" is not one).
TObject *SubObject(TObject *Instance, const char *Name)
{
    const TPropInfo *prop = GetPropInfo(Instance, QLatin1String(Name));
    // GetObjectProp is meaningful for class properties alone, so a missing property and one of
    // another kind both end here with nil.
    if (!prop || prop->Kind() != tkClass)
        return nullptr;
    try {
        return GetObjectProp(Instance, prop);
    } catch (const Exception &) {
        DropError("a getter that fails holds no sub-object to look into");
        return nullptr;
    }
}

// The procedure name a stored handler stands for: a design-time id, or the name it keeps.
QString HandlerName(const TMethod &Method, const TItemScriptDesigner *Designer)
{
    if (!Method.Code)
        return QString();
    QString name = Method.Code->MethodName();
    // A hooked event carries the script's procedure name separately, and that name takes
    // precedence over the method name.
    if (auto *hooked = dynamic_cast<const TEventHandlerCode *>(Method.Code.get()))
        name = hooked->ScriptMethodName();
    bool isNumber = false;
    const int id = name.toInt(&isNumber);
    // The text "12" is looked up as id 12 in the designer; "0", "-3", or a number without a
    // designer gives an empty name, which callers take as no handler. "Button1Click" is not a
    // number and passes through unchanged.
    if (isNumber)
        return id < 1 || !Designer ? QString() : Designer->EventNameByID(id);
    return name;
}

// The create (or destroy) handler of a form or data module; nil for other components.
TMethod *LifeHandlerOf(TComponent *Component, bool Create)
{
    // Returns the address of the handler field, not a copy, so StartScript can save the handler
    // and then clear it in place.
    if (auto *form = dynamic_cast<TCustomForm *>(Component))
        return Create ? &form->OnCreate : &form->OnDestroy;
    if (auto *module = dynamic_cast<TDataModule *>(Component))
        return Create ? &module->OnCreate : &module->OnDestroy;
    return nullptr;
}

void CallIgnoringErrors(const TMethod &Handler, TObject *Sender)
{
    if (!Handler)
        return;
    try {
        TNotifyEvent::Call(Handler, Sender);
    } catch (const Exception &e) {
        // a failing create or destroy handler must not stop the item
        qWarning().noquote() << "Create or destroy handler:" << e.Message();
    }
}

} // namespace

QString TProjectItem::ScriptLanguage() const
{
    // A root answers with the default language; the comparison with this keeps it from calling
    // itself without end.
    const TProjectItem *root = GetRoot();
    return root != this ? root->ScriptLanguage() : DefaultScript;
}

// Load calls this when the item needs a designer and has none. Event linking starts switched off,
// and StartScript turns it on once the events are bound.
void TProjectItem::CreateScripter()
{
    FDesigner = CreateItemDesigner();
    TDCScripter *scripter = FDesigner->Scripter();
    scripter->SetLinkEvents(false);
    scripter->SetUseModule(true);
    // By handle: the scripter may be asked after the item is gone.
    scripter->OnGetScriptPath = TGetScriptNamePathProc::FromFunction(
        [handle = FHandle](TObject *, QString &ScriptName, QString &ScriptPath) {
            if (TProjectItem *item = FromHandle(handle))
                item->GetScriptPath(ScriptName, ScriptPath);
        });
    scripter->OnGetParentScripter = TGetParentScripterProc::FromFunction(
        [handle = FHandle](TObject *, TDCSimpleScripter *&Parent) {
            TProjectItem *item = FromHandle(handle);
            Parent = item ? item->GetParentScripter() : nullptr;
        });
    if (FComponentClass) {
        // The class is copied into the closure, so making an ancestor component does not depend on
        // the item still being there.
        const TClass cls = FComponentClass;
        FDesigner->OnGetAncestor = [cls]() -> TComponent * { return cls->CreateComponent(nullptr); };
    }
    // Ids remembered from a former script mean nothing to the new engine.
    ForgetScriptIDs();
}

void TProjectItem::GetScriptPath(QString &ScriptName, QString &ScriptPath) const
{
    // A root is identified by its file name and title, any other item by its path in the tree and
    // its caption.
    if (const auto *root = dynamic_cast<const TRootItem *>(this)) {
        ScriptName = root->FileName();
        ScriptPath = root->Title;
        return;
    }
    ScriptName = GetPath();
    ScriptPath = FCaption;
}

TDCScripter *TProjectItem::GetParentScripter() const
{
    // The search starts at the parent, so an item does not get its own scripter, and ancestors
    // without a designer are passed over. Nil means that none of them has one.
    for (TProjectItem *ancestor = FParent; ancestor; ancestor = ancestor->FParent)
        if (ancestor->FDesigner)
            return ancestor->FDesigner->Scripter();
    return nullptr;
}

void TProjectItem::InstallChangeHandler()
{
    // By handle: the designer may outlive the item that made it.
    FDesigner->OnChange = [handle = FHandle] {
        if (TProjectItem *item = FromHandle(handle))
            item->VCLObjectChange();
    };
}

void TProjectItem::DestroyScripter()
{
    // The empty pointer is also the signal for Load to make a new designer, and the binding
    // methods do nothing while it is empty.
    FDesigner.reset();
    ForgetScriptIDs();
}

void TProjectItem::AddUsedModules()
{
    if (!FDesigner)
        return;
    // The forms up the tree and their loaded visual children may be referenced.
    for (TProjectItem *ancestor = FParent; ancestor; ancestor = ancestor->FParent) {
        // Skipping an ancestor skips its children too: the siblings at that level are offered only
        // when the ancestor itself is visual and has a live component.
        if (!ancestor->FContents.Contains(icVisual) || !ancestor->FVCLObject)
            continue;
        FDesigner->AddUsedModule(ancestor->FVCLObject);
        for (TProjectItem *child : ancestor->FChildren)
            if (child != this && child->FContents.Contains(icVisual) && child->FLoaded && child->FVCLObject)
                FDesigner->AddUsedModule(child->FVCLObject);
    }
}

void TProjectItem::SetEvents(TComponent *Component)
{
    if (!Component)
        return;
    // The hook runs before the handlers are read below, so handlers it changes are bound in their
    // changed form.
    if (GlobalSetComponentEvents) {
        try {
            GlobalSetComponentEvents(this, Component);
        } catch (const Exception &) {
            DropError("the component-events hook failed; the item runs all the same", TDropKind::Noteworthy);
        }
    }
    BindEventsOf(Component);
    // For a component other than the item's own, the work ends with its own events; the walk
    // through owned components belongs to the item's root component.
    if (Component != FVCLObject)
        return;
    for (int i = 0; i < Component->ComponentCount(); ++i) {
        TComponent *owned = Component->Components(i);
        BindEventsOf(owned);
        // The names are tried on two levels: "DataController" on the owned component and then
        // "Filter" on the object found there reaches the filter of a data controller. A name that
        // yields nil ends that branch.
        for (const char *name : SubObjectNames) {
            TObject *sub = SubObject(owned, name);
            if (!sub)
                continue;
            BindEventsOf(sub);
            for (const char *second : SubObjectNames)
                if (TObject *deeper = SubObject(sub, second))
                    BindEventsOf(deeper);
        }
    }
}

namespace {

// Each event (method property) of Object's; a failure to list its properties is dropped as
// NoList says.
template <class F> void ForEachEventProp(TObject *Object, const char *NoList, F &&Each)
{
    TPropList props;
    try {
        props = GetPropList(Object);
    } catch (const Exception &) {
        DropError(NoList);
        return;
    }
    // The callback runs outside the try block, so its exceptions reach the caller. BindEventsOf
    // therefore catches inside its callback, where one failure costs one property and not the
    // rest.
    for (const TPropInfo *prop : props)
        if (prop->Kind() == tkMethod)
            Each(prop);
}

// A form read for its designer keeps every handler the stream names as that name only; where
// the name is a method of the form's own class (a standard form's rule), the handler is that
// method again, so that the script procedure bound to the event calls it after itself.
void RestoreOwnHandlers(TComponent *Root)
{
    const TClass rootClass = ClassOf(Root);
    ForEachOwnedComponent(Root, [&](TComponent *c) {
        ForEachEventProp(c, "a component without a property list has no events to bind", [&](const TPropInfo *prop) {
            const TMethod current = GetMethodProp(c, prop);
            if (!current.Code || current.Code->MethodName().isEmpty())
                return;
            // Names are looked up in the root's class even for handlers of owned components, and
            // the method is bound to Root as its object. A name the class does not know is left as
            // it is, for the script to supply.
            if (std::shared_ptr<const TMethodCode> own = rootClass->MethodAddress(current.Code->MethodName()))
                SetMethodProp(c, prop, TMethod{own, Root});
        });
    });
}

} // namespace

void TProjectItem::BindEventsOf(TObject *Object)
{
    if (!Object || !FDesigner)
        return;
    auto *component = dynamic_cast<TComponent *>(Object);
    ForEachEventProp(Object, "a class without a property list has no events to bind", [&](const TPropInfo *prop) {
        try {
            // The name is taken from the handler now in the property, so this must run before the
            // design-time hooks are removed.
            const QString proc = HandlerName(GetMethodProp(Object, prop), FDesigner.get());
            if (proc.isEmpty())
                return;
            // A menu item with an action runs the action's handler.
            if (auto *menuItem = dynamic_cast<TMenuItem *>(Object);
                menuItem && prop->Name == QLatin1String("OnClick") && menuItem->Action()) {
                SetMethodProp(Object, prop, TMethod{});
                return;
            }
            // The last argument is false for OnCreate, in any letter case, and true for other
            // events. RefEvent follows the same rule, and the two must stay in step.
            if (component)
                FDesigner->Scripter()->CreateEvent(component, prop->Name, proc,
                                                   prop->Name.compare(QLatin1String("OnCreate"), Qt::CaseInsensitive) != 0);
        } catch (const Exception &) {
            DropError("an event handler could not be bound; this property stays unbound", TDropKind::Noteworthy);
        }
    });
}

// Needs a designer; CheckSyntax and StartScript make sure of one before they call. Both use this
// method, so a syntax check sees the same names as a run.
void TProjectItem::CreateNameSpace()
{
    TDCScripter *scripter = FDesigner->Scripter();
    const auto add = [scripter](const QString &Name, TProjectItem *Item, bool IsGlobal = false) {
        const ComPtr<IDispatch> dispatch = Item->Dispatch();
        scripter->AddItem(Name, IsGlobal, dispatch.Get());
    };
    add(FName, this);
    // Self is the one name here registered as global; the others are plain named items.
    add(QStringLiteral("Self"), this, true);
    add(QStringLiteral("ThisForm"), this);
    // On a root item this is the item itself, which is then also known as Root, while the Parent
    // and sibling names are left out.
    TProjectItem *root = GetRoot();
    add(root->FName, root);
    add(QStringLiteral("Root"), root);
    if (FParent) {
        add(FParent->FName, FParent);
        add(QStringLiteral("Parent"), FParent);
    }
    for (TProjectItem *child : FChildren)
        add(child->FName, child);
    if (FParent)
        for (TProjectItem *sibling : FParent->FChildren)
            add(sibling->FName, sibling);
    if (Debug)
        scripter->AddObjectToScript(Debug, QStringLiteral("Debug"), false);
    if (TApplicationRef::Exists())
        scripter->AddObjectToScript(Application, QStringLiteral("Application"), false);
    if (TScreenRef::Exists())
        scripter->AddObjectToScript(Screen, QStringLiteral("Screen"), false);
}

void TProjectItem::DoFormCreate()
{
    // The saved handler is empty when the script did not start or did not compile, and then
    // nothing is called. The component is read again afterwards through its guarded pointer, so a
    // form that its own handler destroyed is not touched.
    CallIgnoringErrors(FSavedOnCreate, FVCLObject);
    if (auto *form = dynamic_cast<TKRForm *>(FVCLObject.data()))
        form->AfterCreateEvents();
}

void TProjectItem::DoFormDestroy()
{
    // The order mirrors DoFormCreate: the form's own step comes first here and the saved handler
    // last.
    if (auto *form = dynamic_cast<TKRForm *>(FVCLObject.data()))
        form->AfterDestroyEvents();
    CallIgnoringErrors(FSavedOnDestroy, FVCLObject);
}

bool TProjectItem::CheckSyntax(int &Line, int &Column, QString &Message, bool StrictSyntax)
{
    // The item is loaded on demand, and a failed load raises through OleCheck instead of returning
    // false.
    if (!FLoaded)
        OleCheck(Load());
    if (!FContents.Contains(icCode) || !FDesigner)
        return false;
    CreateNameSpace();
    return FDesigner->Scripter()->CheckSyntaxEx2(Line, Column, Message, StrictSyntax);
}

int TProjectItem::EvaluateScript(const QString &ScriptText)
{
    if (!FDesigner)
        return 0;
    TDCScripter *scripter = FDesigner->Scripter();
    // Evaluating may replace the scripter's text, so the item's own script is kept and put back on
    // both the normal and the failing path.
    const QString kept = scripter->Script()->Text();
    Variant result;
    try {
        result = scripter->Evaluate(ScriptText);
    } catch (...) {
        scripter->Script()->SetText(kept);
        throw;
    }
    scripter->Script()->SetText(kept);
    // An empty or null result counts as 0, the same value as for an item without a designer. A
    // result that cannot become an integer raises here, after the script text is back in place.
    return VarIsEmpty(result) || VarIsNull(result) ? 0 : result.AsInteger();
}

void TProjectItem::RefEvent(TComponent *Component, const QString &EventName, const QString &MethodName)
{
    if (!FDesigner || !Component)
        return;
    TDCScripter *scripter = FDesigner->Scripter();
    TEventItems *events = scripter->Events();
    // A name made of blanks counts as empty and unbinds the event.
    if (!MethodName.trimmed().isEmpty()) {
        scripter->CreateEvent(Component, EventName, MethodName.trimmed(),
                              EventName.compare(QLatin1String("OnCreate"), Qt::CaseInsensitive) != 0);
        // A binding made while the script runs takes effect at once.
        if (scripter->LinkEvents())
            scripter->HookEvents();
        return;
    }
    for (int i = 0; i < events->Count(); ++i) {
        TEventItem *item = events->GetItem(i);
        if (item->Component() == Component && item->Event().compare(EventName, Qt::CaseInsensitive) == 0) {
            // The method returns straight after the delete, because the loop's index and count no
            // longer hold once an entry has gone. One matching binding is removed per call.
            delete item;
            return;
        }
    }
}

int TProjectItem::Close()
{
    // A local copy, because InternalClose may switch asking off after "yes to all" or cancel, and
    // that must not alter the setting.
    bool ask = ConfirmOnClose;
    return InternalClose(ask);
}

int TProjectItem::ReleaseByTarrow()
{
    // A root goes through ImplicitClose, which unloads it whatever its auto-load flag says. Other
    // items go through InternalClose, where not asking means that edits are saved without a
    // dialog.
    if (GetRoot() == this)
        return ImplicitClose();
    bool ask = false;
    return InternalClose(ask);
}

HRESULT TProjectItem::Load()
{
    HRESULT hr = S_OK;
    // Parents load first, up to the root, and the first failure on the way stops the load before
    // this item is changed.
    if (FParent && !FParent->FLoaded && Failed(hr = FParent->Load()))
        return hr;
    // Tested after the parent's load, because a parent loads its auto-load children and may just
    // have loaded this one.
    if (FLoaded)
        return S_OK;
    if (Failed(hr = EnsureStorage()))
        return hr;
    FModified = false;
    if ((FContents.Contains(icVisual) || FContents.Contains(icCode)) && !FDesigner)
        CreateScripter();
    if (FContents.Contains(icCode)) {
        QByteArray bytes;
        // A script stream that cannot be read does not fail the load; the item goes on with the
        // text the designer has.
        if (Succeeded(ReadStream(FStorage.Get(), QStringLiteral("SCRIPT"), bytes))) {
            // The text is emptied before the language is set, so the language does not change
            // while an old script is in place.
            FDesigner->SetScriptText(QString());
            FDesigner->SetLanguage(ScriptLanguage());
            FDesigner->SetScriptText(AnsiToString(bytes));
        }
    }
    if (FContents.Contains(icVisual) && FComponentClass) {
        QByteArray bytes;
        if (Succeeded(ReadStream(FStorage.Get(), QStringLiteral("RCDATA"), bytes))) {
            TComponent *component = nullptr;
            // Begin and end must pair up. The catch below lets a form that cannot be read still
            // reach EndGlobalLoading.
            BeginGlobalLoading();
            try {
                component = FDesigner->CreateFromStream(bytes, FComponentClass, ItemsReadForDesign());
                NotifyGlobalLoading();
            } catch (const Exception &e) {
                qWarning().noquote() << "Form of" << FName << "cannot be read:" << e.Message();
                component = nullptr;
            }
            EndGlobalLoading();
            if (!component) {
                // The stored form stays as it is: a later save leaves the stream alone.
                FContents.Exclude(icVisual);
            } else {
                FVCLObject = component;
                FDesigner->SetRoot(component);
                FDesigner->Scripter()->SetModule(component);
                FDesigner->Scripter()->SetUseModule(true);
                // Must come before HookAllEvents, so that the hooks find the form's own methods in
                // place rather than bare names.
                RestoreOwnHandlers(component);
                HookAllEvents(component, FDesigner->Scripter());
                // Installed after the form has been read, so that reading it does not count as a
                // change by the user.
                InstallChangeHandler();
                RegisterNotifier();
                AddUsedModules();
            }
        }
    }
    // Set before the children load: each child's Load first checks its parent, and an unset flag
    // would send it back into this method.
    FLoaded = hr == S_OK;
    // Walks a copy, since loading may change the list. The status of a child is not looked at, so
    // an auto-load child that fails does not fail its parent.
    for (TProjectItem *child : QList<TProjectItem *>(FChildren))
        if (child->FAutoLoad)
            child->Load();
    GetRoot()->Unlock();
    // Cleared a second time, to discard any change reported while the component and the children
    // were loading.
    FModified = false;
    return hr;
}

int TProjectItem::RunScript()
{
    HRESULT hr = S_OK;
    if (!FLoaded)
        hr = Load();
    // A script can destroy the item that runs it. The handle is kept in a local so that, after
    // script code has run, the item can be checked for existence before a member is used.
    const quint32 handle = FHandle;
    try {
        if (hr == S_OK && FDesigner) {
            // A script that fails to start is contained here: the auto-loaded children still run
            // and DoFormCreate is still reached.
            try {
                StartScript();
            } catch (const Exception &) {
                DropError("the script engine has reported its error; the item stays not running");
            }
        }
        for (TProjectItem *child : QList<TProjectItem *>(FChildren)) {
            if (FromHandle(handle) != this)
                break;
            if (child->FAutoLoad && FChildren.contains(child)) {
                try {
                    child->RunScript();
                } catch (const Exception &e) {
                    // one child that cannot run must not keep its siblings from running
                    qWarning().noquote() << "Item" << child->FName << "cannot run:" << e.Message();
                }
            }
        }
        if (FromHandle(handle) == this)
            DoFormCreate();
    } catch (...) {
        if (FromHandle(handle) == this)
            GetRoot()->Unlock();
        throw;
    }
    if (FromHandle(handle) == this)
        GetRoot()->Unlock();
    // This is the status of loading, not of the script: after a script error it is still S_OK, and
    // State tells whether the item runs.
    return hr;
}

void TProjectItem::StartScript()
{
    TDCScripter *scripter = FDesigner->Scripter();
    if (FVCLObject) {
        // Bindings start unhooked (a designer may have linked them already), and replace the
        // design-time hooks: both would run each handler twice.
        scripter->SetLinkEvents(false);
        // SetEvents reads the procedure names out of the design-time hooks, so it must come before
        // UnhookAllEvents takes them away.
        SetEvents(FVCLObject);
        UnhookAllEvents(FVCLObject);
        scripter->SetLinkEvents(true);
        // The script's create handler runs once the main block and the auto-loaded children have.
        if (TMethod *onCreate = LifeHandlerOf(FVCLObject, true)) {
            // With the handler moved out of the component, firing the event early calls nothing;
            // DoFormCreate calls the saved copy at the right time.
            FSavedOnCreate = *onCreate;
            *onCreate = TMethod{};
        }
        if (TMethod *onDestroy = LifeHandlerOf(FVCLObject, false)) {
            FSavedOnDestroy = *onDestroy;
            *onDestroy = TMethod{};
        }
        FComponentDispatch = GetObjectDispatch(FVCLObject);
    }
    // The names must be registered before Run, because the main block may use them at once.
    CreateNameSpace();
    scripter->SetScriptName(GetPath());
    // A script that did not compile has reported its errors once: its component goes on
    // without handlers, which would only compile it again and report the same errors.
    auto dropHandlersIfNotCompiled = [&] {
        // A script run object means that the script compiled, so the handlers stay. This also
        // holds when the main block raised an error later on.
        if (scripter->ScriptRun())
            return;
        scripter->UnHookEvents();
        if (FVCLObject)
            UnhookAllEvents(FVCLObject);
        // Emptied as well, because RunScript calls DoFormCreate even after a failed start and
        // would otherwise run the handler there.
        FSavedOnCreate = TMethod{};
        FSavedOnDestroy = TMethod{};
    };
    FStarting = true;
    try {
        // The guard belongs to the try block, so Starting is false again before the catch clause
        // or the code after it runs.
        const auto started = qScopeGuard([this] { FStarting = false; });
        scripter->Run();
    } catch (const Exception &) {
        dropHandlersIfNotCompiled();
        throw;
    }
    dropHandlersIfNotCompiled();
    TScriptRunner *runner = scripter->ScriptRun();
    // an engine that reported its error and gave up (a compile error in VBScript) fails here
    // as one that throws does: the item is not running
    if (!runner && scripter->RunFailed())
        Abort();
    if (runner)
        FScriptDispatch = runner->GetScriptDispatch();
    // Reached when the engine made a script run, and also when it made none without reporting a
    // failure; such an item counts as running.
    FState = isRunning;
}

int TProjectItem::StopScript()
{
    // Children stop first, while the script and component of their parent are still available to
    // their destroy handlers.
    for (TProjectItem *child : QList<TProjectItem *>(FChildren))
        child->StopScript();
    // The state test makes a second call harmless: the destroy handler runs once per run.
    if (FState == isRunning && FDesigner) {
        if (FContents.Contains(icVisual)) {
            // Must come before Stop, since the destroy handler may be a script procedure and needs
            // the engine alive.
            DoFormDestroy();
            FComponentDispatch.Reset();
        }
        FDesigner->Scripter()->Stop();
        FScriptDispatch.Reset();
        FState = isNone;
    }
    return 0;
}

int TProjectItem::Run()
{
    // Calling this on a running item returns 0 and does not start the script again.
    return FState == isRunning ? 0 : RunScript();
}

int TProjectItem::CloseChildren(bool &Ask)
{
    // Closing a child can delete it, so the loops walk a copy and ask the real list before they
    // touch a child. With children A (auto-load), B and C, the order is C, B, then A; if the user
    // cancels at B, C is already closed and A stays loaded.
    const QList<TProjectItem *> children = FChildren;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        TProjectItem *child = *it;
        if (FChildren.contains(child) && !child->FAutoLoad && child->FLoaded)
            if (const int status = child->InternalClose(Ask))
                return status;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        TProjectItem *child = *it;
        // Auto-load children go last and without asking, so a cancel among the others leaves them
        // in place.
        if (FChildren.contains(child) && child->FAutoLoad && child->FLoaded)
            if (const int status = child->ImplicitClose())
                return status;
    }
    return 0;
}

int TProjectItem::InternalClose(bool &Ask)
{
    // Children close before the item, and Ask is passed by reference: "yes to all" given for one
    // child silences the question for the items that follow.
    int status = CloseChildren(Ask);
    if (status)
        return status;
    if (!FLoaded)
        return 0;
    // A component already being destroyed can no longer be written, so its edits are dropped and
    // the close reports success without unloading here.
    if (FModified && FContents.Contains(icVisual) && FVCLObject &&
        FVCLObject->ComponentState().Contains(csDestroying)) {
        FModified = false;
        return 0;
    }
    if (FModified) {
        if (Ask) {
            const TModalResult answer = MessageDlg(Format(KRConsts::SCloseConfirm, {FCaption}), mtConfirmation,
                                                   TMsgDlgButtons{mbYes, mbNo, mbCancel, mbYesToAll});
            if (answer == mrYes || answer == mrYesToAll) {
                // A save that fails keeps the item open with its edits.
                status = Save();
                if (status == 0)
                    FModified = false;
                if (answer == mrYesToAll)
                    Ask = false;
            } else if (answer == mrNo) {
                FModified = false;
            } else {
                // A nonzero status is what cancels: CloseChildren passes it up, so the parents
                // stay open too.
                status = 1;
                Ask = false;
            }
        } else {
            status = Save();
        }
        GetRoot()->Unlock();
    }
    if (status == 0) {
        if (Events.OnItemClosing)
            Events.OnItemClosing(this);
        CloseDesigner();
        // An auto-load item only loses its designer here and stays loaded until its parent closes
        // it through ImplicitClose. Unload may delete the item, so nothing but the local status is
        // used after it.
        if (!FAutoLoad)
            Unload();
    }
    return status;
}

int TProjectItem::ImplicitClose()
{
    bool ask = false;
    int status = CloseChildren(ask);
    if (status)
        return status;
    if (FModified) {
        status = Save();
        // The project is unlocked before the status is tested, so a failed save does not leave the
        // file open.
        GetRoot()->Unlock();
        // Unloading now would drop the edits the save could not keep.
        if (status)
            return status;
    }
    if (Events.OnItemClosing)
        Events.OnItemClosing(this);
    CloseDesigner();
    // Unlike InternalClose, this unloads auto-load items as well. The item may be gone afterwards,
    // and only a local is returned.
    Unload();
    return status;
}

void TProjectItem::Unload()
{
    if (!FLoaded)
        return;
    bool destroying = false;
    bool mainForm = false;
    try {
        // Comes first, because the destroy handlers need both the script and the component.
        StopScript();
        if (FContents.Contains(icVisual) || FVCLObject) {
            if (FDesigner) {
                FDesigner->OnCloseForm = nullptr;
                FDesigner->SetActive(false);
                FDesigner->SetRoot(nullptr);
            }
            // Unregistered before the component is freed, so that the item does not answer
            // notifier messages about its own teardown.
            UnregisterNotifier();
            // Both facts are kept in locals, because the guarded pointer is empty once the
            // component has been freed, and the item itself may be deleted further down.
            destroying = FVCLObject && FVCLObject->ComponentState().Contains(csDestroying);
            mainForm = FVCLObject && TApplicationRef::Exists() &&
                       static_cast<TComponent *>(Application->MainForm()) == FVCLObject.data();
            if (FDesigner)
                FDesigner->Scripter()->SetLinkEvents(false);
            if (FVCLObject && !destroying)
                UnhookAllEvents(FVCLObject);
            // A component that is already in its destructor must not be freed a second time.
            if (!destroying && FVCLObject) {
                try {
                    FVCLObject->Free();
                } catch (const Exception &) {
                    DropError("the form failed while being freed; it is taken down either way", TDropKind::Noteworthy);
                }
            }
        }
        if (FContents.Contains(icCode)) {
            if (FDesigner)
                FDesigner->SetScriptText(QString());
            FDebugExpressions->Clear();
            FBreakPoints->Clear();
            // With the live breakpoints and watches cleared, the flag must fall too, so that the
            // next load can read the stored ones.
            FDebugInfoRead = false;
        }
        const bool meta = FContents.Contains(icMeta);
        ClearRunTimeState();
        // The stored entries stay known, so later attribute writes keep them.
        if (meta && Failed(LoadMetaInfo()))
            ClearMetaInfo();
        GetRoot()->Unlock();
        // The component is still inside its own destruction, so deleting the item or its scripter
        // waits for a posted message. An instance is destroyed as a whole; another item just gives
        // up its scripter. Without a manager the branches below do the work at once.
        if (destroying && ProjectItemManager) {
            ProjectItemManager->PostItemMessage(FInstance ? KRItemDestroy : KRItemReleaseScripter, this);
        } else if (FInstance) {
            // Done before the delete, because this branch returns and does not reach the check at
            // the end of the method.
            if (mainForm)
                Application->Terminate();
            delete this;
            return;
        } else {
            DestroyScripter();
        }
    } catch (...) {
        // Losing the main form ends the application even when the teardown fails; the exception
        // still goes on to the caller.
        if (mainForm)
            Application->Terminate();
        throw;
    }
    if (mainForm)
        Application->Terminate();
}

} // namespace vel
