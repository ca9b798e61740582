#pragma once
// The class library's string lists: TStrings, the abstract list of lines with an object per
// line, and TStringList, the list that holds them, optionally sorted.
#include "platform/rtl/Classes.h"
#include "platform/rtl/CodePage.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace vel {

enum TDuplicates { dupIgnore, dupAccept, dupError };

// What one change did to a list, for a holder that mirrors it line by line (a control's
// widget): a line inserted, deleted or replaced at Index, two lines exchanged, an object
// set, or anything else (the whole list is to be read again).
struct TStringsChange {
    enum TKind { scInserted, scDeleted, scPut, scExchanged, scObject, scReset };
    TKind Kind = scReset;
    int Index = -1;
    int Index2 = -1;
};

class TStrings : public TPersistent {
public:
    QString ClassName() const override { return QStringLiteral("TStrings"); }

    // The storage a descendant provides.
    virtual int Count() const = 0;
    virtual QString Get(int index) const = 0;
    virtual void Put(int index, const QString &s);
    virtual void *GetObject(int index) const { return nullptr; }
    virtual void PutObject(int index, void *object) {}
    virtual void Insert(int index, const QString &s) = 0;
    virtual void InsertObject(int index, const QString &s, void *object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    virtual int Add(const QString &s);
    virtual int AddObject(const QString &s, void *object);
    void Append(const QString &s) { Add(s); }
    void AddStrings(const TStrings &strings);
    void AddStrings(const QStringList &strings);
    virtual void Exchange(int index1, int index2);
    virtual void Move(int curIndex, int newIndex);
    virtual int IndexOf(const QString &s) const;
    int IndexOfName(const QString &name) const;
    int IndexOfObject(const void *object) const;
    bool Equals(const TStrings &other) const;

    QString Strings(int index) const { return Get(index); }
    QString operator[](int index) const { return Get(index); }
    void SetStrings(int index, const QString &s) { Put(index, s); }
    void *Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, void *object) { PutObject(index, object); }

    // "name=value" lines. Values(name) is empty when the name is missing; SetValues with an
    // empty value deletes the line.
    QString Names(int index) const;
    QString Values(const QString &name) const;
    void SetValues(const QString &name, const QString &value);
    QString ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const QString &value);
    QChar NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar c) { FNameValueSeparator = c; }

    // Lines joined with CR LF, each line ended by one; reading splits on CR, LF or CR LF.
    QString Text() const;
    virtual void SetText(const QString &text);
    // Fields separated by Delimiter; a field with a blank, a control character, the quote or
    // the delimiter is quoted with inner quotes doubled. Reading also ends a field at a blank
    // outside quotes.
    QString DelimitedText() const;
    void SetDelimitedText(const QString &text);
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar c) { FDelimiter = c; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar c) { FQuoteChar = c; }
    // DelimitedText with ',' and '"'.
    QString CommaText() const;
    void SetCommaText(const QString &text);

    QStringList ToStringList() const;

    // UTF-8 unless a code page is named; reading skips a UTF-8 byte order mark and rejects
    // bytes that are not UTF-8, writing replaces the file in one step.
    void LoadFromFile(const QString &fileName, std::optional<CodePage> codePage = std::nullopt);
    void SaveToFile(const QString &fileName, std::optional<CodePage> codePage = std::nullopt) const;

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    void Assign(TPersistent *other) override;

protected:
    // Called when the first BeginUpdate starts (true) and the last EndUpdate ends (false).
    virtual void SetUpdateState(bool updating) {}
    // Compares two lines as IndexOf and the sorted lists do.
    virtual int CompareStrings(const QString &a, const QString &b) const;
    [[noreturn]] void Error(const QString &message, int data) const;

private:
    QString DelimitedTextWith(QChar delimiter, QChar quote) const;
    void SetDelimitedTextWith(const QString &text, QChar delimiter, QChar quote);

    QChar FDelimiter = QLatin1Char(',');
    QChar FQuoteChar = QLatin1Char('"');
    QChar FNameValueSeparator = QLatin1Char('=');
    int FUpdateCount = 0;
};

class TStringList : public TStrings {
public:
    using TStringListSortCompare = std::function<int(TStringList *list, int index1, int index2)>;
    using TStringsEvent = std::function<void(TStrings *Sender)>;

    TStringList() = default;
    explicit TStringList(const QStringList &lines) { AddStrings(lines); }
    QString ClassName() const override { return QStringLiteral("TStringList"); }

    int Count() const override { return int(FItems.size()); }
    QString Get(int index) const override;
    void Put(int index, const QString &s) override;
    void *GetObject(int index) const override;
    void PutObject(int index, void *object) override;
    void Insert(int index, const QString &s) override;
    void InsertObject(int index, const QString &s, void *object) override;
    void Delete(int index) override;
    void Clear() override;
    int Add(const QString &s) override;
    int AddObject(const QString &s, void *object) override;
    void Exchange(int index1, int index2) override;
    // Checks both places first, so a refused move loses no line.
    void Move(int curIndex, int newIndex) override;
    int IndexOf(const QString &s) const override;

    // Binary search of a sorted list: true and the first equal line's index, or false and
    // the index where the line would go.
    bool Find(const QString &s, int &index) const;
    virtual void Sort();
    void CustomSort(const TStringListSortCompare &compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool caseSensitive);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates d) { FDuplicates = d; }

    TStringsEvent OnChange;
    TStringsEvent OnChanging;

protected:
    void SetUpdateState(bool updating) override;
    int CompareStrings(const QString &a, const QString &b) const override;
    // Told after each change outside BeginUpdate/EndUpdate; the last EndUpdate tells
    // SetUpdateState(false) instead.
    virtual void Changed(const TStringsChange &change);
    virtual void Changing();

private:
    struct Item {
        QString String;
        void *Object = nullptr;
    };

    void CheckIndex(int index, int limit) const;
    void InsertItem(int index, const QString &s, void *object);
    int AddSorted(const QString &s, void *object);

    std::vector<Item> FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = dupIgnore;
};

} // namespace vel
