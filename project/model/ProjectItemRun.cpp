// Loading, running and closing items: the base behaviour the run-time item classes build on.
#include "engine/scripter/DCScripter.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/CodePage.h"
#include "platform/vcl/Filer.h"
#include "project/app/KRApp.h"
#include "project/app/KRConsts.h"
#include "project/model/ItemFactory.h"
#include "project/model/ProjectItem.h"

namespace vel {

namespace {

HRESULT ReadStream(IStorage *Storage, const QString &Name, QByteArray &Data)
{
    ComPtr<IStream> stream;
    const HRESULT hr = Storage->OpenStream(Name, STGM_READ | STGM_SHARE_EXCLUSIVE, stream.Put());
    return Failed(hr) ? hr : StgReadAll(stream.Get(), Data);
}

} // namespace

QString TProjectItem::ScriptLanguage() const
{
    const TProjectItem *root = GetRoot();
    return root != this ? root->ScriptLanguage() : DefaultScript;
}

void TProjectItem::CreateScripter()
{
    FDesigner = CreateItemDesigner();
    TDCScripter *scripter = FDesigner->Scripter();
    scripter->SetLinkEvents(false);
    scripter->SetUseModule(true);
    if (FComponentClass) {
        const TClass cls = FComponentClass;
        FDesigner->OnGetAncestor = [cls]() -> TComponent * { return cls->CreateComponent(nullptr); };
    }
    ForgetScriptIDs();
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
    FDesigner.reset();
    ForgetScriptIDs();
}

void TProjectItem::AddUsedModules()
{
    if (!FDesigner)
        return;
    // The forms up the tree and their loaded visual children may be referenced.
    for (TProjectItem *ancestor = FParent; ancestor; ancestor = ancestor->FParent) {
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
    if (!GlobalSetComponentEvents)
        return;
    try {
        GlobalSetComponentEvents(this, Component);
    } catch (const Exception &) {
        // a hook's failure must not keep the item from running
    }
}

HRESULT TProjectItem::Load()
{
    HRESULT hr = S_OK;
    if (FParent && !FParent->FLoaded && Failed(hr = FParent->Load()))
        return hr;
    if (FLoaded)
        return S_OK;
    if (Failed(hr = EnsureStorage()))
        return hr;
    FModified = false;
    if ((FContents.Contains(icVisual) || FContents.Contains(icCode)) && !FDesigner)
        CreateScripter();
    if (FContents.Contains(icCode)) {
        QByteArray bytes;
        if (Succeeded(ReadStream(FStorage.Get(), QStringLiteral("SCRIPT"), bytes))) {
            FDesigner->SetScriptText(QString());
            FDesigner->SetLanguage(ScriptLanguage());
            FDesigner->SetScriptText(AnsiToString(bytes));
        }
    }
    if (FContents.Contains(icVisual) && FComponentClass) {
        QByteArray bytes;
        if (Succeeded(ReadStream(FStorage.Get(), QStringLiteral("RCDATA"), bytes))) {
            TComponent *component = nullptr;
            BeginGlobalLoading();
            try {
                component = FDesigner->CreateFromStream(bytes, FComponentClass);
                NotifyGlobalLoading();
            } catch (const Exception &) {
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
                InstallChangeHandler();
                RegisterNotifier();
                AddUsedModules();
            }
        }
    }
    FLoaded = hr == S_OK;
    for (TProjectItem *child : QList<TProjectItem *>(FChildren))
        if (child->FAutoLoad)
            child->Load();
    GetRoot()->Unlock();
    FModified = false;
    return hr;
}

int TProjectItem::RunScript()
{
    HRESULT hr = S_OK;
    if (!FLoaded)
        hr = Load();
    const quint32 handle = FHandle;
    try {
        if (hr == S_OK && FDesigner) {
            try {
                if (FVCLObject) {
                    SetEvents(FVCLObject);
                    FComponentDispatch = GetObjectDispatch(FVCLObject);
                }
                FDesigner->Scripter()->SetScriptName(GetPath());
                FDesigner->Scripter()->Run();
                FState = isRunning;
            } catch (const Exception &) {
                // the script engine has reported its error; the item stays not running
            }
        }
        for (TProjectItem *child : QList<TProjectItem *>(FChildren)) {
            if (FromHandle(handle) != this)
                break;
            if (child->FAutoLoad) {
                try {
                    child->RunScript();
                } catch (const Exception &) {
                }
            }
        }
    } catch (...) {
        GetRoot()->Unlock();
        throw;
    }
    GetRoot()->Unlock();
    return hr;
}

int TProjectItem::StopScript()
{
    for (TProjectItem *child : QList<TProjectItem *>(FChildren))
        child->StopScript();
    if (FState == isRunning && FDesigner) {
        FComponentDispatch.Reset();
        FDesigner->Scripter()->Stop();
        FScriptDispatch.Reset();
        FState = isNone;
    }
    return 0;
}

int TProjectItem::Run()
{
    return FState == isRunning ? 0 : RunScript();
}

int TProjectItem::CloseChildren(bool &Ask)
{
    const QList<TProjectItem *> children = FChildren;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        TProjectItem *child = *it;
        if (FChildren.contains(child) && !child->FAutoLoad && child->FLoaded)
            if (const int status = child->InternalClose(Ask))
                return status;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        TProjectItem *child = *it;
        if (FChildren.contains(child) && child->FAutoLoad && child->FLoaded)
            if (const int status = child->ImplicitClose())
                return status;
    }
    return 0;
}

int TProjectItem::InternalClose(bool &Ask)
{
    int status = CloseChildren(Ask);
    if (status)
        return status;
    if (!FLoaded)
        return 0;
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
                status = Save();
                FModified = false;
                if (answer == mrYesToAll)
                    Ask = false;
            } else if (answer == mrNo) {
                FModified = false;
            } else {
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
        GetRoot()->Unlock();
    }
    if (Events.OnItemClosing)
        Events.OnItemClosing(this);
    CloseDesigner();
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
        StopScript();
        if (FContents.Contains(icVisual) || FVCLObject) {
            if (FDesigner) {
                FDesigner->SetActive(false);
                FDesigner->SetRoot(nullptr);
            }
            UnregisterNotifier();
            destroying = FVCLObject && FVCLObject->ComponentState().Contains(csDestroying);
            mainForm = FVCLObject && TApplicationRef::Exists() &&
                       static_cast<TComponent *>(Application->MainForm()) == FVCLObject.data();
            if (FDesigner)
                FDesigner->Scripter()->SetLinkEvents(false);
            if (!destroying && FVCLObject) {
                try {
                    FVCLObject->Free();
                } catch (const Exception &) {
                }
            }
        }
        if (FContents.Contains(icCode)) {
            if (FDesigner)
                FDesigner->SetScriptText(QString());
            FDebugExpressions->Clear();
            FBreakPoints->Clear();
            FDebugInfoRead = false;
        }
        const bool meta = FContents.Contains(icMeta);
        ClearRunTimeState();
        // The stored entries stay known, so later attribute writes keep them.
        if (meta && Failed(LoadMetaInfo()))
            ClearMetaInfo();
        GetRoot()->Unlock();
        if (destroying && ProjectItemManager) {
            ProjectItemManager->PostItemMessage(FInstance ? KRItemDestroy : KRItemReleaseScripter, this);
        } else if (FInstance) {
            if (mainForm)
                Application->Terminate();
            delete this;
            return;
        } else {
            DestroyScripter();
        }
    } catch (...) {
        if (mainForm)
            Application->Terminate();
        throw;
    }
    if (mainForm)
        Application->Terminate();
}

} // namespace vel
