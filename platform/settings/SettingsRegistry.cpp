// TRegistry over the user's and the machine's hives: keys opened, created and deleted, values read
// and written by type.
#include "platform/settings/SettingsRegistry.h"
#include "platform/rtl/DroppedError.h"
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace vel {

QString TSettingsFolders::Home()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    // The effective user's account entry is used, and an entry with an empty home folder is passed
    // over.
    if (const passwd *account = getpwuid(geteuid()); account && account->pw_dir && *account->pw_dir)
        return QDir::cleanPath(QFile::decodeName(account->pw_dir));
    // Asked last, because without HOME Qt's own answer is the root folder.
    return QDir::homePath();
}

// An absolute path is returned as it is set; a relative one counts as unset.
QString TSettingsFolders::UserFolder(const char *variable, const QString &fallback)
{
    const QString set = qEnvironmentVariable(variable);
    if (!set.isEmpty() && !QDir::isRelativePath(set))
        return set;
    return Home() + u'/' + fallback;
}

TSettingsFolders TSettingsFolders::FromEnvironment()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString config = UserFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
    const QString machine = env.value(QStringLiteral("VELMORA_MACHINE_CONFIG"), QStringLiteral("/etc/velmora"));
    // The default given to env.value covers only an unset variable, so one that is set but empty
    // is replaced here.
    return {config + QStringLiteral("/velmora"), machine.isEmpty() ? QStringLiteral("/etc/velmora") : machine};
}

TRegistry::TRegistry(TSettingsFolders folders) : FFolders(std::move(folders)) {}

// Builds a new hive object for each operation. It holds just a folder and a flag, so no file
// content is kept between calls. Other roots have no hive, and callers treat that as a failure or
// as nothing found.
std::optional<TSettingsHive> TRegistry::Hive() const
{
    if (FRootKey == HKEY_CURRENT_USER)
        return TSettingsHive(FFolders.User, true);
    if (FRootKey == HKEY_LOCAL_MACHINE)
        return TSettingsHive(FFolders.Machine, false);
    return std::nullopt;
}

void TRegistry::SetRootKey(HKEY root)
{
    // The open path belongs to the old root's hive and would name a different key in the new one.
    CloseKey();
    FRootKey = root;
}

QString TRegistry::Resolve(const QString &key) const
{
    // With `Software\Velmora` open, `Recent` resolves to `Software\Velmora\Recent` and `\Recent`
    // to `Recent`. With no key open both resolve to `Recent`.
    if (key.startsWith(QLatin1Char('\\')) || !FOpen)
        return THiveData::NormalizePath(key);
    return THiveData::NormalizePath(FCurrentPath + QLatin1Char('\\') + key);
}

// A failed call leaves the previously open key and its mode as they were, since the fields are set
// only at the end.
bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    const auto hive = Hive();
    if (!hive)
        return false;
    const QString path = Resolve(key);
    try {
        // An existing key is found from a snapshot alone, so opening it takes no lock and writes
        // nothing.
        if (!hive->Load().KeyExists(path)) {
            if (!canCreate)
                return false;
            hive->Modify([&](THiveData &d) {
                // If another process created the key after the check above, this returns that
                // entry and its values stay.
                d.CreateKey(path);
                return true;
            });
        }
    } catch (const ERegistryException &) {
        DropError("a hive that cannot be read or written opens nothing");
        return false;
    }
    FCurrentPath = path;
    // A separate flag is needed because the root can be open too, and its path is empty.
    FOpen = true;
    FReadOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString &key)
{
    if (!OpenKey(key, false))
        return false;
    // Set after OpenKey, which clears it.
    FReadOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    FCurrentPath.clear();
    FOpen = false;
    FReadOnly = false;
}

// True also when the key already exists; only a missing hive, an empty path or a failed write
// gives false. The open key does not change.
bool TRegistry::CreateKey(const QString &key)
{
    const auto hive = Hive();
    if (!hive)
        return false;
    const QString path = Resolve(key);
    if (path.isEmpty())
        return false;
    try {
        hive->Modify([&](THiveData &d) {
            // Key sees only entries of their own, so a parent so far implied by its children gets
            // an entry here. Returning false for an existing one avoids rewriting the file.
            if (d.Key(path))
                return false;
            d.CreateKey(path);
            return true;
        });
    } catch (const ERegistryException &) {
        DropError("the hive cannot be written: the caller learns it from the result");
        return false;
    }
    return true;
}

// Unlike the opening, creating and deleting methods, this lets the ERegistryException of an
// unreadable hive reach the caller.
bool TRegistry::KeyExists(const QString &key)
{
    const auto hive = Hive();
    return hive && hive->Load().KeyExists(Resolve(key));
}

