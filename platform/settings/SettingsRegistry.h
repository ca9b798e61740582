#pragma once
// TRegistry over the settings store: the current user's hive under
// $XDG_CONFIG_HOME/velmora (~/.config/velmora by default) and the machine-wide hive under
// $VELMORA_MACHINE_CONFIG (/etc/velmora by default). Key paths are the Windows ones
// ("Software\Velmora\Version 1.2.4.12"); key and value names ignore case. Each write is
// saved at once, as the registry does.
#include "platform/rtl/StringList.h"
#include "platform/settings/SettingsHive.h"
#include <QString>
#include <optional>

namespace vel {

using HKEY = quint32;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

// Where the two hives live.
struct TSettingsFolders {
    QString User;
    QString Machine;
    // From $XDG_CONFIG_HOME (else ~/.config) and $VELMORA_MACHINE_CONFIG (else /etc/velmora).
    static TSettingsFolders FromEnvironment();
    // The user's home: $HOME, else the account's entry (a system service started without
    // User= has no $HOME), never the root folder by accident.
    static QString Home();
    // $variable when it holds an absolute path, else Home() + "/" + fallback (the XDG rule).
    static QString UserFolder(const char *variable, const QString &fallback);
};

class TRegistry {
public:
    explicit TRegistry(TSettingsFolders folders = TSettingsFolders::FromEnvironment());

    HKEY RootKey() const { return FRootKey; }
    // Closes the open key. Roots other than the current user and the local machine open nothing.
    void SetRootKey(HKEY root);
    // The open key's path, without a leading backslash; empty when none is open.
    QString CurrentPath() const { return FCurrentPath; }
    bool KeyIsOpen() const { return FOpen; }

    // A path with a leading backslash starts at the root, else at the open key.
    bool OpenKey(const QString &key, bool canCreate);
    bool OpenKeyReadOnly(const QString &key);
    void CloseKey();
    bool CreateKey(const QString &key);
    bool KeyExists(const QString &key);
    // Deletes the key with everything below it.
    bool DeleteKey(const QString &key);
    void GetKeyNames(TStrings &strings);
    bool HasSubKeys();

    // Values of the open key.
    void GetValueNames(TStrings &strings);
    bool ValueExists(const QString &name);
    bool DeleteValue(const QString &name);
    TRegDataType GetDataType(const QString &name);
    // Bytes the value takes (a string with its terminator); -1 when it does not exist.
    int GetDataSize(const QString &name);

    // A missing value reads as ""; a value of another type raises ERegistryException.
    QString ReadString(const QString &name);
    void WriteString(const QString &name, const QString &value);
    void WriteExpandString(const QString &name, const QString &value);
    // A missing value or one of another type raises ERegistryException.
    int ReadInteger(const QString &name);
    void WriteInteger(const QString &name, int value);
    bool ReadBool(const QString &name);
    void WriteBool(const QString &name, bool value);
    // A missing value reads as no bytes; a value of another type raises.
    QByteArray ReadBinaryData(const QString &name);
    // Copies the value into `buffer`; its size, or an error when it does not fit.
    int ReadBinaryData(const QString &name, void *buffer, int bufSize);
    void WriteBinaryData(const QString &name, const QByteArray &data);
    void WriteBinaryData(const QString &name, const void *buffer, int bufSize);
    // Stored as binary values of 8 bytes, as the class library does; a value of another
    // type or size raises ERegistryException.
    double ReadFloat(const QString &name);
    void WriteFloat(const QString &name, double value);
    // The currency value times 10000.
    qint64 ReadCurrency(const QString &name);
    void WriteCurrency(const QString &name, qint64 scaled);
    double ReadDateTime(const QString &name);
    void WriteDateTime(const QString &name, double value);
    double ReadDate(const QString &name) { return ReadDateTime(name); }
    void WriteDate(const QString &name, double value) { WriteDateTime(name, value); }
    double ReadTime(const QString &name) { return ReadDateTime(name); }
    void WriteTime(const QString &name, double value) { WriteDateTime(name, value); }

private:
    std::optional<TSettingsHive> Hive() const;
    QString Resolve(const QString &key) const;
    const TSettingsValue *FindValue(const QString &name, THiveData &snapshot);
    void SetValue(const QString &name, TSettingsValue value);
    [[noreturn]] void ReadError(const QString &name) const;
    template <typename T>
    T ReadFixed(const QString &name);
    template <typename T>
    void WriteFixed(const QString &name, T value);

    TSettingsFolders FFolders;
    HKEY FRootKey = HKEY_CURRENT_USER;
    QString FCurrentPath;
    bool FOpen = false;
    bool FReadOnly = false;
};

// A positive integer value name under key: the user hive's when it has one, else the machine
// hive's; 0 when neither has one (or the settings cannot be read).
qint64 ReadPositiveSetting(const QString &key, const QString &name);

} // namespace vel
