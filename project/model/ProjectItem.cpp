// TProjectItem: its place in the tree, sub-storage, class, designer, live component, meta-
// information and debug information.
#include "project/model/ProjectItem.h"
#include "engine/registry/CompWrapper.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/Notifiers.h"
#include "platform/forms/Dialogs.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include "project/app/KRConsts.h"
#include "project/model/ItemDispatch.h"
#include "project/model/ItemFactory.h"
#include "project/model/ItemDialogs.h"
#include "project/model/RootItem.h"
#include <QDebug>
#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <QHash>

namespace vel {

// Keeps a project item's place in the tree and answers for it towards storage, designer, scripts
// and its live component. Scripts reach an item through its dispatch object: GetIDsOfNames asks
// several sources in turn and packs the source into the ID, and Invoke unpacks it to forward the
// call. A handle table lets late callbacks find out whether an item still exists. Renames travel
// both ways between item and component, with FRenaming stopping the echo. Meta-information entries
// belong to the item, which checks their names.
VEL_PUBLISHED(TProjectItem) {}

namespace {

// Maps handles to living items: the constructor adds an entry and the destructor removes it, so a
// handle can outlast its item and then finds null.
QHash<quint32, TProjectItem *> &LiveItems()
{
    static QHash<quint32, TProjectItem *> items;
    return items;
}
quint32 NextHandle = 0;

constexpr int SourceShift = 24;
constexpr DISPID PositionMask = 0x00FFFFFF;

DISPID EncodeID(TDispSource Source, int Position)
{
    // The source sits in the top 8 bits and the position in the lower 24: source value 2 with
    // position 5 gives 0x02000005. A position above PositionMask would spill into the source.
    return DISPID((quint32(Source) << SourceShift) | quint32(Position));
}

// Integer variants select by position; anything else selects by name.
bool SelectsByPosition(const Variant &Index)
{
    // An empty index counts as a position, and the callers read it as 0, the first entry.
    switch (Index.Deref().VarType()) {
    case varEmpty:
    case varSmallint:
    case varInteger:
    case varShortInt:
        return true;
    default:
        return false;
    }
}

} // namespace

TProjectItem::TProjectItem()
    : FBreakPoints(std::make_unique<TBreakPoints>()), FDebugExpressions(std::make_unique<TDebugExpressions>())
{
    FHandle = ++NextHandle;
    LiveItems().insert(FHandle, this);
    FDispatch = new TItemDispatch(this);
    // The item's own reference, given back in the destructor and left out of RefCount.
    FDispatch->AddRef();
    FItemWrapper = GetObjectDispatch(this);
    // Leaves the handle, dispatch object and wrapper made above untouched.
    TProjectItem::Initialize();
}

TProjectItem::~TProjectItem()
{
    // Goes first, so that a notification arriving during the teardown no longer finds the item by
    // its handle.
    LiveItems().remove(FHandle);
    // Others may still hold references to the dispatch object after the item's own is released, so
    // it must learn of the item's end before that.
    FDispatch->ItemGone();
    FDispatch->Release();
    // Must precede freeing the component below, whose destruction would otherwise be reported back
    // to this item.
    UnregisterNotifier();
    FItemWrapper.Reset();
    NotifyObjectFreed(this);
    if (FParent)
        FParent->FChildren.removeOne(this);
    FParent = nullptr;
    while (!FChildren.isEmpty())
        delete FChildren.takeLast();  // the child's destructor finds itself gone already
    ClearMetaInfo();
    // A component already in its own destructor must not be freed a second time.
    if (FVCLObject && !FVCLObject->ComponentState().Contains(csDestroying))
        FVCLObject->Free();
    DestroyScripter();
}

TProjectItem *TProjectItem::FromHandle(quint32 Handle)
{
    return LiveItems().value(Handle);
}

uint32_t TProjectItem::RefCount() const
{
    // Counts outside holders only, so 0 means that nobody but the item refers to the dispatch
    // object.
    return FDispatch->RefCount() - 1;
}

// Clears FParent and FVCLObject without unlinking or freeing anything, so it suits only an item
// that has neither a parent nor a component.
void TProjectItem::Initialize()
{
    FModified = false;
    FLoaded = false;
    FImageIndex = -1;
    FDebugLockCount = 0;
    FOptions = {};
    FContents = {};
    FName.clear();
    FCaption.clear();
    FParent = nullptr;
    FClassID = TGUID{};
    FVCLObject = nullptr;
    FComponentClass = nullptr;
    FSavedOnCreate = {};
    FSavedOnDestroy = {};
}

// Call this after Initialize, which blanks the class ID, options, contents, component class, image
// and caption set here.
void TProjectItem::SetClassData(TItemFactory *Factory, const TGUID &ClassID, TItemOptions Options,
                                TItemContents Contents, TClass ComponentClass, qint32 ImageIndex,
                                const QString &Caption)
{
    FFactory = Factory;
    FClassID = ClassID;
    FOptions = Options;
    FContents = Contents;
    FComponentClass = ComponentClass;
    FImageIndex = ImageIndex;
    FCaption = Caption;
}

// Forgets the component without freeing it, so whoever calls this must have dealt with the
// component already. Name, caption, class data and children stay.
void TProjectItem::ClearRunTimeState()
{
    FVCLObject = nullptr;
    FScriptDispatch.Reset();
    FComponentDispatch.Reset();
    FState = isNone;
    FModified = false;
    FLoaded = false;
    FSavedOnCreate = {};
    FSavedOnDestroy = {};
}

void TProjectItem::DebugUnlock()
{
    // Surplus unlocks are ignored, so the count cannot go below zero.
    if (FDebugLockCount > 0)
        --FDebugLockCount;
}

void TProjectItem::Release()
{
    // Leaves the release to the manager by message instead of deleting the item here; without a
    // manager nothing happens.
    if (ProjectItemManager)
        ProjectItemManager->PostItemMessage(KRItemRelease, this);
}

// ---------------------------------------------------------------- tree

void TProjectItem::SetParent(TProjectItem *NewParent)
{
    // The item joins at the end of the new parent's list, even when the parent is the same one;
    // null detaches it. NewParent must not lie below this item, because GetRoot and GetPath climb
    // until the parents run out.
    if (FParent)
        FParent->FChildren.removeOne(this);
    FParent = NewParent;
    if (FParent)
        FParent->FChildren.append(this);
}

TProjectItem *TProjectItem::GetRoot() const
{
    const TProjectItem *item = this;
    while (item->FParent)
        item = item->FParent;
    return const_cast<TProjectItem *>(item);
}

QString TProjectItem::GetPath() const
{
    // The root's caption is left out of the paths of the items below it: root, "Forms", "Main"
    // gives "Forms\Main". The root itself returns its own caption.
    if (!FParent || !FParent->FParent)
        return FCaption;
    return FParent->GetPath() + QLatin1Char('\\') + FCaption;
}

TProjectItem *TProjectItem::GetItems(const Variant &Index) const
{
    if (SelectsByPosition(Index)) {
        const Variant &v = Index.Deref();
        const int position = v.IsEmpty() ? 0 : v.AsInteger();
        // A position outside the list, negative included, gives null.
        return FChildren.value(position, nullptr);
    }
    return ItemByName(Index.AsString());
}

int TProjectItem::GetIndex() const
{
    return FParent ? int(FParent->FChildren.indexOf(this)) : -1;
}

void TProjectItem::SetIndex(int NewIndex)
{
    if (!FParent)
        return;
    QList<TProjectItem *> &siblings = FParent->FChildren;
    // Out-of-range positions are pulled to the nearest end: with three siblings, 10 becomes 2. The
    // list is not empty, since it holds this item.
    NewIndex = std::clamp(NewIndex, 0, int(siblings.size()) - 1);
    siblings.move(siblings.indexOf(this), NewIndex);
    FIndex = NewIndex;
}

TProjectItem *TProjectItem::ItemByName(const QString &Name) const
{
    // Names must match exactly, case included, unlike the captions compared in GetItem.
    for (TProjectItem *child : FChildren)
        if (child->FName == Name)
            return child;
    return nullptr;
}

// Walks a path of captions one step per call: "..\A\B" takes the parent here and asks it for
// "A\B". The special words count only in front of a separator.
TProjectItem *TProjectItem::GetItem(const QString &Path, bool New)
{
    QString head = Path;
    QString rest;
    TProjectItem *found = nullptr;
    const qsizetype separator = Path.indexOf(QLatin1Char('\\'));
    if (separator >= 0) {
        head = Path.left(separator);
        rest = Path.mid(separator + 1);
        if (head == QLatin1String("..") || head.compare(QLatin1String("PARENT"), Qt::CaseInsensitive) == 0)
            found = FParent;
        else if (head == QLatin1String("ROOT"))
            found = GetRoot();
    }
    // Runs after the special words, so a child whose caption equals one of them takes precedence.
    for (TProjectItem *child : FChildren)
        if (child->FCaption.compare(head, Qt::CaseInsensitive) == 0) {
            found = child;
            break;
        }
    // New is not passed down; otherwise the inner call would create an instance and this one would
    // create another from it.
    if (found && !rest.isEmpty())
        found = found->GetItem(rest, false);
    if (!found)
        return nullptr;
    if (New) {
        found = found->CreateNew();
        if (!found)
            return nullptr;
        found->SetInstance(true);
    }
    // Items marked for automatic loading start on first access, but only while the root is
    // running.
    if (found->FAutoLoad && GetRoot()->State() == isRunning && found->State() != isRunning)
        found->Run();
    return found;
}

ComPtr<IDispatch> TProjectItem::GetItemDisp(const QString &Path, bool New)
{
    TProjectItem *item = GetItem(Path, New);
    return item ? item->Dispatch() : nullptr;
}

ComPtr<IDispatch> TProjectItem::ItemByNameDisp(const QString &Name) const
{
    TProjectItem *item = ItemByName(Name);
    return item ? item->Dispatch() : nullptr;
}

ComPtr<IDispatch> TProjectItem::CreateNewDisp()
{
    TProjectItem *item = CreateNew();
    return item ? item->Dispatch() : nullptr;
}

// Adds up the streams directly in the item's storage; nested storages are not entered, so the
// children's sizes are not included.
qint64 TProjectItem::GetSize()
{
    if (Failed(EnsureStorage()))
        return 0;
    qint64 size = 0;
    ComPtr<IEnumSTATSTG> elements;
    if (Succeeded(FStorage->EnumElements(elements.Put()))) {
        STATSTG stat;
        while (elements->Next(1, &stat, nullptr) == S_OK)
            if (stat.type == STGTY_STREAM)
                size += qint64(stat.cbSize);
    }
    // Pairs with the successful EnsureStorage above and is needed even when the enumeration fails.
    Unlock();
    return size;
}

FILETIME TProjectItem::GetStorageTime()
{
    if (Failed(EnsureStorage()))
        return 0;
    STATSTG stat;
    // Only the time is wanted, so the flag spares fetching the name.
    const FILETIME time = Succeeded(FStorage->Stat(&stat, STATFLAG_NONAME)) ? stat.mtime : 0;
    Unlock();
    return time;
}

bool TProjectItem::ChildrenChanged() const
{
    // A child that is not loaded is passed over with its whole subtree. The item's own FModified
    // is not considered, so callers must test it themselves.
    for (const TProjectItem *child : FChildren)
        if (child->FLoaded && (child->FModified || child->ChildrenChanged()))
            return true;
    return false;
}

bool TProjectItem::CanCreateChild(const TGUID &) const
{
    return false;
}

bool TProjectItem::CanCreate(const TGUID &) const
{
    // FillNodeEx asks this to decide whether a child gets a node; the answer here is yes for any
    // class ID.
    return true;
}

// ---------------------------------------------------------------- design

void TProjectItem::ShowDesigner()
{
    if (!FDesigner)
        return;
    FDesigner->SetRoot(FVCLObject);
    FDesigner->SetActive(true);
}

void TProjectItem::CloseDesigner()
{
    if (!FDesigner)
        return;
    // Only the program's own Exception type is swallowed; anything else still reaches the caller.
    try {
        FDesigner->SetActive(false);
    } catch (const Exception &e) {
        // the designer's own trouble must not keep the item from closing
        qWarning().noquote() << "Closing the designer of" << FName << ":" << e.Message();
    }
}

TItemDialogs &ItemDialogs()
{
    // One shared set of dialog hooks; until ItemProps is set, EditProps does nothing and returns
    // 0.
    static TItemDialogs dialogs;
    return dialogs;
}

int TProjectItem::EditProps()
{
    if (const auto show = ItemDialogs().ItemProps)
        show(this);
    return 0;
}

int TProjectItem::CrlExportToFile()
{
    // Offered beside the project file, under the item's name.
    QString fileName = Name();
    QString folder;
    if (const auto *root = dynamic_cast<const TRootItem *>(GetRoot()); root && !root->FileName().isEmpty())
        folder = QFileInfo(root->FileName()).absolutePath();
    // A cancelled prompt returns 0, the same as a finished export.
    if (!PromptForFileName(fileName, QStringLiteral("Pascal files|*.PAS;*.DPK;*.DPR"), QStringLiteral("pas"), {},
                           folder, true))
        return 0;
    QFile script(fileName);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, script.errorString()));
    script.write(StringToAnsi(ScriptText()));
    script.close();
    if (FVCLObject) {
        const QFileInfo info(fileName);
        // The form goes beside the script under the same base name: "Main.pas" gets "Main.dfm". It
        // is written second, so if it cannot be created the script file is already in place.
        const QString formName = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".dfm");
        QFile form(formName);
        if (!form.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(formName, form.errorString()));
        form.write(StringToAnsi(ObjectBinaryToText(ComponentToBytes(FVCLObject))));
    }
    return 0;
}