bool TRegistry::DeleteKey(const QString &key)
{
    const auto hive = Hive();
    if (!hive)
        return false;
    const QString path = Resolve(key);
    bool removed = false;
    try {
        // The same result tells Modify whether to save and the caller whether anything was there.
        hive->Modify([&](THiveData &d) { return removed = d.DeleteKey(path); });
    } catch (const ERegistryException &) {
        DropError("the hive cannot be written: the caller learns it from the result");
        return false;
    }
    // The open key is closed when it was deleted itself or lay below the deleted key. The added
    // backslash keeps an open `Software\Velmora-Other` from counting as part of
    // `Software\Velmora`.
    if (removed && FOpen && (THiveData::Fold(FCurrentPath) == THiveData::Fold(path) ||
                             THiveData::Fold(FCurrentPath).startsWith(THiveData::Fold(path) + QLatin1Char('\\'))))
        CloseKey();
    return removed;
}

void TRegistry::GetKeyNames(TStrings &strings)
{
    strings.BeginUpdate();
    strings.Clear();
    if (const auto hive = Hive(); hive && FOpen)
        strings.AddStrings(hive->Load().SubKeyNames(FCurrentPath));
    strings.EndUpdate();
}

bool TRegistry::HasSubKeys()
{
    TStringList names;
    GetKeyNames(names);
    return names.Count() > 0;
}

void TRegistry::GetValueNames(TStrings &strings)
{
    strings.BeginUpdate();
    strings.Clear();
    if (const auto hive = Hive(); hive && FOpen) {
        const THiveData data = hive->Load();
        // An open key that is merely implied, or has since been deleted by another process, has no
        // entry and lists no values.
        if (const TSettingsKey *k = data.Key(FCurrentPath))
            for (const TSettingsValue &v : k->Values)
                strings.Add(v.Name);
    }
    strings.EndUpdate();
}

// Loads the hive again on each call, so changes by other processes are seen. The result points
// into `snapshot`, which the caller owns and must keep while using it; nullptr means no hive, no
// open key or no such value.
const TSettingsValue *TRegistry::FindValue(const QString &name, THiveData &snapshot)
{
    const auto hive = Hive();
    if (!hive || !FOpen)
        return nullptr;
    snapshot = hive->Load();
    const TSettingsKey *k = snapshot.Key(FCurrentPath);
    return k ? k->Find(name) : nullptr;
}

bool TRegistry::ValueExists(const QString &name)
{
    THiveData snapshot;
    return FindValue(name, snapshot) != nullptr;
}

bool TRegistry::DeleteValue(const QString &name)
{
    const auto hive = Hive();
    if (!hive || !FOpen || FReadOnly)
        return false;
    bool removed = false;
    try {
        hive->Modify([&](THiveData &d) {
            TSettingsKey *k = d.Key(FCurrentPath);
            if (!k)
                return false;
            const auto before = k->Values.size();
            std::erase_if(k->Values, [&](const TSettingsValue &v) { return QString::compare(v.Name, name, Qt::CaseInsensitive) == 0; });
            // Saves only when something was erased.
            return removed = k->Values.size() != before;
        });
    } catch (const ERegistryException &) {
        DropError("the hive cannot be written: the caller learns it from the result");
        return false;
    }
    return removed;
}

TRegDataType TRegistry::GetDataType(const QString &name)
{
    THiveData snapshot;
    const TSettingsValue *v = FindValue(name, snapshot);
    return v ? v->Type : rdUnknown;
}

int TRegistry::GetDataSize(const QString &name)
{
    THiveData snapshot;
    const TSettingsValue *v = FindValue(name, snapshot);
    if (!v)
        return -1;
    switch (v->Type) {
    case rdInteger: return 4;
    case rdBinary: return int(v->Binary.size());
    // The length counts UTF-16 units plus one for the terminator, so a string of three letters
    // gives 4.
    default: return int(v->String.size() + 1);
    }
}

void TRegistry::ReadError(const QString &name) const
{
    throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
}

// An expandable string comes back as stored, with no variables replaced.
QString TRegistry::ReadString(const QString &name)
{
    THiveData snapshot;
    const TSettingsValue *v = FindValue(name, snapshot);
    if (!v)
        return {};
    if (v->Type != rdString && v->Type != rdExpandString)
        ReadError(name);
    return v->String;
}

int TRegistry::ReadInteger(const QString &name)
{
    THiveData snapshot;
    const TSettingsValue *v = FindValue(name, snapshot);
    if (!v)
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (v->Type != rdInteger)
        ReadError(name);
    return v->Integer;
}

bool TRegistry::ReadBool(const QString &name)
{
    return ReadInteger(name) != 0;
}

