#pragma once
// One hive of the settings store that stands in for the registry: a tree of keys with
// typed values, kept in one UTF-8 file. Reads take a snapshot of the file (writes replace
// it in one step, so a snapshot is always whole); changes are made under a lock file, so
// processes that write at the same time do not lose each other's changes.
#include "platform/rtl/SysUtils.h"
#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>
#include <vector>

namespace vel {

VEL_DECLARE_EXCEPTION(ERegistryException, Exception)

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TSettingsValue {
    QString Name; // as first written; "" is the key's default value
    TRegDataType Type = rdString;
    QString String;
    qint32 Integer = 0;
    QByteArray Binary;
};

struct TSettingsKey {
    QString Path; // as first written, components joined by '\'
    std::vector<TSettingsValue> Values;

    TSettingsValue *Find(const QString &name);
    const TSettingsValue *Find(const QString &name) const;
};

// Every key of a hive by its folded path; a key's parents exist implicitly.
class THiveData {
public:
    // "a\\b\\", "\\a\\b" and "a\\\\b" all name a\b; line breaks are refused.
    static QString NormalizePath(const QString &path);
    static QString Fold(const QString &s) { return s.toCaseFolded(); }

    bool KeyExists(const QString &path) const;
    TSettingsKey *Key(const QString &path);
    const TSettingsKey *Key(const QString &path) const;
    // Creates the key (its parents are implied) and returns it.
    TSettingsKey &CreateKey(const QString &path);
    // Removes the key and everything below it; false when there was nothing.
    bool DeleteKey(const QString &path);
    // Names of the keys directly below `path`, in folded order.
    QStringList SubKeyNames(const QString &path) const;

    QString Serialize() const;
    // Raises ERegistryException naming the line of a damaged file.
    static THiveData Parse(const QString &text, const QString &fileName);

private:
    QMap<QString, TSettingsKey> FKeys;
};

class TSettingsHive {
public:
    // `ownerOnly`: the folder and file are readable by their owner alone.
    TSettingsHive(QString folder, bool ownerOnly);

    const QString &Folder() const { return FFolder; }
    QString FileName() const;
    // The hive as it is on disk; empty when there is no file yet.
    THiveData Load() const;
    // Runs `change` on the current hive under the lock and saves the result when it
    // returns true. Raises ERegistryException when the hive cannot be locked or written.
    void Modify(const std::function<bool(THiveData &)> &change) const;

private:
    QString FFolder;
    bool FOwnerOnly;
};

} // namespace vel