void TProjectItem::VCLObjectChange()
{
    // Changes reported while the component is being destroyed are part of the teardown, not edits,
    // and must not mark the item as modified.
    if (FVCLObject && !FVCLObject->ComponentState().Contains(csDestroying))
        FModified = true;
}

QString TProjectItem::ScriptText() const
{
    return FDesigner ? FDesigner->ScriptText() : QString();
}

// ---------------------------------------------------------------- automation

ComPtr<IDispatch> TProjectItem::Dispatch() const
{
    return ComPtr<IDispatch>(FDispatch);
}

HRESULT TProjectItem::GetTypeInfoCount(uint32_t *Count)
{
    if (Count)
        *Count = 0;
    return E_NOTIMPL;
}

HRESULT TProjectItem::GetTypeInfo(uint32_t, LCID, ITypeInfo **Info)
{
    if (Info)
        *Info = nullptr;
    return E_NOTIMPL;
}

// Source IDs may use all 32 bits and would not fit beside the source number, so they are kept in a
// list and callers get the position instead. With 100 and 7 in the list, 7 encodes as position 1.
// Entries are only appended or cleared as a whole, so a position keeps its meaning until
// ForgetScriptIDs.
DISPID TProjectItem::RememberID(TDispSource Source, DISPID SourceID)
{
    QList<DISPID> *list = nullptr;
    switch (Source) {
    case TDispSource::Wrapper: list = &FWrapperIDs; break;
    case TDispSource::Component: list = &FComponentIDs; break;
    case TDispSource::Script: list = &FScriptIDs; break;
    case TDispSource::Child: list = &FChildIDs; break;
    }
    qsizetype position = list->indexOf(SourceID);
    if (position < 0) {
        position = list->size();
        list->append(SourceID);
    }
    return EncodeID(Source, int(position));
}

