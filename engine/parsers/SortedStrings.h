#pragma once
// A sorted string list that compares without regard to case and ignores
// duplicates, each entry with a value attached: the shape of the word lists,
// define lists and indexes of the tokenizer and the compiler tables.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <utility>
#include <vector>

namespace vel {

inline int CompareNoCase(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive); }
inline bool SameNoCase(QStringView a, QStringView b) { return CompareNoCase(a, b) == 0; }

template <class T = bool>
class TSortedStrings {
public:
    struct Entry {
        QString Name;
        T Data{};
    };

    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    const QString &operator[](int i) const { return FItems.at(std::size_t(i)).Name; }
    const T &Data(int i) const { return FItems.at(std::size_t(i)).Data; }
    T &Data(int i) { return FItems.at(std::size_t(i)).Data; }
    const std::vector<Entry> &Items() const { return FItems; }

    // True when present; Index is the position found or the insertion point.
    bool Find(QStringView name, int &index) const
    {
        auto it = std::lower_bound(FItems.begin(), FItems.end(), name,
            [](const Entry &e, QStringView n) { return CompareNoCase(e.Name, n) < 0; });
        index = int(it - FItems.begin());
        return it != FItems.end() && CompareNoCase(it->Name, name) == 0;
    }
    bool Contains(QStringView name) const { int i; return Find(name, i); }
    int IndexOf(QStringView name) const { int i; return Find(name, i) ? i : -1; }

    // Adds unless present; returns the index of the entry (new or old).
    int Add(const QString &name, T data = T{})
    {
        int i;
        if (!Find(name, i))
            FItems.insert(FItems.begin() + i, Entry{name, std::move(data)});
        return i;
    }
    void Delete(int i) { FItems.erase(FItems.begin() + i); }
    bool Remove(QStringView name)
    {
        int i;
        if (!Find(name, i))
            return false;
        Delete(i);
        return true;
    }
    void Clear() { FItems.clear(); }

    QStringList Strings() const
    {
        QStringList r;
        r.reserve(Count());
        for (const Entry &e : FItems)
            r << e.Name;
        return r;
    }

private:
    std::vector<Entry> FItems;
};

} // namespace vel
