// TStrings and TStringList: lines with objects, text forms (comma text, names and values), sorting
// and finding.
#include "platform/rtl/StringList.h"
#include "platform/rtl/ScriptMemory.h"
#include "platform/rtl/TextFile.h"
#include <algorithm>

namespace vel {

// ---- TStrings ---------------------------------------------------------------------------

void TStrings::Error(const QString &message, int data) const
{
    // A message without %d is thrown as it stands and data is ignored, so callers with nothing to
    // report pass 0.
    throw EStringListError(message.contains(QLatin1String("%d")) ? QString(message).replace(QLatin1String("%d"), QString::number(data))
                                                                 : message);
}

void TStrings::Put(int index, const QString &s)
{
    BeginUpdate();
    // The object is fetched before Delete, which takes it away with the line.
    void *object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
    EndUpdate();
}

// Works through Insert and then PutObject. A descendant whose Insert forwards to InsertObject must
// override this method as well, as TStringList does, or the two would call each other without end.
void TStrings::InsertObject(int index, const QString &s, void *object)
{
    Insert(index, s);
    PutObject(index, object);
}

int TStrings::Add(const QString &s)
{
    const int index = Count();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const QString &s, void *object)
{
    const int index = Add(s);
    PutObject(index, object);
    return index;
}

void TStrings::AddStrings(const TStrings &strings)
{
    BeginUpdate();
    const int count = strings.Count(); // once: the source may be this list
    for (int i = 0; i < count; ++i)
        AddObject(strings.Get(i), strings.GetObject(i));
    EndUpdate();
}

void TStrings::AddStrings(const QStringList &strings)
{
    BeginUpdate();
    for (const QString &s : strings)
        Add(s);
    EndUpdate();
}

void TStrings::Exchange(int index1, int index2)
{
    BeginUpdate();
    // Both lines and both objects are read before the first write. Each PutObject follows its Put
    // because the base Put carries the old object of that place over to the new line.
    const QString s1 = Get(index1), s2 = Get(index2);
    void *o1 = GetObject(index1), *o2 = GetObject(index2);
    Put(index1, s2);
    PutObject(index1, o2);
    Put(index2, s1);
    PutObject(index2, o1);
    EndUpdate();
}

void TStrings::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    BeginUpdate();
    const QString s = Get(curIndex);
    void *object = GetObject(curIndex);
    Delete(curIndex);
    // newIndex counts in the list after the deletion: moving 0 to 2 in A, B, C, D leaves B, C, D
    // and then gives B, C, A, D.
    InsertObject(newIndex, s, object);
    EndUpdate();
}

int TStrings::CompareStrings(const QString &a, const QString &b) const
{
    return AnsiCompareText(a, b);
}

int TStrings::IndexOf(const QString &s) const
{
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), s) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString s = Get(i);
        const qsizetype sep = s.indexOf(FNameValueSeparator);
        // Only the text before the first separator is compared, by the list's own CompareStrings.
        // Lines without a separator are skipped, while "=x" has an empty name and can match one.
        // The scan is linear and the first match wins.
        if (sep >= 0 && CompareStrings(s.left(sep), name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const void *object) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == object)
            return i;
    return -1;
}

// The text is compared exactly, whatever CompareStrings would call equal, and objects are not
// compared.
bool TStrings::Equals(const TStrings &other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != other.Get(i))
            return false;
    return true;
}

QString TStrings::Names(int index) const
{
    const QString s = Get(index);
    const qsizetype sep = s.indexOf(FNameValueSeparator);
    return sep >= 0 ? s.left(sep) : QString();
}

QString TStrings::Values(const QString &name) const
{
    const int i = IndexOfName(name);
    return i >= 0 ? ValueFromIndex(i) : QString();
}

void TStrings::SetValues(const QString &name, const QString &value)
{
    int i = IndexOfName(name);
    // An empty value means removal, so a missing name with an empty value leaves the list
    // unchanged.
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    if (i < 0)
        i = Add(QString());
    Put(i, name + FNameValueSeparator + value);
}

