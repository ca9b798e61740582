#pragma once
// Helpers of the project browsers (the development environment's tree and list, the item
// and folder pickers): filling and finding nodes, unique names and captions, list columns,
// sorting, and the members of item and component classes for code completion.
#include "engine/registry/ScriptNameRegistry.h"
#include "platform/storage/Storage.h"
#include "project/model/ItemTypes.h"
#include <QStringList>

namespace vel {

// A node of a browser tree, supplied by the browser.
class TBrowserNode {
public:
    virtual ~TBrowserNode() = default;
    virtual TBrowserNode *AddChild(const QString &Text, TProjectItem *Data) = 0;
    virtual int ChildCount() const = 0;
    virtual TBrowserNode *Child(int Index) const = 0;
    virtual QString Text() const = 0;
    virtual TProjectItem *Data() const = 0;
    virtual int ImageIndex() const = 0;
    virtual void SetImages(int ImageIndex, int SelectedIndex, int StateIndex) = 0;
    // The update bracket of the whole tree.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
};

// A row of a browser list, supplied by the browser.
class TBrowserListItem {
public:
    virtual ~TBrowserListItem() = default;
    virtual QString Caption() const = 0;
    virtual TProjectItem *Data() const = 0;
    virtual int ImageIndex() const = 0;
    virtual void SetSubItems(const QStringList &Columns) = 0;
};

void FillNode(TProjectItem *Item, TBrowserNode *Node, TItemOptions Include, TItemOptions Exclude);
void FillNodeEx(TProjectItem *Item, TBrowserNode *Node, const TGUID &ClassID);
TBrowserNode *FindNode(TBrowserNode *Node, TProjectItem *Item);

// Base without its trailing non-letters, else Base with the first free number, among the
// children's captions (names) of Item, compared without regard to case. Except is a child
// that does not count.
QString GetItemCaption(const TProjectItem *Item, const QString &Base, const TProjectItem *Except = nullptr);
QString GetItemName(const TProjectItem *Item, const QString &Base, const TProjectItem *Except = nullptr);
// Name, else "Копия Name", else "Копия Name (2)", (3), ...
QString GetCopyCaption(const TProjectItem *Item, const QString &Name);

void FillSubItems(TBrowserListItem *ListItem, TProjectItem *Item);
QString SizeToStr(qint64 Size);
QString FileTimeToStr(FILETIME FileTime);

VEL_ENUM(TItemSortType, psIndex, psName, psType, psSize, psDate)
void SortNodes(const TBrowserNode *Node1, const TBrowserNode *Node2, qint64 Data, int &Compare);
// Ties compare 0 in every order.
void SortItems(const TBrowserListItem *Item1, const TBrowserListItem *Item2, TItemSortType SortType, int &Compare);

// Published non-event properties of Class, then the names registered for scripts of Class
// and its ancestors up to BaseClass.
void GetPropNames(TClass Class, TClass BaseClass, QStringList &Strings);
void GetMethodNames(TClass Class, TClass BaseClass, QStringList &Strings);

struct TMemberRecord {
    QString Name;
    const TPropInfo *Published = nullptr;
    TPropertyInfo *Registered = nullptr;
    TMethodInfo *Method = nullptr;
};
void GetPropList(TClass Class, TClass BaseClass, QList<TMemberRecord> &List);
void GetMethodList(TClass Class, TClass BaseClass, QList<TMemberRecord> &List);

} // namespace vel
