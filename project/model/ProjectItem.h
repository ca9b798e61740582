#pragma once
// TProjectItem: one node of a project: its place in the tree, its sub-storage in the project
// file, its item class, its script designer, its live component while loaded, its
// meta-information, breakpoints and watch expressions. Scripts hold it as a dispatch object
// whose names resolve to the item's registered members, its component's members, its
// script's globals and its children.
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/storage/Storage.h"
#include "platform/variant/Variant.h"
#include "project/forms/KRFormLinks.h"
#include "project/model/ItemDesigner.h"
#include "project/model/ItemTypes.h"
#include "project/model/KRDebugInfo.h"
#include "project/model/MetaInfo.h"
#include <QPointer>
#include <memory>
#include <vector>

namespace vel {

class TItemFactory;
class TItemDispatch;

// Messages of the component pack's notifier the item answers (first parameter: the component).
inline constexpr int CMNameChanged = 2025;      // second parameter: the new name
inline constexpr int CMObjectDestroyed = 2059;

// Where each dispatch id the item handed out came from; the id carries its source, so an id
// of one source never reaches another source's member.
enum class TDispSource : quint8 { Wrapper = 1, Component = 2, Script = 3, Child = 4 };

// Commits and closes every open storage of an item's project when it goes, so that no
// public operation leaves the file open, whether it returns or raises.
class TUnlockGuard {
public:
    explicit TUnlockGuard(TProjectItem *Item) : FItem(Item) {}
    ~TUnlockGuard();
    TUnlockGuard(const TUnlockGuard &) = delete;
    TUnlockGuard &operator=(const TUnlockGuard &) = delete;

private:
    TProjectItem *FItem;
};

class TProjectItem : public TPersistent, public IKRProjectItem {
    VEL_CLASS(TProjectItem, TPersistent)

public:
    TProjectItem();
    ~TProjectItem() override;
    TProjectItem(const TProjectItem &) = delete;
    TProjectItem &operator=(const TProjectItem &) = delete;

    // ---- data ----
    const QString &Name() const { return FName; }
    // Stores the name, renames the component to it and fires OnItemRenamed.
    void SetName(const QString &NewName);
    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &Value) { FCaption = Value; }
    qint32 Index() const { return FIndex; }
    void SetStoredIndex(qint32 Value) { FIndex = Value; }
    qint32 ImageIndex() const { return FImageIndex; }
    void SetImageIndex(qint32 Value) { FImageIndex = Value; }
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    bool Loaded() const { return FLoaded; }
    TComponent *VCLObject() const { return FVCLObject; }
    TClass ComponentClass() const { return FComponentClass; }
    TItemOptions Options() const { return FOptions; }
    TItemContents Contents() const { return FContents; }
    TProjectItem *Parent() const { return FParent; }
    const TGUID &ClassID() const { return FClassID; }
    TItemFactory *Factory() const { return FFactory; }
    IStorage *Storage() const { return FStorage.Get(); }
    TItemScriptDesigner *Designer() const { return FDesigner.get(); }
    const QList<TProjectItem *> &Children() const { return FChildren; }
    TItemState State() const { return FState; }
    // The item's script is running its main block: it is not running yet, but its component is there.
    bool Starting() const { return FStarting; }
    void SetState(TItemState Value) { FState = Value; }
    bool AutoLoad() const { return FAutoLoad; }
    void SetAutoLoad(bool Value) { FAutoLoad = Value; }
    bool Instance() const { return FInstance; }
    void SetInstance(bool Value) override { FInstance = Value; }
    qint32 DebugLockCount() const { return FDebugLockCount; }
    TBreakPoints *BreakPoints() const { return FBreakPoints.get(); }
    TDebugExpressions *DebugExpressions() const { return FDebugExpressions.get(); }
    // Number of interface references scripts hold (they never free the item).
    uint32_t RefCount() const;

    TItemEvents Events;

    // Filled in by the item class when it makes the item.
    void SetClassData(TItemFactory *Factory, const TGUID &ClassID, TItemOptions Options, TItemContents Contents,
                      TClass ComponentClass, qint32 ImageIndex, const QString &Caption);
    void SetContents(TItemContents Value) { FContents = Value; }

    // ---- lifetime ----
    virtual void Initialize();
    virtual void ClearRunTimeState();
    void DebugLock() { ++FDebugLockCount; }
    void DebugUnlock();
    // Closes the item without asking once the current message has been handled.
    void Release() override;
    // A handle that names the item while it lives (posted messages carry it).
    quint32 Handle() const { return FHandle; }
    static TProjectItem *FromHandle(quint32 Handle);