QString TStrings::ValueFromIndex(int index) const
{
    const QString s = Get(index);
    const qsizetype sep = s.indexOf(FNameValueSeparator);
    // The first separator splits the line: "a=b=c" has the name "a" and the value "b=c". A line
    // without one gives an empty value here and an empty name in Names.
    return sep >= 0 ? s.mid(sep + 1) : QString();
}

void TStrings::SetValueFromIndex(int index, const QString &value)
{
    if (value.isEmpty()) {
        Delete(index);
        return;
    }
    Put(index, Names(index) + FNameValueSeparator + value);
}

// The last line gets its line end too, which keeps a list of one empty line (CR LF) distinct from
// an empty list (no text).
QString TStrings::Text() const
{
    QString r;
    for (int i = 0; i < Count(); ++i) {
        r += Get(i);
        r += QLatin1String("\r\n");
    }
    return r;
}

void TStrings::SetText(const QString &text)
{
    BeginUpdate();
    Clear();
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = i;
        while (i < text.size() && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            ++i;
        Add(text.mid(start, i - start));
        // CR and then LF are each skipped if present, so CR LF counts as one break. "a", CR LF, CR
        // LF, "b" gives "a", "" and "b", while a break at the very end adds no empty line because
        // the loop stops there.
        if (i < text.size() && text[i] == QLatin1Char('\r'))
            ++i;
        if (i < text.size() && text[i] == QLatin1Char('\n'))
            ++i;
    }
    EndUpdate();
}

QString TStrings::DelimitedTextWith(QChar delimiter, QChar quote) const
{
    // One empty line is written as two quotes, since no text at all is what an empty list gives.
    if (Count() == 1 && Get(0).isEmpty())
        return QString(2, quote);
    QString r;
    for (int i = 0; i < Count(); ++i) {
        const QString s = Get(i);
        // These are the characters that would end or alter an unquoted field on reading: "a b"
        // without quotes would come back as two lines. An empty field among others needs none,
        // because the delimiters mark its place.
        const bool needsQuotes = std::any_of(s.begin(), s.end(), [&](QChar c) {
            return c.unicode() <= ' ' || c == quote || c == delimiter;
        });
        if (i > 0)
            r += delimiter;
        r += needsQuotes ? AnsiQuotedStr(s, quote) : s;
    }
    return r;
}

void TStrings::SetDelimitedTextWith(const QString &text, QChar delimiter, QChar quote)
{
    // NUL counts as a blank here: it ends the text for the class library.
    auto isBlank = [&](qsizetype i) { return i < text.size() && text[i].unicode() <= ' '; };
    BeginUpdate();
    Clear();
    qsizetype i = 0;
    while (isBlank(i))
        ++i;
    while (i < text.size()) {
        if (text[i] == quote) {
            Add(AnsiExtractQuotedStr(text, i, quote));
        } else {
            const qsizetype start = i;
            // A blank ends the field just as the delimiter does, so "a b,c" gives "a", "b" and
            // "c". A quote inside an unquoted field is an ordinary character. When the field
            // starts right at a delimiter, as in the middle of "a,,b", the loop takes nothing and
            // an empty line is added.
            while (i < text.size() && text[i].unicode() > ' ' && text[i] != delimiter)
                ++i;
            Add(text.mid(start, i - start));
        }
        while (isBlank(i))
            ++i;
        // At most one delimiter is taken per field, along with the blanks around it, so that a
        // second one stands for an empty field.
        if (i < text.size() && text[i] == delimiter) {
            do
                ++i;
            while (isBlank(i));
            // For "," the loop adds one empty line before the delimiter and this adds the one
            // after it, which matches what a list of two empty lines writes.
            if (i == text.size()) // a delimiter at the end ends an empty field
                Add(QString());
        }
    }
    EndUpdate();
}

QString TStrings::DelimitedText() const { return DelimitedTextWith(FDelimiter, FQuoteChar); }
void TStrings::SetDelimitedText(const QString &text) { SetDelimitedTextWith(text, FDelimiter, FQuoteChar); }
QString TStrings::CommaText() const { return DelimitedTextWith(QLatin1Char(','), QLatin1Char('"')); }
void TStrings::SetCommaText(const QString &text) { SetDelimitedTextWith(text, QLatin1Char(','), QLatin1Char('"')); }

