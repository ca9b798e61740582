// The storage operations of project items: opening and closing storages, attributes,
// meta-information and debug information, creating, saving, renaming, copying and deleting.
#include "engine/scripter/DCScripter.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/DroppedError.h"
#include "platform/vcl/Filer.h"
#include "project/app/KRConsts.h"
#include "project/storage/ItemValueStream.h"
#include "project/model/ItemFactory.h"
#include "project/model/ProjectBrowser.h"
#include "project/model/ProjectItem.h"
#include <QBuffer>

namespace vel {

namespace {

// Elements inside a compound file have to be opened with exclusive sharing, so an element still
// held open by one item cannot be opened a second time. This is why the methods below close the
// whole project again after each operation.
constexpr uint32_t OpenReadWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr uint32_t OpenRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
// STGM_CREATE replaces an element of the same name, so whatever it held before is gone once the
// call succeeds.
constexpr uint32_t CreateReadWrite = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Writes the whole of Data into a stream of Storage (opened for writing, else created), from
// its start, and cuts the stream after it.
HRESULT WriteWholeStream(IStorage *Storage, const QString &Name, const QByteArray &Data)
{
    ComPtr<IStream> stream;
    HRESULT hr = Storage->OpenStream(Name, OpenReadWrite, stream.Put());
    // An element that cannot be opened is taken as missing and created; if it exists but is
    // blocked, the create fails as well and that status is returned.
    if (Failed(hr))
        hr = Storage->CreateStream(Name, CreateReadWrite, stream.Put());
    if (Failed(hr))
        return hr;
    if (Failed(hr = stream->Seek(0, STREAM_SEEK_SET, nullptr)))
        return hr;
    if (Failed(hr = stream->Write(Data.constData(), uint32_t(Data.size()), nullptr)))
        return hr;
    // An opened stream keeps its old length. Writing 60 bytes over a stream of 100 would leave 40
    // old bytes at the end without this call.
    if (Failed(hr = stream->SetSize(uint64_t(Data.size()))))
        return hr;
    return stream->Commit(STGC_DEFAULT);
}

HRESULT ReadWholeStream(IStorage *Storage, const QString &Name, QByteArray &Data)
{
    ComPtr<IStream> stream;
    const HRESULT hr = Storage->OpenStream(Name, OpenRead, stream.Put());
    if (Failed(hr))
        return hr;
    return StgReadAll(stream.Get(), Data);
}

// Brings mixed line ends to CR LF by reducing them all to LF first. "a\r\nb\rc\n" becomes
// "a\nb\nc\n" and then "a\r\nb\r\nc\r\n". Expanding LF directly would turn an existing CR LF into
// CR CR LF. Text already in this form comes out unchanged.
QString ScriptLineBreaks(const QString &Text)
{
    QString text = Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

} // namespace

// Closes the project on every way out of a method, including exceptions. An exception leaving a
// destructor would end the program, hence the catch. The commit status is dropped here, so a
// method that has to report it calls UnlockProject itself before returning; the guard then finds
// the storages already closed.
TUnlockGuard::~TUnlockGuard()
{
    try {
        FItem->UnlockProject();
    } catch (...) {
        DropError("the operation itself reports what went wrong");
    }
}

// Closes from the root down and hands back the first commit failure collected there. The exchange
// resets the status, so one failure is reported once and does not spoil the next operation.
HRESULT TProjectItem::UnlockProject()
{
    TProjectItem *root = GetRoot();
    root->Unlock();
    return std::exchange(root->FCommitStatus, S_OK);
}

HRESULT TProjectItem::EnsureStorage()
{
    return FStorage ? S_OK : OpenStorage();
}

// Opens the chain of parents from the top down, then this item's own element, which is looked up
// in the parent by FCaption. FCaption must therefore match the name in the file at any time. The
// storages stay open until someone calls Unlock.
HRESULT TProjectItem::OpenStorage()
{
    if (!FParent)
        return STG_E_FILENOTFOUND;
    if (!FParent->GetActive()) {
        const HRESULT hr = FParent->OpenStorage();
        if (Failed(hr))
            return hr;
    }
    HRESULT hr = FParent->FStorage->OpenStorage(FCaption, OpenReadWrite, FStorage.Put());
    // The second try lets an item still be read where read-write access is refused, for instance
    // below a parent that was itself opened read-only. Writes through such a storage fail later.
    if (Failed(hr))
        hr = FParent->FStorage->OpenStorage(FCaption, OpenRead, FStorage.Put());
    return hr;
}

// Creates the element in the parent's storage, opening the parent first if needed. An element
// already stored under this caption is replaced, together with its contents.
HRESULT TProjectItem::CreateStorage()
{
    if (!FParent)
        return STG_E_FILENOTFOUND;
    const HRESULT hr = FParent->EnsureStorage();
    if (Failed(hr))
        return hr;
    return FParent->FStorage->CreateStorage(FCaption, CreateReadWrite, FStorage.Put());
}

// Commits and closes storages from the inside out: active children first, then this item, then the
// parent, which in turn closes its other active children. Called on one item, it therefore closes
// the storages up to the root and not just its own. Children go first because a nested storage
// becomes unusable once the one containing it is released.
void TProjectItem::Unlock()
{
    for (TProjectItem *child : FChildren)
        if (child->GetActive())
            child->Unlock();
    if (FStorage) {
        const HRESULT hr = FStorage->Commit(STGC_DEFAULT);
        TProjectItem *root = GetRoot();
        // Only the first failure is kept, since later ones are often just its consequences. It
        // waits at the root until UnlockProject collects it.
        if (Failed(hr) && Succeeded(root->FCommitStatus))
            root->FCommitStatus = hr;
        // The storage is dropped before the parent is called, so that the parent's loop over
        // active children does not come down into this item again.
        FStorage.Reset();
    }
    if (FParent)
        FParent->Unlock();
}

// Opens the storage on demand and leaves it open, so several reads share one opening and the
// caller has to unlock afterwards. A storage that cannot be opened is reported with the item's
// path.
Variant TProjectItem::ReadValue(const QString &Name, const Variant &Default)
{
    const HRESULT hr = EnsureStorage();
    if (Failed(hr))
        StgError(hr, GetPath());
    return ReadStorageValue(FStorage.Get(), Name, Default);
}

// Unlike ReadValue, this returns silently when the storage cannot be opened. A caller that needs
// to know checks EnsureStorage first, as Save does.
void TProjectItem::WriteValue(const QString &Name, const Variant &Value)
{
    if (Failed(EnsureStorage()))
        return;
    WriteStorageValue(FStorage.Get(), Name, Value);
}

// ---------------------------------------------------------------- attributes

void TProjectItem::LoadAttributes()
{
    // The current name serves as default, so an item stored without a name keeps the one it has.
    FName = ReadValue(QStringLiteral("Name"), Variant(FName)).AsString();
    FAutoLoad = ReadValue(QStringLiteral("AutoLoad"), Variant(false)).AsBoolean();
    FIndex = ReadValue(QStringLiteral("Index"), Variant(0)).AsInteger();
    if (FContents.Contains(icMeta))
        LoadMetaInfo();
}

void TProjectItem::WriteAttributes()
{
    WriteValue(QStringLiteral("Name"), Variant(FName));
    WriteValue(QStringLiteral("AutoLoad"), Variant(FAutoLoad));
    // Stores the position GetIndex() gives now, not the FIndex read at load time. After the next
    // load CreateChildren sorts the siblings by this number.
    WriteValue(QStringLiteral("Index"), Variant(GetIndex()));
    if (FContents.Contains(icMeta))
        WriteMetaInfo();
}

void TProjectItem::InitAttributes()
{
    FAutoLoad = false;
    WriteAttributes();
    if (FContents.Contains(icMeta)) {
        // WriteAttributes has already written the meta-information as it stood before this call,
        // so it is written once more with the initial entries.
        InitMetaInfo();
        WriteMetaInfo();
    }
}

// Meta-information is stored in two parts: METAINFO holds one line per entry with name and
// description, and each value lies under the entry's own name beside the item's other data. That
// shared name space is why the names are checked before a value is written.
int TProjectItem::WriteMetaInfo()
{
    WriteValue(QStringLiteral("METAINFO"), Variant(MetaInfoLines().join(QLatin1String("\r\n"))));
    const QStringList reserved = ReservedStreamNames();
    for (const auto &entry : FMetaInfo) {
        // Entries read from older files may carry a name the item's own data uses: never
        // let their value overwrite it.
        const bool clashes = reserved.contains(entry->Name(), Qt::CaseInsensitive) ||
                             std::any_of(FChildren.begin(), FChildren.end(), [&](TProjectItem *c) {
                                 // Case is ignored because element names in a compound file are
                                 // compared without regard to case; "script" and "SCRIPT" would be
                                 // the same element.
                                 return c->Caption().compare(entry->Name(), Qt::CaseInsensitive) == 0;
                             });
        if (!clashes)
            WriteValue(entry->Name(), entry->Value());
    }
    return 0;
}

// Starts from the initial entries and lays the stored ones over them: a stored line updates the
// entry of that name or adds a new one.
int TProjectItem::LoadMetaInfo()
{
    const HRESULT hr = EnsureStorage();
    if (Failed(hr))
        return hr;
    InitMetaInfo();
    const QString text = ReadValue(QStringLiteral("METAINFO"), Variant(QString())).AsString();
    const QStringList lines = ScriptLineBreaks(text).split(QLatin1String("\r\n"), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Only the first equals sign separates. "Author=A=B" gives the name "Author" and the
        // description "A=B"; a line without the sign is a name with an empty description.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? line : line.left(equals);
        TMetaInfo *entry = GetMetaInfos(Variant(name));
        if (!entry) {
            FMetaInfo.push_back(std::make_unique<TMetaInfo>(this, name, QString(), Variant()));
            entry = FMetaInfo.back().get();
        }
        entry->SetDescription(equals < 0 ? QString() : line.mid(equals + 1));
        // The entry's present value is the default, so an initial entry whose value was never
        // stored keeps its initial value.
        entry->SetValue(ReadValue(name, entry->Value()));
    }
    return 0;
}

// ---------------------------------------------------------------- debug information

HRESULT TProjectItem::WriteDebugInfo()
{
    HRESULT hr = EnsureStorage();
    if (Failed(hr))
        return hr;
    const auto write = [&](const QString &name, TCollection *collection) -> HRESULT {
        if (collection->Count() == 0) {
            // Streams this session never read are not ours to drop.
            if (FDebugInfoRead)
                FStorage->DestroyElement(name);
            return S_OK;
        }
        // The collection is turned into bytes in memory before the stream is created. If that
        // raises, the stream already in the file has not been replaced yet.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        WritePersistent(buffer, collection);
        ComPtr<IStream> stream;
        // Creating replaces the old stream, so no leftover has to be cut off as in
        // WriteWholeStream.
        HRESULT r = FStorage->CreateStream(name, CreateReadWrite, stream.Put());
        if (Failed(r))
            return r;
        if (Failed(r = stream->Write(bytes.constData(), uint32_t(bytes.size()), nullptr)))
            return r;
        return stream->Commit(STGC_DEFAULT);
    };
    hr = write(QStringLiteral("BREAKPOINTS"), FBreakPoints.get());
    if (Succeeded(hr))
        hr = write(QStringLiteral("DEBUGEXPRESSIONS"), FDebugExpressions.get());
    return hr;
}

// Reads both debug streams into their collections. The returned status speaks for the expressions
// alone: a missing breakpoint stream does not keep the expressions from loading.
HRESULT TProjectItem::LoadDebugInfo()
{
    HRESULT hr = EnsureStorage();
    if (Failed(hr))
        return hr;
    const auto read = [&](const QString &name, TCollection *collection) -> HRESULT {
        QByteArray bytes;
        const HRESULT r = ReadWholeStream(FStorage.Get(), name, bytes);
        if (Failed(r))
            return r;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // Cleared only after the stream has been read, so a missing stream leaves the collection
        // as it was.
        collection->Clear();
        ReadPersistent(buffer, collection);
        return S_OK;
    };
    // Set even if the streams turn out to be missing, which is normal for an item without
    // breakpoints. From here on WriteDebugInfo may remove the stream of an empty collection.
    FDebugInfoRead = true;
    read(QStringLiteral("BREAKPOINTS"), FBreakPoints.get());
    return read(QStringLiteral("DEBUGEXPRESSIONS"), FDebugExpressions.get());
}

// ---------------------------------------------------------------- children

TProjectItem *TProjectItem::MakeChild(TItemFactory *ItemFactory, const QString &Caption)
{
    TProjectItem *child = ItemFactory->CreateItem();
    // Parent and caption are what OpenStorage and CreateStorage use to find the element, so both
    // must be set before the child touches its storage. Nothing is opened or written here.
    child->SetParent(this);
    child->FCaption = Caption;
    child->Events = Events;
    return child;
}

// Builds the item tree from the storages found in the file, recursively. It can be called again on
// a filled item, because a child whose caption is already present is reused instead of made twice.
// The storages stay open for the caller to unlock.
HRESULT TProjectItem::CreateChildren()
{
    HRESULT hr = EnsureStorage();
    if (Failed(hr))
        return hr;
    QList<TProjectItem *> found;
    {
        ComPtr<IEnumSTATSTG> elements;
        if (Failed(hr = FStorage->EnumElements(elements.Put())))
            return hr;
        STATSTG stat;
        while (elements->Next(1, &stat, nullptr) == S_OK) {
            // Streams hold the item's own data; only nested storages are children.
            if (stat.type != STGTY_STORAGE)
                continue;
            TProjectItem *child = nullptr;
            for (TProjectItem *c : FChildren)
                if (c->FCaption == stat.pwcsName) {
                    child = c;
                    break;
                }
            if (!child) {
                // The class id was put on the storage by Init and decides which factory builds the
                // child.
                TItemFactory *factory = ProjectItemManager ? ProjectItemManager->GetItemFactory(stat.clsid) : nullptr;
                if (!factory)
                    continue;  // a class no package registered: the element stays in the file
                child = MakeChild(factory, stat.pwcsName);
                child->LoadAttributes();
            }
            found << child;
        }
    }
    // Recursion waits until the enumerator of this level has been released. The first failure
    // stops it, but the children found so far are still sorted.
    for (TProjectItem *child : found)
        if (Failed(hr = child->CreateChildren()))
            break;
    // The sort is stable, so children with equal indexes keep their order: indexes 2, 0, 0 become
    // 0, 0, 2 with the two zeros in their former sequence.
    std::stable_sort(FChildren.begin(), FChildren.end(),
                     [](const TProjectItem *a, const TProjectItem *b) { return a->FIndex < b->FIndex; });
    return hr;
}

// ---------------------------------------------------------------- creating and saving

HRESULT TProjectItem::Init()
{
    if (FParent && !FParent->Loaded())
        FParent->Load();
    TUnlockGuard unlock(this);
    HRESULT hr = CreateStorage();
    // Without the class id on the storage, CreateChildren of the parent could not find the factory
    // for this item at the next load.
    if (Succeeded(hr))
        hr = FStorage->SetClass(FClassID);
    if (Succeeded(hr)) {
        InitAttributes();
        hr = CreateChildren();
    }
    if (Failed(hr)) {
        GetRoot()->Unlock();
        return hr;
    }
    // A newly created storage has no debug streams that could have been left unread, so
    // WriteDebugInfo may treat them as its own.
    FDebugInfoRead = true;
    if (FContents.Contains(icVisual) || FContents.Contains(icCode))
        CreateScripter();
    if (FContents.Contains(icVisual) && FComponentClass) {
        TComponent *component = FComponentClass->CreateComponent(nullptr);
        FVCLObject = component;
        FDesigner->SetRoot(component);
        try {
            RenameComponentGuarded(FName);
        } catch (const Exception &) {
            DropError("the name is taken or no identifier: the component gets a free one like it");
            RenameComponentGuarded(FDesigner->UniqueComponentName(FName));
        }
        FDesigner->Scripter()->SetModule(component);
        InstallChangeHandler();
        // The status decides whether the code part below runs: a component that could not be
        // written stops the script from being generated and stored.
        hr = WriteComponentStream();
        RegisterNotifier();
        AddUsedModules();
    }
    if (FContents.Contains(icCode) && Succeeded(hr)) {
        // The language is set before the designer is asked for its comment prefix and module
        // template.
        FDesigner->SetLanguage(ScriptLanguage());
        if (FDesigner->HasCodeDesigner()) {
            const QString c = FDesigner->LineCommentPrefix();
            // 50 stars match the width of the text rows: 20 characters right-aligned, two for the
            // colon and blank, and 28 left-aligned make 50. The closing prefix lines up as long as
            // the texts fit their fields.
            const QString stars(50, QLatin1Char('*'));
            const QString classCaption = FFactory ? FFactory->Caption : QString();
            QStringList header{
                c + stars + c,
                c + Format(QStringLiteral("%20s: %-28s"), {classCaption, FCaption}) + c,
                c + Format(QStringLiteral("%20s: %-28s"), {KRConsts::SCreationDate, DateToStr(Date())}) + c,
                c + stars + c,
                QString(),
            };
            FDesigner->SetScriptText(header.join(QLatin1String("\r\n")) + QLatin1String("\r\n") +
                                     FDesigner->ModuleTemplate(FName));
        }
        hr = WriteScriptStream();
    }
    GetRoot()->Unlock();
    FLoaded = hr == S_OK;
    // Marks the item as changed although it has just been written, so the next SaveChildren of its
    // parent saves it once more.
    FModified = true;
    return hr;
}

// An item without designer or component has nothing to write, and that counts as success. The
// stream already in the file is then left alone.
HRESULT TProjectItem::WriteComponentStream()
{
    if (!FDesigner || !FVCLObject)
        return S_OK;
    HRESULT hr = EnsureStorage();
    if (Failed(hr))
        return hr;
    return WriteWholeStream(FStorage.Get(), QStringLiteral("RCDATA"), FDesigner->WriteRoot());
}

HRESULT TProjectItem::WriteScriptStream()
{
    if (!FDesigner)
        return S_OK;
    // A character the code page cannot hold raises before anything is written.
    const QByteArray bytes = StringToAnsi(ScriptLineBreaks(FDesigner->ScriptText()));
    const HRESULT hr = EnsureStorage();
    if (Failed(hr))
        return hr;
    return WriteWholeStream(FStorage.Get(), QStringLiteral("SCRIPT"), bytes);
}

// Writes the attributes, then the component and the script, closes the project and only then
// judges the result. The modified flag is cleared only if the closing commit succeeded too.
HRESULT TProjectItem::Save()
{
    // The handler runs before the storage is opened, so what it changes in the item still gets
    // into this save.
    if (Events.OnItemSaving)
        Events.OnItemSaving(this);
    TUnlockGuard unlock(this);
    HRESULT hr = EnsureStorage();
    if (Succeeded(hr))
        WriteAttributes();
    // An item that is not loaded has no contents in memory. Only its attributes are written, and
    // the stored component and script stay as they are.
    if (Failed(hr) || !FLoaded) {
        // Closed by hand because the guard would drop the commit status.
        const HRESULT committed = UnlockProject();
        return Failed(hr) ? hr : committed;
    }
    if (FContents.Contains(icVisual))
        hr = WriteComponentStream();
    if (FContents.Contains(icCode) && Succeeded(hr)) {
        const HRESULT scriptStatus = WriteScriptStream();
        (void)scriptStatus;  // a storage failure on the script does not fail the save
    }
    // A file that could not be written is no saved item.
    const HRESULT committed = UnlockProject();
    if (Succeeded(hr) && Failed(committed))
        hr = committed;
    if (Succeeded(hr)) {
        FLoaded = true;
        FModified = false;
    }
    return hr;
}

// Saves depth first: each child before its own children. Only loaded and modified children are
// saved, but the walk goes below the others too, as changes may lie deeper. Every child's Save
// closes the whole project, and the next one opens its chain again.
HRESULT TProjectItem::SaveChildren()
{
    TUnlockGuard unlock(this);
    HRESULT hr = S_OK;
    // Walks a copy of the list, since handlers called during a save may change FChildren.
    for (TProjectItem *child : QList<TProjectItem *>(FChildren)) {
        // Debug information is written whether or not the child is modified, and a failure there
        // does not stop the save.
        child->WriteDebugInfo();
        if (child->FLoaded && child->FModified && Failed(hr = child->Save()))
            return hr;
        if (Failed(hr = child->SaveChildren()))
            return hr;
    }
    const HRESULT committed = UnlockProject();
    return Failed(committed) ? committed : hr;
}

// Renames the element in the parent's storage and then the item. The root has no element of its
// own in a parent, so for it nothing happens and success is returned.
HRESULT TProjectItem::Rename(const QString &NewCaption)
{
    if (!FParent)
        return S_OK;
    TProjectItem *root = GetRoot();
    // An element cannot be renamed while it is open, so everything is closed first and only the
    // parent is opened again.
    root->Unlock();
    HRESULT hr = FParent->EnsureStorage();
    if (Succeeded(hr))
        hr = FParent->FStorage->RenameElement(FCaption, NewCaption);
    if (Failed(hr)) {
        root->Unlock();
        StgError(hr, GetPath());
    }
    // Changed only after the element bears the new name: WriteAttributes opens the storage by
    // FCaption and would not find it otherwise.
    FCaption = NewCaption;
    WriteAttributes();
    root->Unlock();
    return hr;
}

void TProjectItem::ClearModifiedTree()
{
    FModified = false;
    for (TProjectItem *child : FChildren)
        child->ClearModifiedTree();
}

// Closes the item, removes its element from the file and takes it out of the parent's list. The
// object itself is not freed; MoveTo, for one, deletes it afterwards. An OnItemDeleted handler
// must not free it either, because FState is still set after the call and the guard still uses the
// item.
HRESULT TProjectItem::Delete()
{
    FState = isDeleting;
    // The changes go away with the item, so the close below should find nothing unsaved in it or
    // its children.
    ClearModifiedTree();
    TUnlockGuard unlock(this);
    // The close must not free the object: the deleted item is handed to OnItemDeleted.
    const bool instance = FInstance;
    FInstance = false;
    bool ask = false;
    InternalClose(ask);
    FInstance = instance;
    TProjectItem *root = GetRoot();
    // The element must not be open when the parent destroys it.
    root->Unlock();
    HRESULT hr = FParent ? FParent->EnsureStorage() : STG_E_FILENOTFOUND;
    if (Succeeded(hr))
        hr = FParent->FStorage->DestroyElement(FCaption);
    root->Unlock();
    if (Succeeded(hr)) {
        FParent->FChildren.removeOne(this);
        FParent = nullptr;
        if (Events.OnItemDeleted)
            Events.OnItemDeleted(this);
    }
    FState = isNone;
    return hr;
}

// Builds a second object for the same stored element, with the same parent and caption, and fills
// it from the file. Returns null without a factory.
TProjectItem *TProjectItem::CreateNew()
{
    if (!FFactory)
        return nullptr;
    TProjectItem *item = FFactory->CreateItem();
    item->SetParent(FParent);
    item->FCaption = FCaption;
    item->FInstance = false;
    item->Events = Events;
    item->Events.OnItemRenamed = nullptr;
    try {
        item->LoadAttributes();
        item->CreateChildren();
    } catch (...) {
        // The storages opened during loading are closed before the half-filled object is freed.
        GetRoot()->Unlock();
        delete item;
        throw;
    }
    GetRoot()->Unlock();
    // Runs only after the project file has been closed, and only if the root itself is running.
    if (item->FAutoLoad && GetRoot()->State() == isRunning && item->State() != isRunning)
        item->Run();
    return item;
}

// ---------------------------------------------------------------- copying

HRESULT TProjectItem::MoveTo(TProjectItem *Target, const QString &NewCaption, bool CopyLoadedState)
{
    if (!Target)
        return E_INVALIDARG;
    // A copy into the item itself or below it would copy its own copy without end.
    for (TProjectItem *t = Target; t; t = t->FParent)
        if (t == this)
            return E_INVALIDARG;
    // Walks a copy of the list because Delete removes the entry from Target's children.
    for (TProjectItem *existing : QList<TProjectItem *>(Target->FChildren)) {
        if (existing->FCaption.compare(NewCaption, Qt::CaseInsensitive) != 0)
            continue;
        if (!CanCreate(existing->FClassID))
            throw Exception(Format(KRConsts::SCantCopyItemToFolder,
                                   {NewCaption, existing->FFactory ? existing->FFactory->Caption : QString()}));
        // Copying an item onto itself amounts to saving it.
        if (existing == this)
            return Save();
        if (existing->FLoaded)
            throw Exception(Format(KRConsts::SItemIsOpen, {NewCaption}));
        existing->Delete();
        existing->GetRoot()->Unlock();
        delete existing;
    }
    // The copy is made from the file, not from memory, so unsaved changes have to be stored first.
    // This must come before EnsureStorage, as Save closes all storages.
    if (CopyLoadedState && FModified)
        Save();
    TUnlockGuard unlockTarget(Target);
    TUnlockGuard unlock(this);
    HRESULT hr = EnsureStorage();
    if (Failed(hr))
        return hr;
    TProjectItem *item = Target->MakeChild(FFactory, NewCaption);
    // The new child is freed before its project is unlocked. Both projects are closed, since
    // Target may belong to another root.
    const auto fail = [&](HRESULT status) {
        delete item;
        GetRoot()->Unlock();
        Target->GetRoot()->Unlock();
        return status;
    };
    hr = item->CreateStorage();
    if (Failed(hr))
        return fail(hr);
    // The target may lie inside this item's own storage chain; the source stays open.
    hr = FStorage->CopyTo(item->FStorage.Get());
    if (Failed(hr))
        return fail(hr);
    item->LoadAttributes();
    // The name just read is the source's; the copy gets one from GetItemName before its designer
    // module is renamed to it.
    item->FName = GetItemName(Target, FName, item);
    hr = item->CreateChildren();
    if (Failed(hr))
        return fail(hr);
    if (CopyLoadedState && FLoaded)
        item->TakeOverLoadedState(this);
    // The copied streams still hold the source's name and index, so the copy's own values are
    // written over them.
    item->WriteAttributes();
    GetRoot()->Unlock();
    if (Target->GetRoot() != GetRoot())
        Target->GetRoot()->Unlock();
    if (Events.OnItemMoved)
        Events.OnItemMoved(this, item, CopyLoadedState);
    return S_OK;
}

// Moves the live state from From into this copy. FName must already be final, because module and
// component are renamed from the old name to it. From keeps its place in the file but gives up its
// designer.
void TProjectItem::TakeOverLoadedState(TProjectItem *From)
{
    FLoaded = From->FLoaded;
    FState = From->FState;
    if (FParent && !FParent->FLoaded)
        FParent->Load();
    if (FContents.Contains(icMeta))
        LoadMetaInfo();
    // Taken off before the designer changes hands; the copy registers its own notifier further
    // down.
    From->UnregisterNotifier();
    FDesigner = std::move(From->FDesigner);
    From->ForgetScriptIDs();
    if (FDesigner && FContents.Contains(icCode)) {
        FDesigner->RenameModule(From->FName, FName);
        // The entries are copied first and then cleared at the source, so breakpoints and
        // expressions follow the code to its new item.
        FBreakPoints->Assign(From->FBreakPoints.get());
        FDebugExpressions->Assign(From->FDebugExpressions.get());
        From->FBreakPoints->Clear();
        From->FDebugExpressions->Clear();
    }
    if (FDesigner && FContents.Contains(icVisual) && From->FVCLObject) {
        FVCLObject = From->FVCLObject;
        FDesigner->RenameComponent(FVCLObject, FName);
        RenameComponentGuarded(FName);
        InstallChangeHandler();
        RegisterNotifier();
        AddUsedModules();
    }
    if (FContents.Contains(icMeta))
        From->ClearMetaInfo();
    // Comes last because the steps above still read From's name, component and collections.
    From->ClearRunTimeState();
}

// ---------------------------------------------------------------- components in streams

void LoadComponent(TProjectItem *Item, const QString &StreamName, TComponent *Component)
{
    TProjectItem *root = Item->GetRoot();
    if (Succeeded(Item->EnsureStorage())) {
        QByteArray bytes;
        if (Succeeded(ReadWholeStream(Item->Storage(), StreamName, bytes))) {
            // Read into a scratch instance first: a stream that cannot be read leaves the
            // component and the stored stream as they were.
            TComponent *scratch = Component->ClassType()->CreateComponent(nullptr);
            bool readable = true;
            try {
                BytesToComponent(bytes, scratch);
            } catch (const Exception &) {
                DropError("a stream the class cannot read is handled below: the stream stays as it is");
                readable = false;
            }
            scratch->Free();
            if (readable) {
                // The children the component already owns are removed, as reading would add the
                // stored ones beside them.
                Component->DestroyComponents();
                BytesToComponent(bytes, Component);
            }
        }
    }
    root->Unlock();
}

void SaveComponent(TProjectItem *Item, const QString &StreamName, TComponent *Component)
{
    TProjectItem *root = Item->GetRoot();
    HRESULT hr = Item->EnsureStorage();
    if (Succeeded(hr)) {
        ComPtr<IStream> stream;
        hr = Item->Storage()->CreateStream(StreamName, CreateReadWrite, stream.Put());
        if (Succeeded(hr)) {
            const QByteArray bytes = ComponentToBytes(Component);
            hr = stream->Write(bytes.constData(), uint32_t(bytes.size()), nullptr);
            if (Succeeded(hr))
                hr = stream->Commit(STGC_DEFAULT);
        }
    }
    // The project is closed before the error is raised, so a failed save does not leave the file
    // open.
    root->Unlock();
    if (Failed(hr))
        StgError(hr, StreamName);
}

} // namespace vel
