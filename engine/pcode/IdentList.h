#pragma once
// The compiler's identifier list: one descriptor per variable, parameter,
// function result, procedure and function, filed under its full dotted name.
#include "platform/vcl/FilerValues.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

namespace vel {

enum TIdentType : quint8 { tivariable = 0, tiprocedure = 1, tifunction = 2 };
enum TDCParamType : quint8 { ptNormal = 0, ptVar = 1, ptConst = 2 };

// Slot addresses shared by descriptors and instruction operands.
inline constexpr qint32 VarParamBase = 0x100000;  // + (n - i): parameter i by reference
inline constexpr qint32 GlobalBase = 0x200000;    // + k: global variable k
inline constexpr qint32 ValueParamAddress(int i, int n) { return i - n; }
inline constexpr qint32 VarParamAddress(int i, int n) { return VarParamBase + (n - i); }
inline constexpr qint32 ResultAddress(int n) { return -(n + 1); }
inline constexpr qint32 GlobalAddress(int k) { return GlobalBase + k; }

class TIdentListItem {
public:
    // A variable's slot address; a routine's entry label while compiling, its
    // entry instruction afterwards.
    qint32 Address = 0;
    TIdentType IdentType = tivariable;
    // Constant-table indexes of the defaults of the trailing parameters.
    std::vector<qint32> DefaultValues;
    QString Name;
    // Low and high bound of each dimension of an array variable.
    std::optional<std::vector<qint32>> Bounds;

    const QStringList &Params() const { return FParams; }
    void AddParam(const QString &name, TDCParamType type = ptNormal);
    TDCParamType GetParam(int index) const { return FParamTypes.at(std::size_t(index)); }
    void SetParam(int index, TDCParamType type) { FParamTypes.at(std::size_t(index)) = type; }
    bool HasParams() const { return !FParams.isEmpty(); }
    void ClearParams();
    // Copies the address, the kind and the parameters with their kinds.
    void Assign(const TIdentListItem &source);

private:
    QStringList FParams;
    std::vector<TDCParamType> FParamTypes;
};

class TIdentList {
public:
    // A new list is sorted; an unsorted one keeps the order of declaration, so
    // an index stays what instructions store.
    explicit TIdentList(bool sorted = true) : FSorted(sorted) {}

    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);
    int Count() const { return int(FItems.size()); }
    const QString &Names(int index) const { return FItems.at(std::size_t(index)).Name; }
    TIdentListItem *Items(int index) const { return FItems.at(std::size_t(index)).Item.get(); }

    // Without regard to case. A sorted list searches by halves and gives the
    // insertion point when absent; an unsorted one searches from the start.
    bool Find(QStringView name, int &index) const;
    TIdentListItem *AddIdent(const QString &name, qint32 address);
    int AddIdentIndex(const QString &name, qint32 address);
    bool GetAddress(QStringView name, qint32 &address) const;
    void Clear()
    {
        FItems.clear();
        FIndex.clear();
    }

    // The identifier-list record of the compiler state; default values and
    // array bounds are not part of it.
    void SaveToStream(TValueWriter &writer) const;
    // Raises EReadError for a damaged record; the list is left as it was.
    void LoadFromStream(TValueReader &reader);

private:
    struct Entry {
        QString Name;
        std::unique_ptr<TIdentListItem> Item;
    };
    int Insert(const QString &name, std::unique_ptr<TIdentListItem> item);
    void RebuildIndex();
    void AddToIndex(const QString &name, int index);

    std::vector<Entry> FItems;
    bool FSorted;
    // Unsorted lists: the case-folded name to the first entry of that name, so
    // that a module of thousands of identifiers still finds one at once.
    QHash<QString, int> FIndex;
};

} // namespace vel