QStringList TStrings::ToStringList() const
{
    QStringList r;
    r.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        r.append(Get(i));
    return r;
}

void TStrings::LoadFromFile(const QString &fileName, std::optional<CodePage> codePage)
{
    // The file is read before SetText clears the list, so an error raised while reading leaves the
    // old lines in place.
    SetText(ReadTextFile(fileName, codePage));
}

void TStrings::SaveToFile(const QString &fileName, std::optional<CodePage> codePage) const
{
    WriteTextFile(fileName, Text(), codePage);
}

void TStrings::BeginUpdate()
{
    // Calls nest: only the step from 0 to 1 reports the start, and only the step back to 0 in
    // EndUpdate reports the end.
    if (FUpdateCount++ == 0)
        SetUpdateState(true);
}

void TStrings::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, so the count cannot go below zero.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::Assign(TPersistent *other)
{
    auto *source = dynamic_cast<TStrings *>(other);
    if (!source) {
        TPersistent::Assign(other);
        return;
    }
    // Without this test, Clear would empty the source before its lines are copied.
    if (source == this)
        return;
    BeginUpdate();
    Clear();
    FDelimiter = source->FDelimiter;
    FQuoteChar = source->FQuoteChar;
    FNameValueSeparator = source->FNameValueSeparator;
    // The lines go through AddObject, so a sorted TStringList target places them in its own order
    // and applies its own duplicates rule. Its sorting, case and duplicates settings are not taken
    // from the source.
    AddStrings(*source);
    EndUpdate();
}

// ---- TStringList ------------------------------------------------------------------------

namespace {
const QString SListIndexError = QStringLiteral("List index out of bounds (%d)");
const QString SSortedListError = QStringLiteral("Operation not allowed on sorted list");
const QString SDuplicateString = QStringLiteral("String list does not allow duplicates");
} // namespace

// The limit is exclusive: Count() for an existing line, Count() + 1 where a line may also go after
// the last.
void TStringList::CheckIndex(int index, int limit) const
{
    if (index < 0 || index >= limit)
        Error(SListIndexError, index);
}

void TStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