HRESULT TProjectItem::GetIDsOfNames(const TGUID &IID, const QString *Names, uint32_t Count, LCID Lcid,
                                    DISPID *DispIDs)
{
    if (!Names || !DispIDs || Count == 0)
        return E_INVALIDARG;
    const auto ask = [&](IDispatch *source, TDispSource kind) {
        if (!source || Failed(source->GetIDsOfNames(IID, Names, Count, Lcid, DispIDs)))
            return false;
        // Only the first ID names a member; the others belong to its named arguments and stay as
        // the source gave them.
        DispIDs[0] = RememberID(kind, DispIDs[0]);
        return true;
    };
    // The first source that knows the name wins, so a wrapper member hides a component, script or
    // child of the same name.
    if (ask(FItemWrapper.Get(), TDispSource::Wrapper))
        return S_OK;
    if (FDesigner && FContents.Contains(icVisual) && ask(FComponentDispatch.Get(), TDispSource::Component))
        return S_OK;
    if (FDesigner && ask(FScriptDispatch.Get(), TDispSource::Script))
        return S_OK;
    // Children come last. If none matches, the caller gets DISPID_UNKNOWN along with the error.
    DISPID child = DISPID_UNKNOWN;
    const HRESULT hr = GetChildDispID(Names[0], child);
    if (Succeeded(hr))
        child = RememberID(TDispSource::Child, child);
    DispIDs[0] = child;
    return hr;
}