    // ---- tree ----
    void SetParent(TProjectItem *NewParent);
    virtual QString GetPath() const;
    virtual TProjectItem *GetRoot() const;
    TProjectItem *GetItems(const Variant &Index) const;
    int GetItemCount() const { return int(FChildren.size()); }
    int GetIndex() const;
    void SetIndex(int NewIndex);
    // Exact, case-sensitive.
    TProjectItem *ItemByName(const QString &Name) const;
    TProjectItem *GetItem(const QString &Path, bool New);
    ComPtr<IDispatch> GetItemDisp(const QString &Path, bool New);
    ComPtr<IDispatch> ItemByNameDisp(const QString &Name) const;
    ComPtr<IDispatch> CreateNewDisp();
    bool GetActive() const { return bool(FStorage); }
    qint64 GetSize();
    // The modification time of the item's storage (0 when it cannot be opened).
    FILETIME GetStorageTime();
    bool ChildrenChanged() const;
    virtual bool CanCreateChild(const TGUID &ClassID) const;
    virtual bool CanCreate(const TGUID &ClassID) const;

    // ---- design ----
    virtual void ShowDesigner();
    virtual void CloseDesigner();
    virtual int EditProps();
    virtual int RunTest() { return 0; }
    virtual int StopTest() { return 0; }
    virtual int CrlExportToFile();
    // The designer's change handler: a live component that changed marks the item modified.
    void VCLObjectChange();

    // ---- automation ----
    // The item's interface for scripts: a weak handle, so a script that keeps it after the
    // item is gone gets an error rather than a dangling object.
    ComPtr<IDispatch> Dispatch() const;
    virtual HRESULT GetTypeInfoCount(uint32_t *Count);
    virtual HRESULT GetTypeInfo(uint32_t Index, LCID Lcid, ITypeInfo **Info);
    virtual HRESULT GetIDsOfNames(const TGUID &IID, const QString *Names, uint32_t Count, LCID Lcid, DISPID *DispIDs);
    virtual HRESULT Invoke(DISPID DispID, const TGUID &IID, LCID Lcid, uint16_t Flags, DISPPARAMS *Params,
                           Variant *Result, EXCEPINFO *ExcepInfo, uint32_t *ArgErr);
    HRESULT GetChildDispID(const QString &Name, DISPID &DispID) const;
    HRESULT InvokeChild(DISPID DispID, Variant *Result) const;
    // Set while the item's script runs.
    void SetComponentDispatch(const ComPtr<IDispatch> &D) { FComponentDispatch = D; }
    void SetScriptDispatch(const ComPtr<IDispatch> &D) { FScriptDispatch = D; }
    // The script engine's wrapper of this object.
    IDispatch *ItemWrapper() const { return FItemWrapper.Get(); }

    // ---- notifier ----
    // The answer to a notifier message about Component (NewName for CMNameChanged).
    qint64 NotifierMessage(int Msg, TComponent *Component, const QString &NewName = {});
    void RegisterNotifier();
    void UnregisterNotifier();

    // ---- meta-information ----
    TMetaInfo *GetMetaInfos(const Variant &Index) const;
    int GetMetaInfoCount() const { return int(FMetaInfo.size()); }
    // "Name=Description" lines in list order.
    QStringList MetaInfoLines() const;
    TMetaInfo *AddValue(const QString &Name, const QString &Description, const Variant &Value);
    void DeleteValue(const Variant &Index);
    void ClearMetaInfo();
    int MetaInfoIndex(const TMetaInfo *Info) const;
    // Raises when Name cannot name an entry of this item (taken, or one of the item's own
    // streams or storages). Except is an entry that may keep its name.
    void CheckMetaName(const QString &Name, const TMetaInfo *Except = nullptr) const;
    virtual int WriteMetaInfo();
    virtual int LoadMetaInfo();
    virtual int InitMetaInfo();

    // ---- storage ----
    virtual HRESULT OpenStorage();
    virtual HRESULT CreateStorage();
    virtual HRESULT CreateChildren();
    virtual void Unlock();
    // Unlock of the whole project; the first failure of its commits (S_OK when none).
    HRESULT UnlockProject();
    virtual HRESULT Init();
    virtual HRESULT Save();
    virtual HRESULT SaveChildren();
    virtual HRESULT Rename(const QString &NewCaption);
    virtual HRESULT MoveTo(TProjectItem *Target, const QString &NewCaption, bool CopyLoadedState);
    virtual HRESULT Delete();
    virtual TProjectItem *CreateNew();
    virtual HRESULT LoadDebugInfo();
    virtual HRESULT WriteDebugInfo();
    // The breakpoints and watches are the live ones of this session (read or made since the
    // item was loaded): reading them again would replace the objects the windows show.
    bool DebugInfoRead() const { return FDebugInfoRead; }
    virtual void LoadAttributes();
    virtual void WriteAttributes();
    virtual void InitAttributes();
    // Opens the storage when it is closed; the status of opening it.
    HRESULT EnsureStorage();
    Variant ReadValue(const QString &Name, const Variant &Default);
    void WriteValue(const QString &Name, const Variant &Value);
    // The item's script text as stored or being edited (CR LF line breaks).
    QString ScriptText() const;