// The change's details are dropped here, as OnChange carries only the sender; an override of
// Changed receives them.
void TStringList::Changed(const TStringsChange &)
{
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

// The pair of events fires for the whole update, even if no line changed in between.
void TStringList::SetUpdateState(bool updating)
{
    if (updating) {
        if (OnChanging)
            OnChanging(this);
    } else if (OnChange) {
        OnChange(this);
    }
}

int TStringList::CompareStrings(const QString &a, const QString &b) const
{
    return FCaseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

QString TStringList::Get(int index) const
{
    CheckIndex(index, Count());
    return FItems[size_t(index)].String;
}

void *TStringList::GetObject(int index) const
{
    CheckIndex(index, Count());
    return FItems[size_t(index)].Object;
}

void TStringList::Put(int index, const QString &s)
{
    // A replaced line could break the order that Find's binary search depends on. PutObject has no
    // such test because objects play no part in the order.
    if (FSorted)
        Error(SSortedListError, 0);
    CheckIndex(index, Count());
    CheckScriptAllocation(s.size() * qint64(sizeof(QChar)));
    Changing();
    FItems[size_t(index)].String = s;
    Changed({TStringsChange::scPut, index});
}

void TStringList::PutObject(int index, void *object)
{
    CheckIndex(index, Count());
    Changing();
    FItems[size_t(index)].Object = object;
    Changed({TStringsChange::scObject, index});
}

// The callers have checked or computed the index; it is not checked here. Both allocation checks
// come before Changing, so a refused line leaves the list as it was and sends no event.
void TStringList::InsertItem(int index, const QString &s, void *object)
{
    // Scripts fill lists in loops: the lines count against their memory limit.
    if (FItems.size() == FItems.capacity())
        CheckScriptAllocation(qint64(2 * FItems.capacity() * sizeof(Item)));
    CheckScriptAllocation(qint64(sizeof(Item)) + s.size() * qint64(sizeof(QChar)));
    Changing();
    FItems.insert(FItems.begin() + index, Item{s, object});
    Changed({TStringsChange::scInserted, index});
}

void TStringList::Insert(int index, const QString &s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const QString &s, void *object)
{
    if (FSorted)
        Error(SSortedListError, 0);
    // An index equal to Count() is valid and appends.
    CheckIndex(index, Count() + 1);
    InsertItem(index, s, object);
}

int TStringList::AddSorted(const QString &s, void *object)
{
    int index = 0;
    if (Find(s, index)) {
        // The existing line stays with its own object, and the object passed in is not stored.
        if (FDuplicates == dupIgnore)
            return index;
        if (FDuplicates == dupError)
            Error(SDuplicateString, 0);
    }
    // With dupAccept a repeated line goes in front of its equals, because Find returns the first
    // of them. FDuplicates is looked at only in this method, so an unsorted list takes duplicates
    // under any setting.
    InsertItem(index, s, object);
    return index;
}

int TStringList::Add(const QString &s)
{
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const QString &s, void *object)
{
    if (FSorted)
        return AddSorted(s, object);
    const int index = Count();
    InsertItem(index, s, object);
    return index;
}

void TStringList::Delete(int index)
{
    CheckIndex(index, Count());
    Changing();
    FItems.erase(FItems.begin() + index);
    Changed({TStringsChange::scDeleted, index});
}

void TStringList::Clear()
{
    if (FItems.empty())
        return;
    Changing();
    FItems.clear();
    // A default change is scReset: a holder that mirrors the list must read it again.
    Changed({});
}

void TStringList::Exchange(int index1, int index2)
{
    CheckIndex(index1, Count());
    CheckIndex(index2, Count());
    Changing();
    // The whole items are swapped, so the objects travel with their lines and one change names
    // both places.
    std::swap(FItems[size_t(index1)], FItems[size_t(index2)]);
    Changed({TStringsChange::scExchanged, index1, index2});
}

void TStringList::Move(int curIndex, int newIndex)
{
    if (FSorted)
        Error(SSortedListError, 0);
    CheckIndex(curIndex, Count());
    CheckIndex(newIndex, Count());
    // The base method deletes and inserts within one update, so the events fire once for the move.
    TStrings::Move(curIndex, newIndex);
}

// Requires the lines to be in CompareStrings order.
bool TStringList::Find(const QString &s, int &index) const
{
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = CompareStrings(FItems[size_t(mid)].String, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            // The search goes on to the left after a match, to reach the first equal line. For "b"
            // in a, b, b, c: mid 1 matches and hi becomes 0, mid 0 is smaller and lo becomes 1, so
            // the index is 1.
            hi = mid - 1;
            if (c == 0)
                found = true;
        }
    }
    index = lo;
    return found;
}

int TStringList::IndexOf(const QString &s) const
{
    if (!FSorted)
        return TStrings::IndexOf(s);
    int index = 0;
    return Find(s, index) ? index : -1;
}

void TStringList::CustomSort(const TStringListSortCompare &compare)
{
    if (Count() < 2)
        return;
    Changing();
    // Sort a permutation, so the comparison sees the list as it stands.
    std::vector<int> order(FItems.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // The indexes given to compare are places in the unsorted list, which stays unchanged until
    // all comparisons are done. Lines that compare equal keep their order. For c, a, b the
    // permutation becomes 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(FItems.size());
    for (int i : order)
        sorted.push_back(FItems[size_t(i)]);
    FItems = std::move(sorted);
    Changed({});
}

void TStringList::Sort()
{
    // Using CompareStrings here gives the same order that Find expects.
    CustomSort([](TStringList *list, int a, int b) {
        return list->CompareStrings(list->FItems[size_t(a)].String, list->FItems[size_t(b)].String);
    });
}

void TStringList::SetSorted(bool sorted)
{
    if (FSorted == sorted)
        return;
    // The lines are sorted before the flag is set, so the events sent by Sort still see an
    // unsorted list. Turning sorting off leaves the lines where they are.
    if (sorted)
        Sort();
    FSorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    if (FCaseSensitive == caseSensitive)
        return;
    FCaseSensitive = caseSensitive;
    // The comparison has just changed, so the old order may no longer suit Find's binary search.
    if (FSorted)
        Sort();
}

} // namespace vel