HRESULT TProjectItem::Invoke(DISPID DispID, const TGUID &IID, LCID Lcid, uint16_t Flags, DISPPARAMS *Params,
                             Variant *Result, EXCEPINFO *ExcepInfo, uint32_t *ArgErr)
{
    // The unsigned cast keeps the shift from dragging the sign bit along, so a negative ID still
    // yields a plain top byte.
    const auto source = TDispSource(quint32(DispID) >> SourceShift);
    const int position = DispID & PositionMask;
    const auto forward = [&](IDispatch *target, const QList<DISPID> &ids) -> HRESULT {
        // Also catches IDs handed out before ForgetScriptIDs emptied the list.
        if (!target || position >= ids.size())
            return E_FAIL;
        return target->Invoke(ids[position], IID, Lcid, Flags, Params, Result, ExcepInfo, ArgErr);
    };
    switch (source) {
    case TDispSource::Child:
        return position < FChildIDs.size() ? InvokeChild(FChildIDs[position], Result) : DISP_E_MEMBERNOTFOUND;
    case TDispSource::Component:
        return forward(FComponentDispatch.Get(), FComponentIDs);
    case TDispSource::Script:
        return forward(FScriptDispatch.Get(), FScriptIDs);
    case TDispSource::Wrapper:
        return forward(FItemWrapper.Get(), FWrapperIDs);
    }
    // An ID whose top byte matches none of the cases was not encoded here and goes to the wrapper
    // unchanged.
    if (!FItemWrapper)
        return E_FAIL;
    return FItemWrapper->Invoke(DispID, IID, Lcid, Flags, Params, Result, ExcepInfo, ArgErr);
}

