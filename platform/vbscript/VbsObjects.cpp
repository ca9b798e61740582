// Dictionary, FileSystemObject with its streams, files, folders and drives, and RegExp with
// its matches: native dispatch objects over member tables.
#include "platform/vbscript/VbsObjects.h"
#include "platform/com/ClassFactory.h"
#include "platform/rtl/ScriptMemory.h"
#include "platform/vbscript/VbsOps.h"
#include "platform/vbscript/VbsRuntime.h"
#include <QHash>
#include <QRegularExpression>
#include <mutex>

namespace vel::vbs {

// ---- the base ----
const Variant &TNativeCall::Arg(size_t i) const
{
    // A missing argument raises a script error here, so members use the result unchecked. The
    // reference points into Args and lasts as long as the call object.
    if (!Has(i))
        VbsRaise(vbeArgNotOptional);
    return Args[i];
}

// In an assignment the assigned value is held in Value and is not counted, so d(k) = v has one
// argument.
void TNativeCall::Count(size_t min, size_t max) const
{
    if (Args.size() < min || Args.size() > max)
        VbsRaise(vbeWrongArgs);
}

// Resolves the member name only. Names of arguments are not supported: with count above 1 the
// first id is still filled in, but the result is DISP_E_UNKNOWNNAME.
HRESULT TNativeObject::GetIDsOfNames(const TGUID &, const QString *names, uint32_t count, LCID, DISPID *ids)
{
    for (uint32_t i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    if (count == 0)
        return S_OK;
    for (const TNativeMember &m : Members())
        if (names[0].compare(QLatin1String(m.Name), Qt::CaseInsensitive) == 0) {
            ids[0] = m.Id;
            return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
    return DISP_E_UNKNOWNNAME;
}

// Unpacks the COM parameters into a TNativeCall, runs the Call of the derived class and turns a
// script error into EXCEPINFO. Members can therefore simply raise and return values.
HRESULT TNativeObject::Invoke(DISPID id, const TGUID &, LCID, uint16_t flags, DISPPARAMS *p, Variant *result,
                              EXCEPINFO *info, uint32_t *)
{
    TNativeCall c;
    c.Flags = flags;
    const uint32_t n = p ? p->cArgs : 0;
    const uint32_t named = p ? p->cNamedArgs : 0;
    // COM passes arguments last to first with the named ones in front, so walking down restores
    // the written order. For d("k") = 5, rgvarg is {5, "k"} with one named: Args becomes {"k"} and
    // the 5 is taken as Value below.
    for (uint32_t i = n; i-- > named;)
        c.Args.push_back(Val(p->rgvarg[i]));
    if (c.Put()) {
        if (named == 0)
            return DISP_E_PARAMNOTOPTIONAL;
        c.Value = Val(p->rgvarg[0]);
    }
    // keep the object while its member runs (a script may drop its last reference)
    bool indexed = false;
    // For a member marked Indexed, arguments on a read belong to the object it returns.
    // m.SubMatches(0) first reads SubMatches without arguments and then asks the default member of
    // the result for item 0.
    if (!c.Args.empty() && !c.Put())
        for (const TNativeMember &m : Members())
            if (m.Id == id)
                indexed = m.Indexed;
    AddRef();
    const HRESULT hr = DispatchGuard(info, [&]() -> HRESULT {
        try {
            std::vector<Variant> index;
            // Leaves Args empty, so the member sees a plain read.
            if (indexed)
                std::swap(index, c.Args);
            Variant r = Call(id, c);
            if (indexed)
                r = TVbsRuntime::Invoke(r.AsDispatch().Get(), DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                        index.data(), int(index.size()));
            // The caller may pass no result when it has no use for the value.
            if (result)
                *result = std::move(r);
            return S_OK;
        } catch (const EVbsError &e) {
            ErrorToExcepInfo(e, info);
            return DISP_E_EXCEPTION;
        }
    });
    // May destroy the object, so only the local hr is used after it.
    Release();
    return hr;
}

// Hands out up to count values from the shared position FPos. With three left and five asked for,
// it delivers three, sets fetched to 3 and returns S_FALSE.
HRESULT TValueEnum::Next(uint32_t count, Variant *items, uint32_t *fetched)
{
    uint32_t got = 0;
    while (got < count && FPos < FValues.size())
        items[got++] = FValues[FPos++];
    if (fetched)
        *fetched = got;
    return got == count ? S_OK : S_FALSE;
}

HRESULT TValueEnum::Skip(uint32_t count)
{
    // The position stops at the end of the list, so a later Next delivers nothing instead of
    // reading outside it.
    FPos = std::min(FValues.size(), FPos + count);
    return FPos < FValues.size() ? S_OK : S_FALSE;
}

HRESULT TValueEnum::Clone(IEnumVARIANT **copy)
{
    if (!copy)
        return E_POINTER;
    // The copy has its own list and goes on from the same position; afterwards the two advance
    // independently.
    auto *e = new TValueEnum(FValues);
    e->FPos = FPos;
    // This reference belongs to the caller, who has to release it.
    e->AddRef();
    *copy = e;
    return S_OK;
}

// Takes the list by value. Callers that pass a member list enumerate a snapshot, so changes to the
// object during a loop do not disturb the loop.
Variant NewEnum(std::vector<Variant> values)
{
    return Variant(ComPtr<IUnknown>(static_cast<IUnknown *>(new TValueEnum(std::move(values)))));
}


// A read-only list whose default member looks up either by name or by zero-based position, as
// fixed at construction. When it works by name, FKeys[i] must be the name of FValues[i].
class TCollection final : public TNativeObject {
public:
    TCollection(QString type, std::vector<Variant> values, std::vector<QString> keys, bool byName)
        : FType(std::move(type)), FValues(std::move(values)), FKeys(std::move(keys)), FByName(byName)
    {}
    QString TypeName() const override { return FType; }

protected:
    std::span<const TNativeMember> Members() const override
    {
        // The enumerator has no name here; Call answers it by DISPID_NEWENUM alone.
        static const TNativeMember m[] = {{"Item", DISPID_VALUE}, {"Count", 1}};
        return m;
    }
    Variant Call(DISPID id, TNativeCall &c) override
    {
        switch (id) {
        case DISPID_VALUE: {
            if (c.Put()) VbsRaise(vbeNoAction);
            c.Count(1, 1);
            if (FByName) {
                // by name, as the file system's names compare
                const QString k = ToStr(c.Arg(0));
                // An exact comparison, so case matters; with equal names the first one wins.
                for (size_t i = 0; i < FKeys.size(); ++i)
                    if (FKeys[i] == k)
                        return FValues[i];
                VbsRaise(vbeFileNotFound);
            }
            const int32_t i = ToLong(c.Arg(0));
            // The sign is tested before the cast, because a negative number would turn into a huge
            // size_t.
            if (i < 0 || size_t(i) >= FValues.size())
                VbsRaise(vbeInvalidCall);
            return FValues[size_t(i)];
        }
        case 1: return Variant(int(FValues.size()));
        case DISPID_NEWENUM: return NewEnum(FValues);
        default: VbsRaise(vbeNoMember);
        }
    }

private:
    QString FType;
    std::vector<Variant> FValues;
    std::vector<QString> FKeys;
    bool FByName;
};

// The keys are read only when byName is set; they must then be as many as the values and in the
// same order.
Variant NewCollection(QString type, std::vector<Variant> values, std::vector<QString> keys, bool byName)
{
    return Variant(ComPtr<IDispatch>(new TCollection(std::move(type), std::move(values), std::move(keys), byName)));
}

namespace {

// Copies the values into a zero-based script array, so changing the array leaves the source list
// alone. An empty list asks for the bounds 0 to -1.
Variant ValueArray(const std::vector<Variant> &v)
{
    Variant arr = VarArrayCreate({0, int32_t(v.size()) - 1});
    for (size_t i = 0; i < v.size(); ++i)
        *arr.ArrayElement({int32_t(i)}) = v[i];
    return arr;
}

// ---- Scripting.Dictionary ----
class TDictionary final : public TNativeObject {
public:
    QString TypeName() const override { return QStringLiteral("Dictionary"); }

protected:
    // Starts at 1 because 0 is DISPID_VALUE, the id of the default member Item.
    enum { dAdd = 1, dExists, dKeys, dItems, dRemove, dRemoveAll, dCount, dKey, dCompareMode, dHashVal };
    std::span<const TNativeMember> Members() const override
    {
        static const TNativeMember m[] = {{"Item", DISPID_VALUE}, {"Add", dAdd}, {"Exists", dExists}, {"Keys", dKeys},
                                          {"Items", dItems}, {"Remove", dRemove}, {"RemoveAll", dRemoveAll},
                                          {"Count", dCount}, {"Key", dKey}, {"CompareMode", dCompareMode},
                                          {"HashVal", dHashVal}};
        return m;
    }

    Variant Call(DISPID id, TNativeCall &c) override
    {
        switch (id) {
        case DISPID_VALUE: {
            c.Count(1, 1);
            const QString k = KeyOf(c.Arg(0));
            int at = FIndex.value(k, -1);
            if (c.Put()) {
                // Assigning to a missing key adds it with Empty first, so new and existing keys
                // share the store below. The position is then looked up again, as it was -1.
                if (at < 0)
                    Append(k, c.Arg(0), Variant());
                at = FIndex.value(k);
                Variant &item = FItems[size_t(at)];
                // Set keeps the object itself; a plain assignment of an object stores the value of
                // its default member.
                if (c.PutRef() || !c.Value.IsInterface())
                    item = c.Value;
                else
                    item = DefaultValue(c.Value);
                return Variant();
            }
            // reading a key not there adds it, with Empty
            if (at < 0) {
                Append(k, c.Arg(0), Variant());
                return Variant();
            }
            return FItems[size_t(at)];
        }
        case dAdd: {
            c.Count(2, 2);
            const QString k = KeyOf(c.Arg(0));
            // Unlike an assignment through Item, Add refuses a key that is already there and
            // leaves its item as it was.
            if (FIndex.contains(k))
                VbsRaise(vbeKeyExists);
            Append(k, c.Arg(0), c.Arg(1));
            return Variant();
        }
        case dExists:
            c.Count(1, 1);
            // Looks only in the index, so unlike a read through Item it does not add the key.
            return Variant(FIndex.contains(KeyOf(c.Arg(0))));
        case dKeys: return ValueArray(FKeys);
        case dItems: return ValueArray(FItems);
        case dRemove: {
            c.Count(1, 1);
            const int at = FIndex.value(KeyOf(c.Arg(0)), -1);
            if (at < 0)
                VbsRaise(vbeElementNotFound);
            // Both lists lose the same position to stay paired. Every later entry moves down by
            // one, which makes the stored positions stale until Reindex has run.
            FKeys.erase(FKeys.begin() + at);
            FItems.erase(FItems.begin() + at);
            Reindex();
            return Variant();
        }
        case dRemoveAll:
            FKeys.clear();
            FItems.clear();
            FIndex.clear();
            return Variant();
        case dCount: return Variant(int(FKeys.size()));
        case dKey: {
            // Key can only be assigned: d.Key("a") = "b" renames the entry and keeps its item and
            // its place in the order.
            if (!c.Put())
                VbsRaise(vbeNoAction);
            c.Count(1, 1);
            const int at = FIndex.value(KeyOf(c.Arg(0)), -1);
            if (at < 0)
                VbsRaise(vbeElementNotFound);
            const QString nk = KeyOf(c.Value);
            // The new name may match the entry being renamed, so in text mode "a" can become "A";
            // matching another entry is an error.
            if (FIndex.contains(nk) && FIndex.value(nk) != at)
                VbsRaise(vbeKeyExists);
            // Must come before Reindex, which builds the index from FKeys.
            FKeys[size_t(at)] = c.Value;
            Reindex();
            return Variant();
        }
        case dCompareMode:
            if (c.Put()) {
                const int32_t m = ToLong(c.Value);
                // The mode changes only while the dictionary is empty, because the index holds
                // keys already folded under the old mode.
                if (m < 0 || !FKeys.empty())
                    VbsRaise(vbeInvalidCall);
                FTextMode = m == 1;
                return Variant();
            }
            return Variant(FTextMode ? 1 : 0);
        case dHashVal: {
            c.Count(1, 1);
            // Gives 0 to 1200, the same for keys that count as equal. The dictionary's own lookup
            // does not use this number.
            return Variant(int(qHash(KeyOf(c.Arg(0))) % 1201));
        }
        // For Each walks the keys, not the items, in the order they were added.
        case DISPID_NEWENUM: return NewEnum(FKeys);
        default: VbsRaise(vbeNoMember);
        }
    }

private:
    // Keys are equal when the language's comparison says so: numbers by value whatever their
    // kind, text by the compare mode, objects by identity.
    QString KeyOf(const Variant &k0) const
    {
        const Variant &k = Val(k0);
        if (k.IsArray())
            VbsRaise(vbeTypeMismatch);
        // COM returns the same IUnknown pointer for an object whichever interface is asked, so
        // that pointer is its identity. It serves only as a number and can be released at once;
        // the entry in FKeys keeps a stored object alive. Nothing becomes "o:0".
        if (k.IsInterface()) {
            ComPtr<IUnknown> u = k.AsUnknown();
            IUnknown *id = nullptr;
            if (u)
                u->QueryInterface(IUnknown::IID, reinterpret_cast<void **>(&id));
            if (id)
                id->Release();
            return QStringLiteral("o:") + QString::number(quintptr(id), 16);
        }
        // The prefix keeps the kinds apart: the text "1" becomes "s:1" and the number 1 becomes
        // "n:1", so both can be keys at once.
        switch (k.VarType()) {
        case varEmpty: return QStringLiteral("e:");
        case varNull: return QStringLiteral("z:");
        case varOleStr: case varString:
            return QStringLiteral("s:") + (FTextMode ? k.VString().toLower() : k.VString());
        case varDate: return QStringLiteral("d:") + QString::number(k.VDate(), 'g', 17);
        // Seventeen significant digits tell any two different doubles apart, while an Integer 1
        // and a Double 1 both give "n:1".
        default: return QStringLiteral("n:") + QString::number(ToDouble(k), 'g', 17);
        }
    }
    void Append(const QString &k, const Variant &key, const Variant &item)
    {
        // The key and item, the index entry, and the lists' new room when they are full.
        if (FKeys.size() == FKeys.capacity())
            CheckScriptAllocation(qint64(2 * FKeys.capacity() * 4 * sizeof(Variant)));
        // Both checks come before the first change, so an error raised by them leaves the lists
        // and the index in step.
        CheckScriptAllocation(qint64(4 * sizeof(Variant) + k.size() * sizeof(QChar)));
        // The size before the push is the position of the new entry. The caller must have made
        // sure that the key is not there; otherwise the old entry would stay in the lists without
        // an index entry.
        FIndex.insert(k, int(FKeys.size()));
        FKeys.push_back(Val(key));
        FItems.push_back(Val(item));
    }
    // Rebuilds all positions, so its cost grows with the size of the dictionary. It needs the
    // compare mode under which the keys were added.
    void Reindex()
    {
        FIndex.clear();
        for (size_t i = 0; i < FKeys.size(); ++i)
            FIndex.insert(KeyOf(FKeys[i]), int(i));
    }

    // FKeys[i] and FItems[i] form one entry, in order of insertion, and FIndex maps the KeyOf text
    // of the key to i. Each change has to keep all three in step.
    std::vector<Variant> FKeys, FItems;
    QHash<QString, int> FIndex;
    bool FTextMode = false;
};

// ---- RegExp ----

// The language's patterns follow the usual script syntax; the library's differ in a few
// places: '.' and '$' and the line ends, \v, \uXXXX.
QString TranslatePattern(const QString &p, bool multiline)
{
    // One pass over the pattern, with inClass telling whether the position is inside [...].
    // Escapes are handled first because they apply both inside and outside a class.
    QString out;
    out.reserve(p.size() + 8);
    bool inClass = false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == u'\\' && i + 1 < p.size()) {
            const QChar n = p[i + 1];
            if (n == u'u' && i + 6 <= p.size()) {
                bool ok = false;
                const int v = QStringView(p).mid(i + 2, 4).toInt(&ok, 16);
                if (ok) {
                    out += QStringLiteral("\\x{%1}").arg(v, 0, 16);
                    i += 5;
                    continue;
                }
            }
            if (n == u'v') {
                // In the library \v stands for any vertical white space; here it means the
                // vertical tab alone.
                out += QStringLiteral("\\x0B");
                ++i;
                continue;
            }
            // Copies the backslash with its character, so that an escaped '.', '$' or '[' is not
            // rewritten by the steps below.
            out += c;
            out += n;
            ++i;
            continue;
        }
        // Inside a class '.', '$' and '^' have none of their outer meanings, so they are copied
        // unchanged.
        if (inClass) {
            if (c == u']')
                inClass = false;
            out += c;
            continue;
        }
        if (c == u'[') {
            inClass = true;
            out += c;
            // a ']' right after '[' or '[^' is the class's first member
            if (i + 1 < p.size() && p[i + 1] == u'^') {
                out += u'^';
                ++i;
            }
            continue;
        }
        if (c == u'.') {
            out += QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");
            continue;
        }
        // The library's '$' also matches before a line end that closes the text, so the plain form
        // becomes \z, the very end. With multiline it also matches before a CR or LF, without
        // consuming it.
        if (c == u'$') {
            out += multiline ? QStringLiteral("(?=[\\n\\r]|\\z)") : QStringLiteral("\\z");
            continue;
        }
        // The library's multiline '^' handles the start of the text and the place after LF; the
        // lookbehind adds the place after a lone CR.
        if (c == u'^' && multiline) {
            out += QStringLiteral("(?:^|(?<=\\r))");
            continue;
        }
        out += c;
    }
    return out;
}

// The result of one match, read-only. It holds copies of the text and the groups, so it stays
// valid when the RegExp changes or goes away.
class TMatch final : public TNativeObject {
public:
    TMatch(QString value, int firstIndex, std::vector<Variant> subs)
        : FValue(std::move(value)), FFirst(firstIndex), FSubs(std::move(subs))
    {}
    QString TypeName() const override { return QStringLiteral("IMatch2"); }

protected:
    std::span<const TNativeMember> Members() const override
    {
        // The true marks SubMatches as Indexed, so Invoke passes its arguments on to the returned
        // collection.
        static const TNativeMember m[] = {{"Value", DISPID_VALUE}, {"FirstIndex", 1}, {"Length", 2}, {"SubMatches", 3, true}};
        return m;
    }
    Variant Call(DISPID id, TNativeCall &c) override
    {
        if (c.Put()) VbsRaise(vbeNoAction);
        switch (id) {
        case DISPID_VALUE: return Variant(FValue);
        case 1: return Variant(FFirst);
        case 2: return Variant(int(FValue.size()));
        case 3: return NewCollection(QStringLiteral("ISubMatches"), FSubs);
        default: VbsRaise(vbeNoMember);
        }
    }

private:
    QString FValue;
    int FFirst;
    std::vector<Variant> FSubs;
};

// Holds the pattern and three flags and compiles them when Test, Execute or Replace first needs
// the expression. Writing any of the properties drops the compiled form.
class TRegExp final : public TNativeObject {
public:
    QString TypeName() const override { return QStringLiteral("IRegExp2"); }

protected:
    enum { rPattern = 1, rIgnoreCase, rGlobal, rMultiline, rTest, rExecute, rReplace };
    std::span<const TNativeMember> Members() const override
    {
        static const TNativeMember m[] = {{"Pattern", rPattern}, {"IgnoreCase", rIgnoreCase}, {"Global", rGlobal},
                                          {"Multiline", rMultiline}, {"Test", rTest}, {"Execute", rExecute},
                                          {"Replace", rReplace}};
        return m;
    }
    Variant Call(DISPID id, TNativeCall &c) override
    {
        // Serves both reading and writing of a flag. Global does not affect compilation, so
        // dropping the expression for it costs a recompile and nothing else.
        auto flag = [&](bool &f) {
            if (c.Put()) {
                f = ToBool(c.Value);
                FCompiled.reset();
                return Variant();
            }
            return Variant(f);
        };
        switch (id) {
        case rPattern:
            if (c.Put()) {
                // Only stores the text, with Null read as empty. A syntax error in the pattern
                // shows up at its first use, not here.
                FPattern = c.Value.IsNull() ? QString() : ToStr(c.Value);
                FCompiled.reset();
                return Variant();
            }
            return Variant(FPattern);
        case rIgnoreCase: return flag(FIgnoreCase);
        case rGlobal: return flag(FGlobal);
        case rMultiline: return flag(FMultiline);
        case rTest: {
            c.Count(1, 1);
            // Looks for one match from the start and does not depend on Global.
            return Variant(Regex().match(Subject(c)).hasMatch());
        }
        case rExecute: {
            c.Count(1, 1);
            const QString s = Subject(c);
            std::vector<Variant> items;
            ForEachMatch(s, [&](const QRegularExpressionMatch &m) {
                std::vector<Variant> subs;
                // lastCapturedIndex stops at the last group that took part, so captureCount
                // extends the loop to every group. For (a)|(b) on "a" the list is "a" and Empty.
                for (int g = 1; g <= m.lastCapturedIndex() || g <= Regex().captureCount(); ++g)
                    subs.push_back(m.capturedStart(g) < 0 ? Variant() : Variant(m.captured(g)));
                items.push_back(Variant(ComPtr<IDispatch>(new TMatch(m.captured(0), int(m.capturedStart(0)), std::move(subs)))));
            });
            return NewCollection(QStringLiteral("IMatchCollection2"), std::move(items));
        }
        case rReplace: {
            c.Count(2, 2);
            const QString s = Subject(c);
            // the replacement as a component reads a value as text: a Boolean is "-1" or "0"
            const Variant &by = Val(c.Arg(1));
            const QString with = by.IsNull()                  ? QString()
                                 : by.VarType() == varBoolean ? QString::number(by.VBoolean() ? -1 : 0)
                                                              : ToStr(by);
            QString out;
            // The end of the previous match. Each step adds the untouched text from there to the
            // next match and then the expansion; the rest follows after the loop. Replacing b by x
            // in "abc" gives "a", "x", "c". Without a match the whole subject comes back.
            qsizetype pos = 0;
            ForEachMatch(s, [&](const QRegularExpressionMatch &m) {
                out += QStringView(s).mid(pos, m.capturedStart(0) - pos);
                out += Expand(with, s, m);
                pos = m.capturedEnd(0);
            });
            out += QStringView(s).mid(pos);
            return Variant(out);
        }
        default: VbsRaise(vbeNoMember);
        }
    }

private:
    static QString Subject(const TNativeCall &c)
    {
        const Variant &v = c.Arg(0);
        return v.IsNull() ? QString() : ToStr(v);
    }
    // Compiles on demand. The returned reference is good until the next write to a property.
    const QRegularExpression &Regex()
    {
        if (!FCompiled) {
            QRegularExpression::PatternOptions o = QRegularExpression::NoPatternOption;
            if (FIgnoreCase) o |= QRegularExpression::CaseInsensitiveOption;
            if (FMultiline) o |= QRegularExpression::MultilineOption;
            FCompiled = std::make_unique<QRegularExpression>(TranslatePattern(FPattern, FMultiline), o);
            if (!FCompiled->isValid()) {
                // An invalid expression is not kept, so each further use compiles again and raises
                // the same error.
                FCompiled.reset();
                VbsRaise(vbeRegExpSyntax);
            }
        }
        return *FCompiled;
    }
    template <class F>
    void ForEachMatch(const QString &s, F &&each)
    {
        const QRegularExpression &re = Regex();
        qsizetype from = 0;
        // The '<=' admits an empty match at the very end, so x* finds one match in an empty
        // subject.
        while (from <= s.size()) {
            // Searches the full text from an offset instead of a cut-off rest, so positions refer
            // to the whole subject and a lookbehind can see earlier characters.
            const QRegularExpressionMatch m = re.match(s, from);
            if (!m.hasMatch())
                break;
            each(m);
            // Without Global, Execute returns at most one match and Replace changes only the
            // first.
            if (!FGlobal)
                break;
            // an empty match moves on by one, so the scan ends
            from = m.capturedEnd(0) > m.capturedStart(0) ? m.capturedEnd(0) : m.capturedEnd(0) + 1;
        }
    }
    // $1..$99, $&, $`, $', $$; anything else stays as written.
    static QString Expand(const QString &with, const QString &s, const QRegularExpressionMatch &m)
    {
        QString out;
        for (qsizetype i = 0; i < with.size(); ++i) {
            const QChar c = with[i];
            if (c != u'$' || i + 1 >= with.size()) {
                out += c;
                continue;
            }
            const QChar n = with[i + 1];
            if (n == u'$') { out += u'$'; ++i; continue; }
            if (n == u'&') { out += m.captured(0); ++i; continue; }
            if (n == u'`') { out += QStringView(s).left(m.capturedStart(0)); ++i; continue; }
            if (n == u'\'') { out += QStringView(s).mid(m.capturedEnd(0)); ++i; continue; }
            // "$0" is not a group reference and stays as written.
            if (n.isDigit() && n != u'0') {
                int g = n.digitValue();
                qsizetype used = 1;
                if (i + 2 < with.size() && with[i + 2].isDigit()) {
                    const int two = g * 10 + with[i + 2].digitValue();
                    // Two digits are used only if that group exists. "$12" means group 12 in a
                    // pattern with twelve groups; with three groups it is group 1 followed by the
                    // text "2".
                    if (two <= m.regularExpression().captureCount()) {
                        g = two;
                        used = 2;
                    }
                }
                // A number beyond the last group is no reference: with three groups "$5" stays
                // "$5", the '$' being added below and the digit by the next round.
                if (g <= m.regularExpression().captureCount()) {
                    out += m.captured(g);
                    i += used;
                    continue;
                }
            }
            out += c;
        }
        return out;
    }

    QString FPattern;
    bool FIgnoreCase = false, FGlobal = false, FMultiline = false;
    // Null means that the expression has to be compiled before use.
    std::unique_ptr<QRegularExpression> FCompiled;
};

// Our own class identifiers of the objects CreateObject makes.
constexpr TGUID CLSID_Dictionary = MakeGUID("{003911DE-51BE-406E-9417-DC7D516E83F3}");
constexpr TGUID CLSID_FileSystemObject = MakeGUID("{9D22D0F0-C982-4A33-BF68-DE248200B3FD}");
constexpr TGUID CLSID_RegExp = MakeGUID("{77CEB9CD-6215-42E0-9631-28F13C4D91F7}");

} // namespace

ComPtr<IDispatch> NewDictionary() { return ComPtr<IDispatch>(new TDictionary); }
ComPtr<IDispatch> NewRegExp() { return ComPtr<IDispatch>(new TRegExp); }

// May be called repeatedly and from several threads; the registrations are made once.
void RegisterRuntimeObjects()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Adapts a maker of IDispatch to the IUnknown factory that the registration takes. The
        // pointer from make() lives until the returned ComPtr is built, so the new object is not
        // released in between.
        auto as = [](ComPtr<IDispatch> (*make)()) {
            return [make]() { return ComPtr<IUnknown>(static_cast<IUnknown *>(make().Get())); };
        };
        // They stay for the life of the process (held here, so that nothing reads as lost).
        static ClassRegistration *const kept[] = {
            new ClassRegistration(CLSID_Dictionary, as(NewDictionary), QStringLiteral("Scripting.Dictionary")),
            new ClassRegistration(CLSID_FileSystemObject, as(NewFileSystemObject),
                                  QStringLiteral("Scripting.FileSystemObject")),
            new ClassRegistration(CLSID_RegExp, as(NewRegExp), QStringLiteral("VBScript.RegExp")),
        };
        (void)kept;
    });
}

// Knows RegExp alone, in any case of letters. For another name the pointer is empty and the caller
// has to check it.
ComPtr<IDispatch> TVbsRuntime::NewBuiltinObject(const QString &name)
{
    if (name.compare(QLatin1String("RegExp"), Qt::CaseInsensitive) == 0)
        return NewRegExp();
    return {};
}

} // namespace vel::vbs
