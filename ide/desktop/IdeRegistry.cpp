// The environment's values in the settings store, read and written by value path with defaults.
#include "ide/desktop/IdeRegistry.h"
#include "platform/rtl/DroppedError.h"
#include "platform/rtl/StringList.h"
#include "platform/settings/SettingsRegistry.h"

namespace vel {

namespace {

struct TValuePath {
    QString Key;
    QString Name;
};

// Splits at the last backslash and puts the branch in front: "Forms\ScriptEditor\Owner" gives the
// key IDERegistryKey + "\Forms\ScriptEditor" and the name "Owner". A path without a backslash
// names a value in the branch key itself.
TValuePath Split(const QString &ValuePath)
{
    const QString base = QString::fromLatin1(IDERegistryKey);
    const qsizetype slash = ValuePath.lastIndexOf(QLatin1Char('\\'));
    if (slash < 0)
        return {base, ValuePath};
    return {base + QLatin1Char('\\') + ValuePath.left(slash), ValuePath.mid(slash + 1)};
}

// Runs Read on the open key when the value exists; the default otherwise, also when the
// stored value has another type.
template <typename T, typename F>
T ReadValue(const QString &ValuePath, T Default, F Read)
{
    const TValuePath p = Split(ValuePath);
    TRegistry reg;
    // The key is opened for reading only, so asking for a value that was never stored leaves the
    // store as it was.
    if (!reg.OpenKeyReadOnly(p.Key) || !reg.ValueExists(p.Name))
        return Default;
    try {
        return Read(reg, p.Name);
    } catch (const ERegistryException &) {
        DropError("a value that cannot be read as its kind reads as the default");
        return Default;
    }
}

template <typename F>
void WriteValue(const QString &ValuePath, F Write)
{
    const TValuePath p = Split(ValuePath);
    TRegistry reg;
    // The flag lets the key be created, so a first write needs no preparation. When the key cannot
    // be opened, Write is not run and the caller is not told.
    if (reg.OpenKey(p.Key, true))
        Write(reg, p.Name);
}

} // namespace

QString IDEReadString(const QString &ValuePath, const QString &Default)
{
    return ReadValue(ValuePath, Default, [](TRegistry &r, const QString &n) { return r.ReadString(n); });
}

bool IDEReadBool(const QString &ValuePath, bool Default)
{
    // Booleans are kept as integers, 1 or 0 when written by IDEWriteBool; on reading, whatever is
    // not 0 counts as true.
    return ReadValue(ValuePath, Default, [](TRegistry &r, const QString &n) { return r.ReadInteger(n) != 0; });
}

int IDEReadInteger(const QString &ValuePath, int Default)
{
    return ReadValue(ValuePath, Default, [](TRegistry &r, const QString &n) { return r.ReadInteger(n); });
}

QByteArray IDEReadBinary(const QString &ValuePath)
{
    // A missing value and a stored empty one both come back as an empty array; IDEValueExists
    // tells them apart.
    return ReadValue(ValuePath, QByteArray(), [](TRegistry &r, const QString &n) { return r.ReadBinaryData(n); });
}

bool IDEValueExists(const QString &ValuePath)
{
    // The reader ignores the value and just returns true, so the type of the stored data plays no
    // part; the default false covers a missing key or name.
    return ReadValue(ValuePath, false, [](TRegistry &, const QString &) { return true; });
}

void IDEWriteString(const QString &ValuePath, const QString &Value)
{
    WriteValue(ValuePath, [&](TRegistry &r, const QString &n) { r.WriteString(n, Value); });
}

void IDEWriteBool(const QString &ValuePath, bool Value)
{
    WriteValue(ValuePath, [&](TRegistry &r, const QString &n) { r.WriteInteger(n, Value ? 1 : 0); });
}

void IDEWriteInteger(const QString &ValuePath, int Value)
{
    WriteValue(ValuePath, [&](TRegistry &r, const QString &n) { r.WriteInteger(n, Value); });
}

void IDEWriteBinary(const QString &ValuePath, const QByteArray &Value)
{
    WriteValue(ValuePath, [&](TRegistry &r, const QString &n) { r.WriteBinaryData(n, Value); });
}

QString ToCommaText(const QStringList &Lines)
{
    TStringList list;
    list.AddStrings(Lines);
    return list.CommaText();
}

QStringList FromCommaText(const QString &Text)
{
    // The string list does the parsing, so quoting and separators follow the same rules as in
    // ToCommaText; the items are then copied out in order.
    TStringList list;
    list.SetCommaText(Text);
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list[i];
    return out;
}

} // namespace vel