HRESULT TProjectItem::GetChildDispID(const QString &Name, DISPID &DispID) const
{
    TProjectItem *child = ItemByName(Name);
    if (!child)
        return DISP_E_UNKNOWNNAME;
    // The ID is the child's current index, and InvokeChild looks it up in the list as it stands at
    // the time of the call.
    DispID = DISPID(FChildren.indexOf(child));
    return S_OK;
}

// Reading a child yields its dispatch object; call flags and arguments play no part.
HRESULT TProjectItem::InvokeChild(DISPID DispID, Variant *Result) const
{
    if (DispID < 0 || DispID >= FChildren.size())
        return DISP_E_UNKNOWNNAME;
    if (Result)
        *Result = Variant(FChildren[DispID]->Dispatch());
    return S_OK;
}

// Wrapper and child IDs stay valid, but component and script IDs given out earlier do not: callers
// must ask for those names again, as the emptied lists refill from position 0.
void TProjectItem::ForgetScriptIDs()
{
    FComponentIDs.clear();
    FScriptIDs.clear();
}

// ---------------------------------------------------------------- notifier and names

void TProjectItem::RegisterNotifier()
{
    if (FNotifierCookie)
        return;
    // The callback captures the handle, not the item pointer, so a call that comes after the
    // item's end finds null and returns.
    const quint32 handle = FHandle;
    // The qualifier picks the free function; the bare name would find this method.
    FNotifierCookie = vel::RegisterNotifier([handle](TPersistent *Sender, int Code, const void *Value, int) {
        TProjectItem *item = FromHandle(handle);
        auto *component = dynamic_cast<TComponent *>(Sender);
        if (!item || !component)
            return;
        // For a name change Value points to the new name as a QString.
        if (Code == CMNameChanged && Value)
            item->NotifierMessage(Code, component, *static_cast<const QString *>(Value));
        else if (Code == CMObjectDestroyed)
            item->NotifierMessage(Code, component);
    });
}

void TProjectItem::UnregisterNotifier()
{
    if (!FNotifierCookie)
        return;
    vel::UnregisterNotifier(FNotifierCookie);
    FNotifierCookie = 0;
}

qint64 TProjectItem::NotifierMessage(int Msg, TComponent *Component, const QString &NewName)
{
    // Every component's notifications arrive here, so those not about this item's own component
    // are dropped.
    if (!Component || Component != FVCLObject)
        return 0;
    if (Msg == CMNameChanged) {
        // The change came from RenameComponentGuarded, so the item already has the name.
        if (FRenaming)
            return 0;
        // Keeps SetName from writing the name back to the component that has just reported it.
        FRenaming = true;
        const auto done = qScopeGuard([this] { FRenaming = false; });
        SetName(NewName);
        return 0;
    }
    if (Msg == CMObjectDestroyed)
        return ImplicitClose();
    return 0;
}

// Needs a component. The scope guard clears the flag even if the component rejects the name with
// an exception, so later renames still get through.
void TProjectItem::RenameComponentGuarded(const QString &NewName)
{
    FRenaming = true;
    const auto done = qScopeGuard([this] { FRenaming = false; });
    FVCLObject->SetName(NewName);
}

