#pragma once
// Item classes and the item class manager: the registered kinds of project item, found by
// class id or extension key, with the hidden window through which releases and deferred
// frees of items are carried out from the message loop.
#include "platform/forms/Messages.h"
#include "project/model/ItemTypes.h"
#include <QList>
#include <QStringList>

namespace vel {

class TProjectItem;
class TRootItem;
class TItemClassManager;

using TModuleHandle = quintptr;
// The module of the runtime package itself.
inline constexpr TModuleHandle RuntimeModule = 1;

class TItemFactory {
public:
    TItemFactory();
    virtual ~TItemFactory();
    TItemFactory(const TItemFactory &) = delete;
    TItemFactory &operator=(const TItemFactory &) = delete;

    // A new item of ItemClass with the class data copied in.
    virtual TProjectItem *CreateItem();
    virtual bool CanCreate(const TGUID &ClassID) const { return true; }
    int GetIndex() const;
    bool GetIsRoot() const;

    TClass ItemClass = nullptr;
    TGUID ClassID{};
    QString Caption;
    QString PluralCaption;
    TItemOptions Options;
    TItemContents Contents;
    TClass ComponentClass = nullptr;
    TModuleHandle Module = 0;
    QString ResKey;
    QString DefaultName;
    qint32 ImageIndex = 0;
    QString ExtKey;
    // For code completion and browsing in the development environment.
    QStringList ItemMembers;
    QStringList ComponentMembers;
};

using TItemFactoryClass = TItemFactory *(*)();
template <typename F = TItemFactory> TItemFactory *MakeFactory() { return new F; }

// The manager's private messages (the item's handle in the second parameter).
inline constexpr quint32 KRItemRelease = 0x8001;
inline constexpr quint32 KRItemDestroy = 0x8002;
inline constexpr quint32 KRItemReleaseScripter = 0x8003;

class TItemClassManager {
public:
    TItemClassManager();
    ~TItemClassManager();
    TItemClassManager(const TItemClassManager &) = delete;
    TItemClassManager &operator=(const TItemClassManager &) = delete;

    TItemFactory *RegisterFactory(TItemFactoryClass FactoryClass, const TGUID &ClassID, TClass ItemClass,
                                  const QString &Caption, const QString &PluralCaption, TItemOptions Options,
                                  TItemContents Contents, TClass ComponentClass, const QString &ExtKey,
                                  const QString &DefaultName, const QString &ResKey, TModuleHandle Module);
    void UnregisterFactory(const TGUID &ClassID);
    void UnregisterModuleFactories(TModuleHandle Module);
    void RegisterInShell();

    int GetFactoryCount() const { return int(FFactories.size()); }
    TItemFactory *GetFactory(int Index) const { return FFactories.value(Index); }
    int GetRootFactoryCount() const { return int(FRootFactories.size()); }
    TItemFactory *GetRootFactory(int Index) const { return FRootFactories.value(Index); }
    int IndexOf(const TItemFactory *Factory) const { return FFactories.indexOf(Factory); }
    TItemFactory *GetItemFactory(const TGUID &ClassID) const;
    TItemFactory *FactoryByExt(const QString &Ext) const;

    HWND Handle() const { return FHandle; }
    // Posts one of the private messages for Item; false when the window is gone.
    bool PostItemMessage(quint32 Msg, TProjectItem *Item) const;
    void WndProc(TMessage &Message);
    void KRItemReleaseMsg(TMessage &Message);
    void KRItemDestroyMsg(TMessage &Message);
    void KRItemReleaseScripterMsg(TMessage &Message);

    TItemEvents Events;

private:
    void CreateHandle();
    void DestroyHandle();
    void Remove(TItemFactory *Factory);

    QList<TItemFactory *> FFactories;
    QList<TItemFactory *> FRootFactories;
    HWND FHandle = 0;
};

// Process-wide state of the project model.
extern TItemClassManager *ProjectItemManager;
extern QList<TRootItem *> *Projects;
using TShellFactoryHook = std::function<void(TItemFactory *Factory)>;
extern TShellFactoryHook ShellRegisterFactory;
extern TShellFactoryHook ShellUnregisterFactory;
using TSetComponentEventsHook = std::function<void(TProjectItem *Item, TComponent *Component)>;
extern TSetComponentEventsHook GlobalSetComponentEvents;

} // namespace vel