    // ---- loading and running (the run-time behaviour builds on these) ----
    virtual HRESULT Load();
    virtual int RunScript();
    virtual int StopScript();
    virtual int Run();
    virtual int InternalClose(bool &Ask);
    virtual int ImplicitClose();
    virtual int CloseChildren(bool &Ask);
    virtual void Unload();
    virtual void SetEvents(TComponent *Component);
    void CreateScripter();
    void DestroyScripter();
    // The item, its root, parent, children and siblings, then Debug, Application and Screen.
    void CreateNameSpace();
    // The component's own create and destroy handlers, held back until the script has run.
    void DoFormCreate();
    void DoFormDestroy();
    // False without checking for an item without code; raises when the item cannot load.
    bool CheckSyntax(int &Line, int &Column, QString &Message, bool StrictSyntax);
    int EvaluateScript(const QString &ScriptText);
    // Binds (or, for an empty method name, unbinds) one event of Component.
    void RefEvent(TComponent *Component, const QString &EventName, const QString &MethodName);
    // Closes, asking before modified items are saved when the setting says so.
    int Close();
    // A script's Release: roots close implicitly, other items without asking.
    int ReleaseByTarrow();
    // The script's name and path for the script engine.
    void GetScriptPath(QString &ScriptName, QString &ScriptPath) const;
    // The scripter of the nearest ancestor with a designer.
    TDCScripter *GetParentScripter() const;

    // The names the item's own streams use (meta-information cannot take them).
    virtual QStringList ReservedStreamNames() const;
    // The script language of the project (the root's).
    virtual QString ScriptLanguage() const;

protected:
    void SetLoaded(bool Value) { FLoaded = Value; }
    void SetVCLObject(TComponent *C) { FVCLObject = C; }
    // Names a child made under this item: Caption, events, attributes.
    TProjectItem *MakeChild(TItemFactory *ItemFactory, const QString &Caption);
    void ClearModifiedTree();
    HRESULT WriteScriptStream();
    HRESULT WriteComponentStream();
    void AddUsedModules();
    void InstallChangeHandler();
    void TakeOverLoadedState(TProjectItem *From);

    ComPtr<IStorage> FStorage;

private:
    friend class TItemDispatch;
    DISPID RememberID(TDispSource Source, DISPID SourceID);
    // Binds the stored handlers of one object's event properties to script procedures.
    void BindEventsOf(TObject *Object);
    // Binds the events, builds the name space and runs the main block.
    void StartScript();
    void ForgetScriptIDs();
    void RenameComponentGuarded(const QString &NewName);

    QString FName;
    QString FCaption;
    qint32 FIndex = -1;
    qint32 FImageIndex = -1;
    bool FModified = false;
    bool FLoaded = false;
    QPointer<TComponent> FVCLObject;
    TClass FComponentClass = nullptr;
    TItemOptions FOptions;
    TItemContents FContents;
    TProjectItem *FParent = nullptr;
    TGUID FClassID{};
    TItemFactory *FFactory = nullptr;
    std::unique_ptr<TItemScriptDesigner> FDesigner;
    QList<TProjectItem *> FChildren;
    TItemState FState = isNone;
    bool FStarting = false;
    std::vector<std::unique_ptr<TMetaInfo>> FMetaInfo;
    bool FAutoLoad = false;
    bool FInstance = false;
    bool FRenaming = false;
    // Source ids remembered per source; an item id is the source in the top byte and
    // the position in its list below.
    QList<DISPID> FComponentIDs, FScriptIDs, FChildIDs, FWrapperIDs;
    bool FScriptIDsLive = false;
    ComPtr<IDispatch> FItemWrapper;
    ComPtr<IDispatch> FComponentDispatch;
    ComPtr<IDispatch> FScriptDispatch;
    qint32 FDebugLockCount = 0;
    std::unique_ptr<TBreakPoints> FBreakPoints;
    std::unique_ptr<TDebugExpressions> FDebugExpressions;
    TMethod FSavedOnCreate, FSavedOnDestroy;
    TItemDispatch *FDispatch = nullptr;  // one reference held for the item's life
    int FNotifierCookie = 0;
    bool FDebugInfoRead = false;  // the debug streams were read or made in this session
    HRESULT FCommitStatus = S_OK; // on the root: the first failed commit since it was asked
    quint32 FHandle = 0;
};

// Reads Component from the item's stream StreamName; a stream that cannot be read changes
// neither the component nor the stream.
void LoadComponent(TProjectItem *Item, const QString &StreamName, TComponent *Component);
// Writes Component into the item's stream StreamName (replacing it); raises on failure.
void SaveComponent(TProjectItem *Item, const QString &StreamName, TComponent *Component);

} // namespace vel
