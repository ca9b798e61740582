// TItemFactory and TItemClassManager: the registered item classes by class id and extension key,
// and the deferred releases of items.
#include "project/model/ItemFactory.h"
#include "project/model/ProjectBrowser.h"
#include "project/model/ProjectItem.h"
#include "project/model/RootItem.h"

namespace vel {

// Both pointers start out null and the hooks empty, so code that can run without a manager or a
// shell has to test them first, as GetIndex and RegisterFactory do.
TItemClassManager *ProjectItemManager = nullptr;
QList<TRootItem *> *Projects = nullptr;
TShellFactoryHook ShellRegisterFactory;
TShellFactoryHook ShellUnregisterFactory;
TSetComponentEventsHook GlobalSetComponentEvents;

TItemFactory::TItemFactory() = default;
TItemFactory::~TItemFactory() = default;

TProjectItem *TItemFactory::CreateItem()
{
    // The class is created through its metaclass, so only the cast shows whether it really is a
    // project item; any other class raises.
    auto *item = dynamic_cast<TProjectItem *>(ItemClass->CreateInstance());
    if (!item)
        throw EInvalidCast(QStringLiteral("%1 is not a project item class").arg(ItemClass->ClassName()));
    item->SetClassData(this, ClassID, Options, Contents, ComponentClass, ImageIndex, Caption);
    return item;
}

int TItemFactory::GetIndex() const
{
    // Gives -1 without a manager as well as for a factory that is not in its list.
    return ProjectItemManager ? ProjectItemManager->IndexOf(this) : -1;
}

bool TItemFactory::GetIsRoot() const
{
    return ItemClass && ItemClass->InheritsFrom(TRootItem::StaticClass());
}

// ---------------------------------------------------------------- manager

TItemClassManager::TItemClassManager()
{
    CreateHandle();
}

TItemClassManager::~TItemClassManager()
{
    DestroyHandle();
}

void TItemClassManager::CreateHandle()
{
    // The window procedure captures this manager, so the destructor must take the window down with
    // it.
    FHandle = AllocateHWnd([this](TMessage &Message) { WndProc(Message); });
}

void TItemClassManager::DestroyHandle()
{
    if (FHandle)
        DeallocateHWnd(FHandle);
    // With the handle zeroed, a second call finds nothing to free.
    FHandle = 0;
}

TItemFactory *TItemClassManager::RegisterFactory(TItemFactoryClass FactoryClass, const TGUID &ClassID,
                                                 TClass ItemClass, const QString &Caption,
                                                 const QString &PluralCaption, TItemOptions Options,
                                                 TItemContents Contents, TClass ComponentClass,
                                                 const QString &ExtKey, const QString &DefaultName,
                                                 const QString &ResKey, TModuleHandle Module)
{
    // Without a maker function the plain TItemFactory is used; a descendant made by FactoryClass
    // gets the same fields filled in.
    TItemFactory *factory = FactoryClass ? FactoryClass() : new TItemFactory;
    factory->ItemClass = ItemClass;
    factory->ClassID = ClassID;
    factory->Caption = Caption;
    factory->PluralCaption = PluralCaption;
    factory->Options = Options;
    factory->Contents = Contents;
    factory->ComponentClass = ComponentClass;
    factory->ExtKey = ExtKey;
    factory->DefaultName = DefaultName;
    factory->ResKey = ResKey;
    factory->Module = Module;
    if (ItemClass) {
        GetPropNames(ItemClass, TProjectItem::StaticClass(), factory->ItemMembers);
        GetMethodNames(ItemClass, TProjectItem::StaticClass(), factory->ItemMembers);
    }
    if (ComponentClass) {
        GetPropNames(ComponentClass, TComponent::StaticClass(), factory->ComponentMembers);
        GetMethodNames(ComponentClass, TComponent::StaticClass(), factory->ComponentMembers);
    }
    // The fields must be set before this point, since GetIsRoot looks at ItemClass. The shell hook
    // comes last, so it sees a complete factory that the manager's lookups already find.
    FFactories.append(factory);
    if (factory->GetIsRoot())
        FRootFactories.append(factory);
    if (ShellRegisterFactory)
        ShellRegisterFactory(factory);
    return factory;
}

void TItemClassManager::UnregisterFactory(const TGUID &ClassID)
{
    if (TItemFactory *factory = GetItemFactory(ClassID))
        Remove(factory);
}

void TItemClassManager::Remove(TItemFactory *Factory)
{
    // The hook runs first, while the factory is still alive and listed. Both lists must drop the
    // pointer before the delete; for a factory that is not a root the second removal does nothing.
    if (ShellUnregisterFactory)
        ShellUnregisterFactory(Factory);
    FFactories.removeOne(Factory);
    FRootFactories.removeOne(Factory);
    delete Factory;
}

void TItemClassManager::UnregisterModuleFactories(TModuleHandle Module)
{
    // Runs backwards because Remove shortens the list: taking out index 2 of 4 moves the last
    // factory from 3 to 2, and that one has already been visited.
    for (qsizetype i = FFactories.size() - 1; i >= 0; --i)
        if (FFactories[i]->Module == Module)
            Remove(FFactories[i]);
}

void TItemClassManager::RegisterInShell()
{
    if (!ShellRegisterFactory)
        return;
    // Hands over the factories already registered. The loop walks a copy, so a hook that changes
    // the manager's list does not disturb it.
    for (TItemFactory *factory : QList<TItemFactory *>(FFactories))
        ShellRegisterFactory(factory);
}

TItemFactory *TItemClassManager::GetItemFactory(const TGUID &ClassID) const
{
    // The first match wins: RegisterFactory does not reject a repeated id, so a later factory with
    // the same one stays hidden behind the earlier.
    for (TItemFactory *factory : FFactories)
        if (factory->ClassID == ClassID)
            return factory;
    return nullptr;
}

TItemFactory *TItemClassManager::FactoryByExt(const QString &Ext) const
{
    // Case and one leading dot are ignored, so ".abc" and "ABC" find the same factory. An empty
    // extension returns early, otherwise it would match a factory registered without a key.
    QString ext = Ext.toUpper();
    if (ext.isEmpty())
        return nullptr;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    for (TItemFactory *factory : FFactories)
        if (factory->ExtKey.toUpper() == ext)
            return factory;
    return nullptr;
}

bool TItemClassManager::PostItemMessage(quint32 Msg, TProjectItem *Item) const
{
    // The handle is posted instead of the pointer, because the item may be freed before the
    // message is processed. A null item posts nothing and gives false.
    return Item && PostMessage(FHandle, Msg, 0, LPARAM(Item->Handle()));
}

void TItemClassManager::WndProc(TMessage &Message)
{
    // Messages other than the three private ones are answered with 0.
    Message.Result = 0;
    switch (Message.Msg) {
    case KRItemRelease: KRItemReleaseMsg(Message); break;
    case KRItemDestroy: KRItemDestroyMsg(Message); break;
    case KRItemReleaseScripter: KRItemReleaseScripterMsg(Message); break;
    default: break;
    }
}

// Each handler finds the item by its handle: an item freed since the post is not there.
void TItemClassManager::KRItemReleaseMsg(TMessage &Message)
{
    TProjectItem *item = TProjectItem::FromHandle(quint32(Message.LParam));
    if (!item)
        return;
    // A posted message discards this result; it only reaches a caller that sends the message or
    // calls the handler directly.
    Message.Result = item->ReleaseByTarrow();
}

void TItemClassManager::KRItemDestroyMsg(TMessage &Message)
{
    // When the handle no longer resolves this deletes nullptr, which does nothing, so a repeated
    // request is harmless.
    delete TProjectItem::FromHandle(quint32(Message.LParam));
}

void TItemClassManager::KRItemReleaseScripterMsg(TMessage &Message)
{
    if (TProjectItem *item = TProjectItem::FromHandle(quint32(Message.LParam)))
        item->DestroyScripter();
}

} // namespace vel