QByteArray TRegistry::ReadBinaryData(const QString &name)
{
    THiveData snapshot;
    const TSettingsValue *v = FindValue(name, snapshot);
    if (!v)
        return {};
    if (v->Type != rdBinary)
        ReadError(name);
    return v->Binary;
}

int TRegistry::ReadBinaryData(const QString &name, void *buffer, int bufSize)
{
    const QByteArray data = ReadBinaryData(name);
    // Checked before copying, so a value that does not fit leaves the buffer untouched. The error
    // is the same as for a wrong type.
    if (data.size() > bufSize)
        ReadError(name);
    if (!data.isEmpty())
        std::memcpy(buffer, data.constData(), size_t(data.size()));
    return int(data.size());
}

// All typed writers end here. The value is replaced whole, so writing under an existing name may
// also change its type.
void TRegistry::SetValue(const QString &name, TSettingsValue value)
{
    const auto hive = Hive();
    auto fail = [&] { return ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name)); };
    if (!hive || !FOpen || FReadOnly || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
        throw fail();
    value.Name = name;
    try {
        hive->Modify([&](THiveData &d) {
            // CreateKey rather than Key, because the open key may have no entry yet or may have
            // been deleted by another process.
            TSettingsKey &k = d.CreateKey(FCurrentPath);
            if (TSettingsValue *existing = k.Find(name)) {
                // The name keeps its first spelling: writing "text" over "Text" leaves "Text" in
                // the file.
                value.Name = existing->Name;
                *existing = value;
            } else {
                k.Values.push_back(value);
            }
            return true;
        });
    } catch (const ERegistryException &e) {
        // Puts the value's name before the cause, as in "Failed to set data for 'A': Cannot lock
        // the settings file ...".
        throw ERegistryException(fail().Message() + QStringLiteral(": ") + e.Message());
    }
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    SetValue(name, TSettingsValue{{}, rdString, value, 0, {}});
}

void TRegistry::WriteExpandString(const QString &name, const QString &value)
{
    SetValue(name, TSettingsValue{{}, rdExpandString, value, 0, {}});
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    SetValue(name, TSettingsValue{{}, rdInteger, {}, value, {}});
}

void TRegistry::WriteBool(const QString &name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteBinaryData(const QString &name, const QByteArray &data)
{
    SetValue(name, TSettingsValue{{}, rdBinary, {}, 0, data});
}

void TRegistry::WriteBinaryData(const QString &name, const void *buffer, int bufSize)
{
    WriteBinaryData(name, QByteArray(static_cast<const char *>(buffer), bufSize));
}

} // namespace vel

namespace vel {

template <typename T>
T TRegistry::ReadFixed(const QString &name)
{
    THiveData snapshot;
    const TSettingsValue *v = FindValue(name, snapshot);
    if (!v)
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    // The size must match exactly, because the bytes are copied over a T as they are; ten bytes
    // are refused for a double.
    if (v->Type != rdBinary || v->Binary.size() != qsizetype(sizeof(T)))
        ReadError(name);
    T value;
    // Copying avoids reading a T through a pointer that may not be aligned for it.
    std::memcpy(&value, v->Binary.constData(), sizeof(T));
    return value;
}

template <typename T>
void TRegistry::WriteFixed(const QString &name, T value)
{
    WriteBinaryData(name, &value, int(sizeof(T)));
}

double TRegistry::ReadFloat(const QString &name) { return ReadFixed<double>(name); }
void TRegistry::WriteFloat(const QString &name, double value) { WriteFixed(name, value); }
qint64 TRegistry::ReadCurrency(const QString &name) { return ReadFixed<qint64>(name); }
void TRegistry::WriteCurrency(const QString &name, qint64 scaled) { WriteFixed(name, scaled); }
// A date and a float share one stored form, so either reader accepts what the other's writer
// stored.
double TRegistry::ReadDateTime(const QString &name) { return ReadFixed<double>(name); }
void TRegistry::WriteDateTime(const QString &name, double value) { WriteFixed(name, value); }

qint64 ReadPositiveSetting(const QString &key, const QString &name)
{
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        // The try is inside the loop so that a damaged user file still lets the machine hive
        // answer.
        try {
            TRegistry reg;
            reg.SetRootKey(root);
            if (!reg.OpenKeyReadOnly(key))
                continue;
            // A user value that is zero, negative or not an integer does not end the search. The
            // type is checked first because ReadInteger raises on another type.
            if (reg.ValueExists(name) && reg.GetDataType(name) == rdInteger && reg.ReadInteger(name) > 0)
                return reg.ReadInteger(name);
        } catch (const Exception &) {
            DropError("an unreadable settings file counts as none");
        }
    }
    return 0;
}

} // namespace vel
