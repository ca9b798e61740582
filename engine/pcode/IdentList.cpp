// TIdentList: the compiler's identifier descriptors by full dotted name, written to and read from
// the program image.
#include "engine/pcode/IdentList.h"
#include "platform/rtl/StringList.h"
#include <algorithm>

namespace vel {

namespace {

// Sorting, searching and inserting must all use this one order, or the binary searches miss
// entries.
int CompareNames(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive); }

// Every line gets an end mark, the last one too, so an empty list gives an empty text.
QString JoinLines(const QStringList &lines)
{
    QString s;
    for (const QString &l : lines)
        s += l + QStringLiteral("\r\n");
    return s;
}

QStringList SplitLines(const QString &text)
{
    TStringList lines;
    lines.SetText(text);
    return lines.ToStringList();
}

// The range check comes before the caller's cast, so a damaged number does not become an enum
// value outside its list; max itself is allowed.
qint32 ReadEnum(TValueReader &reader, qint32 max)
{
    const qint32 v = reader.ReadInteger();
    if (v < 0 || v > max)
        reader.ReadError();
    return v;
}

} // namespace

// Names and kinds are parallel lists and must grow and shrink together.
void TIdentListItem::AddParam(const QString &name, TDCParamType type)
{
    FParams << name;
    FParamTypes.push_back(type);
}

void TIdentListItem::ClearParams()
{
    FParams.clear();
    FParamTypes.clear();
}

// Name, DefaultValues and Bounds are not copied; the target keeps its own.
void TIdentListItem::Assign(const TIdentListItem &source)
{
    Address = source.Address;
    IdentType = source.IdentType;
    FParams = source.FParams;
    FParamTypes = source.FParamTypes;
}

// The sort is stable, so equal names keep their order and Find still gives the earliest. Sorting
// changes indexes, and going back to unsorted does not restore the old order.
void TIdentList::SetSorted(bool sorted)
{
    if (sorted && !FSorted)
        std::stable_sort(FItems.begin(), FItems.end(),
                         [](const Entry &a, const Entry &b) { return CompareNames(a.Name, b.Name) < 0; });
    FSorted = sorted;
    RebuildIndex();
}

void TIdentList::AddToIndex(const QString &name, int index)
{
    const QString key = name.toCaseFolded();
    if (!FIndex.contains(key))  // the first of equal names stays
        FIndex.insert(key, index);
}

// A sorted list leaves the index empty because Find searches it by halves.
void TIdentList::RebuildIndex()
{
    FIndex.clear();
    if (FSorted)
        return;
    for (std::size_t i = 0; i < FItems.size(); ++i)
        AddToIndex(FItems[i].Name, int(i));
}

// When the name is absent, an unsorted list gives -1. A sorted list holding A and C gives 1 for B,
// the place where B would go.
bool TIdentList::Find(QStringView name, int &index) const
{
    if (!FSorted) {
        const auto it = FIndex.constFind(name.toString().toCaseFolded());
        index = it == FIndex.cend() ? -1 : it.value();
        return index >= 0;
    }
    auto it = std::lower_bound(FItems.begin(), FItems.end(), name,
                               [](const Entry &e, QStringView n) { return CompareNames(e.Name, n) < 0; });
    index = int(it - FItems.begin());
    return it != FItems.end() && CompareNames(it->Name, name) == 0;
}

int TIdentList::Insert(const QString &name, std::unique_ptr<TIdentListItem> item)
{
    // An unsorted list appends, so indexes already handed out stay valid. A sorted list inserts
    // after entries of equal name, which shifts the later indexes but leaves the first of the
    // equals in front.
    std::size_t at = FItems.size();
    if (FSorted)
        at = std::size_t(std::upper_bound(FItems.begin(), FItems.end(), QStringView(name),
                                          [](QStringView n, const Entry &e) { return CompareNames(n, e.Name) < 0; })
                         - FItems.begin());
    FItems.insert(FItems.begin() + std::ptrdiff_t(at), Entry{name, std::move(item)});
    if (!FSorted)
        AddToIndex(name, int(at));
    return int(at);
}

// The list owns the descriptor through its own pointer, so the result stays valid while the list
// grows or is sorted.
TIdentListItem *TIdentList::AddIdent(const QString &name, qint32 address)
{
    return Items(AddIdentIndex(name, address));
}

int TIdentList::AddIdentIndex(const QString &name, qint32 address)
{
    auto item = std::make_unique<TIdentListItem>();
    item->Name = name;
    item->Address = address;
    return Insert(name, std::move(item));
}

// The address is left untouched when the name is not found.
bool TIdentList::GetAddress(QStringView name, qint32 &address) const
{
    int i;
    if (!Find(name, i))
        return false;
    address = Items(i)->Address;
    return true;
}

// LoadFromStream reads in this same order: count, all names, then for each entry its address,
// kind, parameter count, parameter names and parameter kinds.
void TIdentList::SaveToStream(TValueWriter &writer) const
{
    writer.WriteInteger(Count());
    QStringList names;
    for (const Entry &e : FItems)
        names << e.Name;
    writer.WriteString(JoinLines(names));
    for (const Entry &e : FItems) {
        const TIdentListItem &d = *e.Item;
        writer.WriteInteger(d.Address);
        writer.WriteInteger(d.IdentType);
        writer.WriteInteger(d.Params().size());
        writer.WriteString(JoinLines(d.Params()));
        for (int i = 0; i < d.Params().size(); ++i)
            writer.WriteInteger(d.GetParam(i));
    }
}

void TIdentList::LoadFromStream(TValueReader &reader)
{
    reader.ReadInteger();  // the count; the names decide
    const QStringList names = SplitLines(reader.ReadString());
    // Entries are gathered in a separate list, so an error halfway leaves this one unchanged.
    TIdentList loaded(FSorted);
    for (const QString &name : names) {
        auto d = std::make_unique<TIdentListItem>();
        d->Address = reader.ReadInteger();
        d->IdentType = TIdentType(ReadEnum(reader, tifunction));
        const qint32 paramCount = reader.ReadInteger();
        const QStringList params = SplitLines(reader.ReadString());
        // One kind follows for each parameter name, so a differing count would put all later reads
        // out of step.
        if (paramCount != params.size())
            reader.ReadError();
        for (const QString &param : params)
            d->AddParam(param, TDCParamType(ReadEnum(reader, ptConst)));
        d->Name = name;
        loaded.Insert(name, std::move(d));
    }
    FItems = std::move(loaded.FItems);
    RebuildIndex();
}

} // namespace vel
