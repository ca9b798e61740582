// TComponent: name, owner and owned components, state, free notification and the stream hooks.
#include "platform/vcl/Component.h"
#include "platform/vcl/ComponentTree.h"
#include "platform/vcl/Filer.h"
#include <algorithm>
#include <atomic>

namespace vel {

// Implements ownership of named components: an owner frees what it owns, finds it by name whatever
// the case, and passes some state flags down to it. InsertComponent and RemoveComponent run the
// validation and notification hooks, while the private Insert and Remove keep the list, the name
// index, the owner pointer and the Qt parent in step. Destruction marks the tree, tells the
// watchers, frees the owned components and then leaves the owner, in that order. Changes to the
// tree move a count that caches compare.
std::shared_ptr<const TMetaClass> TakePendingRunTimeClass(); // TypInfo.cpp

// A run-time class wins over StaticClass. The raw pointer is good only while the component lives,
// since it comes from the component's own shared pointer.
TClass ActualClass(const TComponent *AComponent, TClass StaticClass)
{
    const auto &runTime = AComponent->RunTimeClass();
    return runTime ? runTime.get() : StaticClass;
}

namespace {
std::atomic<quint64> gTreeEpoch{0};
// Both counts move together, because a call site cache compares only the member site count and
// would otherwise miss a tree change.
void TreeChanged()
{
    gTreeEpoch.fetch_add(1, std::memory_order_relaxed);
    MoveMemberSiteEpoch();
}
} // namespace

std::atomic<quint64> detail::gMemberSiteEpoch{0};

quint64 ComponentTreeEpoch() { return gTreeEpoch.load(std::memory_order_relaxed); }

VEL_PUBLISHED(TComponent)
{
    p.Meta().SetComponentClass(true);
    p.Property("Name", &TComponent::Name, &TComponent::SetName).Stored(false);
    p.Property("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
}

bool IsValidIdent(const QString &Ident)
{
    if (Ident.isEmpty())
        return false;
    // Plain ASCII ranges, since QChar's own letter test would also accept accented letters.
    // "Button1" passes; "1Button" fails on its first character.
    const auto alpha = [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               c == QLatin1Char('_');
    };
    if (!alpha(Ident[0]))
        return false;
    for (QChar c : Ident)
        if (!alpha(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    return true;
}

TComponent::TComponent(TComponent *AOwner) : FRunTimeClass(TakePendingRunTimeClass())
{
    TreeChanged();
    // The name is still empty here, so nothing enters the owner's name index. Virtual calls on
    // this component reach TComponent's versions, as no derived part exists yet.
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    TreeChanged();
    // Needed for a component deleted without Free; after Free the flag is set already and this
    // returns at once.
    Destroying();
    // Derived destructors have run by now, so a watcher told here can rely only on the TComponent
    // part of this object.
    RemoveFreeNotifications();
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::Free()
{
    BeforeDestruction();
    delete this;
}

void TComponent::BeforeDestruction()
{
    Destroying();
}

void TComponent::Destroying()
{
    if (FComponentState.Contains(csDestroying))
        return;
    FComponentState.Include(csDestroying);
    for (TComponent *c : FComponents)
        c->Destroying();
}

void TComponent::DestroyComponents()
{
    // Qt takes a child off its parent's list by looking for it from the front, and it takes
    // the first one off in constant time: off in list order first, the last-first freeing
    // below finds none of them on the list, which keeps freeing a form linear.
    for (TComponent *c : std::as_const(FComponents))
        if (c->parent() == this)
            c->setParent(nullptr);
    // An owner being freed drops its name index at once rather than name by name (a look-up
    // of each name in a table of all of them, out of the caches for a large form); it looks
    // names up along its list meanwhile.
    if (FComponentState.Contains(csDestroying))
        FNameIndex.Clear();
    // The list is read again on each pass, because freeing one component may free or remove
    // others.
    while (!FComponents.isEmpty()) {
        TComponent *instance = FComponents.last();
        // A watched component leaves through RemoveComponent, so that this owner's Notification
        // hears of it; the others take the shorter way. Either way its owner pointer is null
        // before Free, so its destructor does not come back to this list.
        if (instance->FComponentState.Contains(csFreeNotification) ||
            (FComponentState.Contains(csDesigning) && FComponentState.Contains(csInline)))
            RemoveComponent(instance);
        else
            Remove(instance);
        instance->Free();
    }
}

TComponent *TComponent::Components(int Index) const
{
    if (Index < 0 || Index >= FComponents.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FComponents[Index];
}

int TComponent::ComponentIndex() const
{
    return FOwner ? int(FOwner->FComponents.indexOf(this)) : -1;
}

void TComponent::SetComponentIndex(int Value)
{
    if (!FOwner)
        return;
    QList<TComponent *> &list = FOwner->FComponents;
    const qsizetype current = list.indexOf(this);
    if (current < 0)
        return;
    const int count = int(list.size());
    // Out of range positions are clamped: among 4 components, -1 becomes 0 and 9 becomes 3.
    if (Value < 0)
        Value = 0;
    if (Value >= count)
        Value = count - 1;
    if (Value != current) {
        list.move(current, Value);
        TreeChanged();
    }
}

TComponent *TComponent::FindComponent(const QString &AName) const
{
    if (AName.isEmpty())
        return nullptr;
    if (FComponentState.Contains(csDestroying)) {
        for (TComponent *c : FComponents)
            if (c->FName.compare(AName, Qt::CaseInsensitive) == 0)
                return c;
        return nullptr;
    }
    return FNameIndex.Find(AName);
}

void TComponent::SetName(const QString &NewName)
{
    // The comparison is exact, so changing only the case, as from "ok" to "OK", still goes
    // through. ValidateRename compares without case and does not take the component's own name for
    // a clash.
    if (FName == NewName)
        return;
    if (!NewName.isEmpty() && !IsValidIdent(NewName))
        throw EComponentError(QStringLiteral("'%1' is not a valid component name").arg(NewName));
    // Without an owner there are no siblings to clash with: the null component skips the duplicate
    // test, and the call only gives overrides their say.
    if (FOwner)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    ChangeName(NewName);
}

void TComponent::ChangeName(const QString &NewName)
{
    // The old entry must go before FName changes, because the index finds its slot from the hash
    // of the name it was stored under.
    if (FOwner && !FName.isEmpty())
        FOwner->FNameIndex.Remove(this, FName);
    FName = NewName;
    TreeChanged();
    if (FOwner && !FName.isEmpty())
        FOwner->FNameIndex.Insert(this);
}

void TComponent::ValidateRename(TComponent *AComponent, const QString &CurName, const QString &NewName)
{
    // An empty NewName cannot clash, since FindComponent returns null for it; clearing a name or
    // removing a component therefore passes this test.
    if (AComponent && CurName.compare(NewName, Qt::CaseInsensitive) != 0 && AComponent->FOwner == this &&
        FindComponent(NewName))
        throw EComponentError(QStringLiteral("A component named %1 already exists").arg(NewName));
    // While designing, the outer owners are asked as well. Their own duplicate test does not
    // apply, as AComponent belongs to an inner owner, so this matters to overrides.
    if (FComponentState.Contains(csDesigning) && FOwner)
        FOwner->ValidateRename(AComponent, CurName, NewName);
}

void TComponent::ValidateContainer(TComponent *AComponent)
{
    AComponent->ValidateInsert(this);
}

void TComponent::SetSubComponent(bool Value)
{
    if (Value)
        FComponentStyle.Include(csSubComponent);
    else
        FComponentStyle.Exclude(csSubComponent);
}

// Links only, with no checks and no Notification. AComponent must have left its former owner, or
// that owner's list would keep a pointer to it.
void TComponent::Insert(TComponent *AComponent)
{
    FComponents.append(AComponent);
    TreeChanged();
    if (!AComponent->FName.isEmpty())
        FNameIndex.Insert(AComponent);
    AComponent->FOwner = this;
    AComponent->setParent(this);
}

void TComponent::Remove(TComponent *AComponent)
{
    // From the end: a form frees its components last first.
    if (const qsizetype at = FComponents.lastIndexOf(AComponent); at >= 0)
        FComponents.removeAt(at);
    TreeChanged();
    // The index may be empty already, when DestroyComponents has dropped it whole; then the name
    // need not be hashed.
    if (!AComponent->FName.isEmpty() && !FNameIndex.IsEmpty())
        FNameIndex.Remove(AComponent, AComponent->FName);
    AComponent->FOwner = nullptr;
    AComponent->setParent(nullptr);
}

void TComponent::InsertComponent(TComponent *AComponent)
{
    if (!AComponent)
        return;
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    // Both checks come before Insert, so one that throws leaves this owner's list and index
    // untouched.
    AComponent->ValidateContainer(this);
    ValidateRename(AComponent, QString(), AComponent->FName);
    Insert(AComponent);
    if (FComponentState.Contains(csDesigning))
        AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent *AComponent)
{
    if (!AComponent || AComponent->FOwner != this)
        return;
    ValidateRename(AComponent, AComponent->FName, QString());
    // The hook runs while the component is still listed and still has its owner.
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::FreeNotification(TComponent *AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    // Both ways, also within one owner: the owner's list is not walked to find who holds
    // a reference, so each holder is told as one of the pair.
    if (FFreeNotifies.Insert(AComponent))
        AComponent->FFreeNotifies.Insert(this);
    // DestroyComponents reads this flag to decide whether an owned component must be announced
    // when it goes.
    FComponentState.Include(csFreeNotification);
    AComponent->FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent *AComponent)
{
    if (!AComponent)
        return;
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent *AComponent)
{
    FFreeNotifies.Remove(AComponent);
}

void TComponent::RemoveFreeNotifications()
{
    // A notified component may add or remove notifications (or free others) while
    // it is told: take one at a time and look at the set again.
    while (TComponent *other = FFreeNotifies.TakeLast()) {
        // The other half of the pair goes before the hook runs, so the RemoveFreeNotification in
        // the base Notification finds nothing left to do. The latest to ask is told first.
        other->RemoveNotification(this);
        other->Notification(this, opRemove);
    }
}

void TComponent::Notification(TComponent *AComponent, TOperation Operation)
{
    // Ends the pair also when a component merely leaves its owner and lives on, since
    // RemoveComponent sends opRemove too.
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
}

// ------------------------------------------------------------------ name index

size_t TComponent::TNameIndex::HashOf(const QString &Name)
{
    // FNV-1a over the case-folded code points, as a case-blind comparison sees them.
    size_t h = 14695981039346656037ull;
    // Names that compare equal without case must hash equal, or Find would start at the wrong slot
    // and miss them.
    const auto mix = [&h](char32_t c) {
        h ^= c;
        h *= 1099511628211ull;
    };
    for (qsizetype i = 0; i < Name.size(); ++i) {
        const char16_t u = Name.at(i).unicode();
        // ASCII is folded by hand to spare the table look-up: 'A' is 65 and becomes 97, the code
        // of 'a'.
        if (u < 0x80) {
            mix(u >= 'A' && u <= 'Z' ? u + 32 : u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < Name.size() && Name.at(i + 1).isLowSurrogate()) {
            // A surrogate pair is folded as one code point, as its halves have no case of their
            // own. An unpaired half falls through to the last branch.
            mix(QChar::toCaseFolded(QChar::surrogateToUcs4(u, Name.at(i + 1).unicode())));
            ++i;
        } else {
            mix(QChar::toCaseFolded(char32_t(u)));
        }
    }
    return h;
}

TComponent *TComponent::TNameIndex::Find(const QString &Name) const
{
    // This also covers a table with no slots, where size minus one would wrap round and the mask
    // would index past the end.
    if (FCount == 0)
        return nullptr;
    const size_t mask = FSlots.size() - 1;
    const size_t h = HashOf(Name);
    // The walk ends because Insert keeps at least a quarter of the slots empty. Comparing hashes
    // first spares most string comparisons.
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot &s = FSlots[i];
        if (!s.Item)
            return nullptr;
        if (s.Hash == h && s.Item->FName.compare(Name, Qt::CaseInsensitive) == 0)
            return s.Item;
    }
}

void TComponent::TNameIndex::Insert(TComponent *c)
{
    // Grows before the table is more than three quarters full. With 16 slots the 12th name still
    // fits (48 > 48 is false) and the 13th doubles the table (52 > 48). An empty table grows at
    // once.
    if ((FCount + 1) * 4 > FSlots.size() * 3)
        Grow();
    Place({HashOf(c->FName), c});
    ++FCount;
}

void TComponent::TNameIndex::Place(const Slot &S)
{
    const size_t mask = FSlots.size() - 1;
    size_t i = S.Hash & mask;
    while (FSlots[i].Item)
        i = (i + 1) & mask;
    FSlots[i] = S;
}

void TComponent::TNameIndex::Remove(const TComponent *c, const QString &Name)
{
    if (FCount == 0)
        return;
    const size_t mask = FSlots.size() - 1;
    size_t i = HashOf(Name) & mask;
    // The match is by pointer, so two components with equal names are not confused. An empty slot
    // means c is not in the table.
    while (FSlots[i].Item != c) {
        if (!FSlots[i].Item)
            return;
        i = (i + 1) & mask;
    }
    // Close the gap: a later slot of the same run moves up when its home is at or before it.
    for (size_t j = (i + 1) & mask; FSlots[j].Item; j = (j + 1) & mask) {
        const size_t home = FSlots[j].Hash & mask;
        // Distances are taken round the end of the table. With 16 slots and the gap at 14, an
        // entry in slot 1 with home 14 moves up (3 >= 3), while one with home 15 stays (2 >= 3 is
        // false), as it would land before its home. Leaving the gap open would make Find stop
        // short of later entries.
        if (((j - home) & mask) >= ((j - i) & mask)) {
            FSlots[i] = FSlots[j];
            i = j;
        }
    }
    FSlots[i] = {0, nullptr};
    --FCount;
}

void TComponent::TNameIndex::Clear()
{
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<Slot>().swap(FSlots);
    FCount = 0;
}

void TComponent::TNameIndex::Grow()
{
    // The new table is built under the name old and then swapped in. Entries are placed again
    // because the mask has changed; their stored hashes serve, so no name is read.
    std::vector<Slot> old(std::max<size_t>(16, FSlots.size() * 2), Slot{0, nullptr});
    old.swap(FSlots);
    for (const Slot &s : old)
        if (s.Item)
            Place(s);
}

// ------------------------------------------------------------------ free notification set

bool TComponent::TNotifySet::Insert(TComponent *c)
{
    // Small sets are searched along the list; an empty FIndex marks that mode. The ninth entry
    // brings in the hash index.
    if (!FIndex.isEmpty()) {
        if (FIndex.contains(c))
            return false;
        FIndex.insert(c, qsizetype(FItems.size()));
    } else if (std::find(FItems.begin(), FItems.end(), c) != FItems.end()) {
        return false;
    }
    FItems.push_back(c);
    ++FLive;
    if (FIndex.isEmpty() && FItems.size() > 8)
        Reindex();
    return true;
}

void TComponent::TNotifySet::Remove(TComponent *c)
{
    qsizetype at = -1;
    if (!FIndex.isEmpty()) {
        const auto found = FIndex.constFind(c);
        if (found == FIndex.cend())
            return;
        at = found.value();
        FIndex.erase(found);
    } else {
        const auto found = std::find(FItems.begin(), FItems.end(), c);
        if (found == FItems.end())
            return;
        at = found - FItems.begin();
    }
    // The place is left null rather than closed up, so the positions FIndex holds for the others
    // stay right.
    FItems[size_t(at)] = nullptr;
    --FLive;
    // Dropping nulls from the end keeps the last entry live, which TakeLast relies on.
    while (!FItems.empty() && !FItems.back())
        FItems.pop_back();
    // Dead entries never outnumber the live ones for long.
    if (qsizetype(FItems.size()) > 2 * FLive + 8) {
        // With 3 live entries this happens at 15 places (15 > 2 * 3 + 8). The order is kept but
        // positions shift, so the index is made anew, or dropped when 8 or fewer remain.
        std::erase(FItems, nullptr);
        Reindex();
    }
}

TComponent *TComponent::TNotifySet::TakeLast()
{
    if (FItems.empty())
        return nullptr;
    TComponent *last = FItems.back();
    Remove(last);
    return last;
}

void TComponent::TNotifySet::Reindex()
{
    FIndex.clear();
    if (FItems.size() <= 8)
        return;
    FIndex.reserve(qsizetype(FItems.size()));
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i])
            FIndex.insert(FItems[i], qsizetype(i));
}

void NotifyComponent(TComponent *Target, TComponent *AComponent, TOperation Operation)
{
    Target->Notification(AComponent, Operation);
}

void TComponent::GetChildren(const TGetChildProc &, TComponent *)
{
}

void TComponent::ReadState(TReader *Reader)
{
    Reader->ReadData(this);
}

void TComponent::WriteState(TWriter *Writer)
{
    Writer->WriteData(this);
}

void TComponent::DefineProperties(TFiler *Filer)
{
    // With no ancestor, or one that is not a component, both words are compared with 0.
    const auto *ancestor = dynamic_cast<TComponent *>(Filer->Ancestor());
    const qint32 info = ancestor ? ancestor->FDesignInfo : 0;
    // The unsigned shift brings in zeros, so a word reads as 0 to 65535 and a stored -1 comes back
    // as 65535. Left 100 and top 40 are held as 40 * 65536 + 100 = 2621540.
    const auto word = [](qint32 v, int shift) { return qint32((quint32(v) >> shift) & 0xFFFF); };
    const auto setWord = [this](qint32 value, int shift) {
        // Only the chosen word is replaced, so Left and Top can be read in either order.
        const quint32 mask = 0xFFFFu << shift;
        FDesignInfo = qint32((quint32(FDesignInfo) & ~mask) | ((quint32(value) & 0xFFFF) << shift));
    };
    // The last argument has the property written only where the word differs from the ancestor's.
    Filer->DefineProperty(
        QStringLiteral("Left"), [setWord](TReader *r) { setWord(r->ReadInteger(), 0); },
        [this, word](TWriter *w) { w->WriteInteger(word(FDesignInfo, 0)); }, word(FDesignInfo, 0) != word(info, 0));
    Filer->DefineProperty(
        QStringLiteral("Top"), [setWord](TReader *r) { setWord(r->ReadInteger(), 16); },
        [this, word](TWriter *w) { w->WriteInteger(word(FDesignInfo, 16)); }, word(FDesignInfo, 16) != word(info, 16));
}

void TComponent::Loaded()
{
    FComponentState.Exclude(csLoading);
}

void TComponent::SetDesigning(bool Value, bool SetChildren)
{
    if (Value)
        FComponentState.Include(csDesigning);
    else
        FComponentState.Exclude(csDesigning);
    // The inner calls use the default for SetChildren, so the flag reaches the whole tree below,
    // not just one level.
    if (SetChildren)
        for (TComponent *c : FComponents)
            c->SetDesigning(Value);
}

void TComponent::SetAncestor(bool Value)
{
    if (Value)
        FComponentState.Include(csAncestor);
    else
        FComponentState.Exclude(csAncestor);
    for (TComponent *c : FComponents)
        c->SetAncestor(Value);
}

// Unlike SetAncestor, this marks the one component and not those it owns.
void TComponent::SetInline(bool Value)
{
    if (Value)
        FComponentState.Include(csInline);
    else
        FComponentState.Exclude(csInline);
}

void TComponent::SetDesignInstance(bool Value)
{
    if (Value)
        FComponentState.Include(csDesignInstance);
    else
        FComponentState.Exclude(csDesignInstance);
}

} // namespace vel