void TProjectItem::SetName(const QString &NewName)
{
    FName = NewName;
    if (!FRenaming && FVCLObject)
        RenameComponentGuarded(NewName);
    if (Events.OnItemRenamed)
        Events.OnItemRenamed(this);
}

// ---------------------------------------------------------------- meta-information

QStringList TProjectItem::ReservedStreamNames() const
{
    // Meta values share the item's storage with these streams, so a value under one of these names
    // would collide with the item's own data.
    return {QStringLiteral("Name"),   QStringLiteral("AutoLoad"),    QStringLiteral("Index"),
            QStringLiteral("METAINFO"), QStringLiteral("RCDATA"),    QStringLiteral("SCRIPT"),
            QStringLiteral("BREAKPOINTS"), QStringLiteral("DEBUGEXPRESSIONS")};
}

void TProjectItem::CheckMetaName(const QString &Name, const TMetaInfo *Except) const
{
    const auto taken = [&] {
        for (const auto &entry : FMetaInfo)
            if (entry.get() != Except && entry->Name().compare(Name, Qt::CaseInsensitive) == 0)
                return true;
        if (ReservedStreamNames().contains(Name, Qt::CaseInsensitive))
            return true;
        for (const TProjectItem *child : FChildren)
            if (child->FCaption.compare(Name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (taken())
        throw Exception(Format(KRConsts::SParamAlreadyExists, {Name}));
    // The name becomes a stream name, so it must also be one that the storage accepts.
    if (StgCheckName(Name) != S_OK)
        throw Exception(Format(QStringLiteral("Недопустимое имя параметра '%s'"), {Name}));
}

TMetaInfo *TProjectItem::GetMetaInfos(const Variant &Index) const
{
    if (SelectsByPosition(Index)) {
        const Variant &v = Index.Deref();
        const int position = v.IsEmpty() ? 0 : v.AsInteger();
        // The range is tested by hand because indexing the vector does no check of its own.
        return position >= 0 && position < int(FMetaInfo.size()) ? FMetaInfo[position].get() : nullptr;
    }
    const QString name = Index.AsString();
    // CheckMetaName keeps names unique without regard to case, so at most one entry can match.
    for (const auto &entry : FMetaInfo)
        if (entry->Name().compare(name, Qt::CaseInsensitive) == 0)
            return entry.get();
    return nullptr;
}

QStringList TProjectItem::MetaInfoLines() const
{
    QStringList lines;
    for (const auto &entry : FMetaInfo)
        lines << entry->Line();
    return lines;
}

TMetaInfo *TProjectItem::AddValue(const QString &Name, const QString &Description, const Variant &Value)
{
    // Raises before anything is added, so a refused name leaves the list as it was.
    CheckMetaName(Name);
    FMetaInfo.push_back(std::make_unique<TMetaInfo>(this, Name, Description, Value.Value()));
    // The item keeps ownership. The pointer survives later additions, because the vector moves
    // only the owning pointers, and ends with DeleteValue or ClearMetaInfo.
    return FMetaInfo.back().get();
}

void TProjectItem::DeleteValue(const Variant &Index)
{
    // An unknown index passes through as null, then -1, and deletes nothing.
    const int position = MetaInfoIndex(GetMetaInfos(Index));
    if (position >= 0)
        FMetaInfo.erase(FMetaInfo.begin() + position);
}

void TProjectItem::ClearMetaInfo()
{
    FMetaInfo.clear();
}

int TProjectItem::MetaInfoIndex(const TMetaInfo *Info) const
{
    // Compares addresses, not names; a null Info ends the loop at once and gives -1.
    for (size_t i = 0; Info && i < FMetaInfo.size(); ++i)
        if (FMetaInfo[i].get() == Info)
            return int(i);
    return -1;
}

int TProjectItem::InitMetaInfo()
{
    ClearMetaInfo();
    return 0;
}

void TMetaInfo::SetName(const QString &NewName)
{
    // Passes itself as the exception, so its present name does not count as taken; a refused name
    // raises before FName changes.
    FItem->CheckMetaName(NewName, this);
    FName = NewName;
}

int TMetaInfo::GetIndex() const
{
    return FItem->MetaInfoIndex(this);
}

QString TMetaInfo::Line() const
{
    return FDescription.isEmpty() ? FName : FName + QLatin1Char('=') + FDescription;
}

} // namespace vel
