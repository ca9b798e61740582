// The project browsers' helpers: nodes filled and found, unique names and captions, list columns,
// sorting, member lists.
#include "project/model/ProjectBrowser.h"
#include "platform/rtl/DateUtils.h"
#include "project/app/KRConsts.h"
#include "project/model/ItemFactory.h"
#include "project/model/ProjectItem.h"

namespace vel {

namespace {

// Supplies the project browsers with tree nodes, unique names, list columns, sort orders and
// member lists. The fill functions walk an item's children recursively and hang a node for each
// accepted child under the node they were given. The naming functions try candidates against the
// children's captions or names until one is free. The sort functions hand their result back
// through Compare, and the member functions collect records first and then reduce them to names.
bool HasAll(TItemOptions Have, TItemOptions Wanted)
{
    return (Have.Bits() & Wanted.Bits()) == Wanted.Bits();
}

// An item that cannot be renamed shows its factory's caption instead of its own; without a factory
// its own caption is the only one there is.
QString NodeText(const TProjectItem *Item)
{
    if (Item->Options().Contains(ioCanRename) || !Item->Factory())
        return Item->Caption();
    return Item->Factory()->Caption;
}

TBrowserNode *AddItemNode(TBrowserNode *Node, TProjectItem *Child)
{
    TBrowserNode *node = Node->AddChild(NodeText(Child), Child);
    node->SetImages(Child->ImageIndex(), Child->ImageIndex(), -1);
    return node;
}

// A child must have all the Include options and is dropped only when it has all the Exclude
// options; an empty set switches that test off. A skipped child takes its whole subtree with it,
// because the recursion goes through the node just added.
void FillNodeInner(TProjectItem *Item, TBrowserNode *Node, TItemOptions Include, TItemOptions Exclude)
{
    for (TProjectItem *child : Item->Children()) {
        if (!Include.Empty() && !HasAll(child->Options(), Include))
            continue;
        if (!Exclude.Empty() && HasAll(child->Options(), Exclude))
            continue;
        FillNodeInner(child, AddItemNode(Node, child), Include, Exclude);
    }
}

QString StripTrailingNonLetters(const QString &Base)
{
    // "Form12" becomes "Form", and text without any letter becomes empty.
    qsizetype end = Base.size();
    while (end > 0 && !Base[end - 1].isLetter())
        --end;
    return Base.left(end);
}

// With children "Form" and "form1", a Base of "Form7" is cut to "Form", which is taken, as is
// "Form1", so the result is "Form2". The loop ends because the children are finite in number.
// NameOf chooses whether captions or names are compared.
template <typename F>
QString FirstFree(const TProjectItem *Item, const QString &Base, const TProjectItem *Except, F NameOf)
{
    const auto taken = [&](const QString &candidate) {
        for (const TProjectItem *child : Item->Children())
            if (child != Except && NameOf(child).compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    const QString base = StripTrailingNonLetters(Base);
    if (!taken(base))
        return base;
    for (int n = 1;; ++n) {
        const QString candidate = Format(QStringLiteral("%s%d"), {base, n});
        if (!taken(candidate))
            return candidate;
    }
}

int CompareTexts(const QString &A, const QString &B)
{
    if (A == B)
        return 0;
    // Case decides only between texts that are otherwise equal, so 0 is returned for identical
    // texts alone and the order stays definite.
    const int c = A.compare(B, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : (A < B ? -1 : 1));
}

template <typename T> int Order(T A, T B)
{
    // Compares instead of subtracting, so 64-bit sizes and times cannot overflow or be cut to int.
    return A < B ? -1 : (B < A ? 1 : 0);
}

// Class and its ancestors up to BaseClass (never past the root class).
QList<TClass> ClassChain(TClass Class, TClass BaseClass)
{
    QList<TClass> chain;
    // If BaseClass is null or not an ancestor, the walk simply runs on to the root class.
    for (TClass c = Class; c; c = c->ClassParent()) {
        chain << c;
        if (c == BaseClass)
            break;
    }
    return chain;
}

} // namespace

void FillNode(TProjectItem *Item, TBrowserNode *Node, TItemOptions Include, TItemOptions Exclude)
{
    Node->BeginUpdate();
    try {
        // The update bracket must be closed on an exception too, or the tree would stay in its
        // updating state.
        FillNodeInner(Item, Node, Include, Exclude);
    } catch (...) {
        Node->EndUpdate();
        throw;
    }
    Node->EndUpdate();
}

void FillNodeEx(TProjectItem *Item, TBrowserNode *Node, const TGUID &ClassID)
{
    // A child that refuses ClassID is left out together with everything below it.
    for (TProjectItem *child : Item->Children())
        if (child->CanCreate(ClassID))
            FillNodeEx(child, AddItemNode(Node, child), ClassID);
}

// Searches depth first, the node itself before its children, and compares item pointers, not
// texts.
TBrowserNode *FindNode(TBrowserNode *Node, TProjectItem *Item)
{
    if (!Node)
        return nullptr;
    if (Node->Data() == Item)
        return Node;
    for (int i = 0; i < Node->ChildCount(); ++i)
        if (TBrowserNode *found = FindNode(Node->Child(i), Item))
            return found;
    return nullptr;
}

QString GetItemCaption(const TProjectItem *Item, const QString &Base, const TProjectItem *Except)
{
    return FirstFree(Item, Base, Except, [](const TProjectItem *c) { return c->Caption(); });
}

QString GetItemName(const TProjectItem *Item, const QString &Base, const TProjectItem *Except)
{
    return FirstFree(Item, Base, Except, [](const TProjectItem *c) { return c->Name(); });
}

QString GetCopyCaption(const TProjectItem *Item, const QString &Name)
{
    const auto taken = [&](const QString &candidate) {
        for (const TProjectItem *child : Item->Children())
            if (child->Caption().compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!taken(Name))
        return Name;
    const QString copy = KRConsts::SItemCopy + QLatin1Char(' ') + Name;
    if (!taken(copy))
        return copy;
    // Counting starts at 2 because the copy without a number is the first one.
    for (int n = 2;; ++n) {
        const QString candidate = Format(KRConsts::SItemCopyN, {Name, n});
        if (!taken(candidate))
            return candidate;
    }
}

QString SizeToStr(qint64 Size)
{
    // No unit beyond M: larger sizes stay in M.
    static const char *const suffixes[] = {"%d B", "%d K", "%d M"};
    int divisions = 0;
    // Each step rounds to the nearest unit: 1536 gives "2 K". Rounding can carry into the next
    // unit: 1048064 becomes 1024 after one step, so the loop runs again and gives "1 M".
    while (Size >= 1024 && divisions < 2) {
        Size = (Size + 512) / 1024;
        ++divisions;
    }
    return Format(QString::fromLatin1(suffixes[divisions]), {Size});
}

QString FileTimeToStr(FILETIME FileTime)
{
    const QDateTime utc = FileTimeToDateTime(FileTime);
    if (!utc.isValid())
        return {};
    return DateTimeToStr(QDateTimeToDateTime(utc.toLocalTime()));
}

void FillSubItems(TBrowserListItem *ListItem, TProjectItem *Item)
{
    const qint64 size = Item->GetSize();
    const FILETIME time = Item->GetStorageTime();
    // A zero size or time leaves its column blank; zero is also what the item returns when its
    // storage cannot be opened.
    ListItem->SetSubItems({Item->Name(), size > 0 ? SizeToStr(size) : QString(), time ? FileTimeToStr(time) : QString()});
}

void SortNodes(const TBrowserNode *Node1, const TBrowserNode *Node2, qint64, int &Compare)
{
    // Nodes are grouped by image first, and the text orders them within a group.
    Compare = Order(Node1->ImageIndex(), Node2->ImageIndex());
    if (Compare == 0)
        Compare = CompareTexts(Node1->Text(), Node2->Text());
}

void SortItems(const TBrowserListItem *Item1, const TBrowserListItem *Item2, TItemSortType SortType, int &Compare)
{
    constexpr int FolderImage = 1;
    const bool folder1 = Item1->ImageIndex() == FolderImage;
    const bool folder2 = Item2->ImageIndex() == FolderImage;
    // Folders come before other rows whatever the sort type.
    if (folder1 != folder2) {
        Compare = folder1 ? -1 : 1;
        return;
    }
    // Every sort type except psName dereferences these, so the rows must carry items.
    TProjectItem *a = Item1->Data();
    TProjectItem *b = Item2->Data();
    const auto byCaption = [&] { return CompareTexts(Item1->Caption(), Item2->Caption()); };
    switch (SortType) {
    case psIndex:
        Compare = Order(a->GetIndex(), b->GetIndex());
        break;
    case psName:
        Compare = byCaption();
        break;
    case psType:
        // Compares the item names, which FillSubItems puts in the first extra column.
        Compare = CompareTexts(a->Name(), b->Name());
        break;
    case psSize:
        // GetSize goes to the item's storage, so this order costs storage access for every
        // comparison; the same holds for the time below.
        Compare = Order(a->GetSize(), b->GetSize());
        if (Compare == 0)
            Compare = byCaption();
        break;
    case psDate:
        Compare = Order(a->GetStorageTime(), b->GetStorageTime());
        if (Compare == 0)
            Compare = byCaption();
        break;
    }
}

void GetPropList(TClass Class, TClass BaseClass, QList<TMemberRecord> &List)
{
    if (!Class)
        return;
    // Published properties are taken from Class alone, with events (tkMethod) left out. In each
    // record only the pointer for its own source is set, which tells the caller where the name
    // came from.
    for (const TPropInfo *prop : Class->Properties())
        if (prop->PropType && prop->PropType->Kind != tkMethod)
            List.append({prop->Name, prop, nullptr, nullptr});
    // Nearest class first. Names are not checked for duplicates, so one registered at two levels
    // appears twice.
    for (TClass c : ClassChain(Class, BaseClass))
        if (TRegisteredClassInfo *info = FindClassInfo(c))
            for (int i = 0; i < info->Properties.Count(); ++i)
                List.append({info->Properties.NameAt(i), nullptr, info->Properties.At(i), nullptr});
}

void GetMethodList(TClass Class, TClass BaseClass, QList<TMemberRecord> &List)
{
    if (!Class)
        return;
    for (TClass c : ClassChain(Class, BaseClass))
        if (TRegisteredClassInfo *info = FindClassInfo(c))
            for (int i = 0; i < info->Methods.Count(); ++i)
                List.append({info->Methods.NameAt(i), nullptr, nullptr, info->Methods.At(i)});
}

void GetPropNames(TClass Class, TClass BaseClass, QStringList &Strings)
{
    QList<TMemberRecord> list;
    GetPropList(Class, BaseClass, list);
    for (const TMemberRecord &m : list)
        Strings << m.Name;
}

void GetMethodNames(TClass Class, TClass BaseClass, QStringList &Strings)
{
    QList<TMemberRecord> list;
    GetMethodList(Class, BaseClass, list);
    for (const TMemberRecord &m : list)
        Strings << m.Name;
}

} // namespace vel
