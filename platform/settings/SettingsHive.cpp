// TSettingsHive: a key tree with typed values in one UTF-8 file, read as snapshots and changed in
// one step under a lock.
#include "platform/settings/SettingsHive.h"
#include "platform/rtl/TextFile.h"
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSet>

namespace vel {

namespace {

const QLatin1Char Sep('\\');

// Makes one line of text out of any string, so a line break inside a value cannot split its entry
// when Parse cuts the file at '\n'. Unquote undoes these same escapes, so the two must change
// together.
QString Quote(const QString &s)
{
    QString r = QStringLiteral("\"");
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': r += QLatin1String("\\\\"); break;
        case '"': r += QLatin1String("\\\""); break;
        case '\n': r += QLatin1String("\\n"); break;
        case '\r': r += QLatin1String("\\r"); break;
        case '\t': r += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                r += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                r += c;
        }
    }
    return r + QLatin1Char('"');
}

// Reads a quoted string at `pos`; false when it is not well formed.
bool Unquote(const QString &line, qsizetype &pos, QString &out)
{
    if (pos >= line.size() || line[pos] != QLatin1Char('"'))
        return false;
    out.clear();
    // On success `pos` ends just past the closing quote, where ParseValue looks for the '=' or
    // checks that nothing follows.
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (c == QLatin1Char('"')) {
            ++pos;
            return true;
        }
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++pos >= line.size())
            return false;
        switch (line[pos].unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case '"': out += QLatin1Char('"'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'u': {
            bool ok = false;
            const uint code = line.mid(pos + 1, 4).toUInt(&ok, 16);
            // `pos` is still on the 'u', so the fourth digit sits at pos + 4 and must lie inside
            // the line.
            if (!ok || pos + 4 >= line.size())
                return false;
            out += QChar(char16_t(code));
            // This stops on the last digit; the loop's own increment steps past it.
            pos += 4;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

QString ValueText(const TSettingsValue &v)
{
    switch (v.Type) {
    case rdInteger:
        // The unsigned cast keeps a negative number within eight digits: -5 is written as
        // dword:fffffffb, and ParseValue casts that back to -5.
        return QStringLiteral("dword:%1").arg(quint32(v.Integer), 8, 16, QLatin1Char('0'));
    case rdBinary: {
        QString hex = QString::fromLatin1(v.Binary.toHex(','));
        return QStringLiteral("hex:") + hex;
    }
    case rdExpandString:
        return QStringLiteral("expand_sz:") + Quote(v.String);
    default:
        return QStringLiteral("sz:") + Quote(v.String);
    }
}

// Fills `v` from one line in the form Serialize writes. After a false result `v` may be half
// filled; Parse then raises instead of storing it.
bool ParseValue(const QString &line, TSettingsValue &v)
{
    qsizetype pos = 0;
    if (!Unquote(line, pos, v.Name) || pos >= line.size() || line[pos] != QLatin1Char('='))
        return false;
    const QString data = line.mid(pos + 1);
    if (data.startsWith(QLatin1String("sz:")) || data.startsWith(QLatin1String("expand_sz:"))) {
        v.Type = data.startsWith(QLatin1String("sz:")) ? rdString : rdExpandString;
        // The quoted text starts after the colon, at 3 for sz: and at 10 for expand_sz:, and its
        // closing quote must end the line.
        qsizetype p = data.indexOf(QLatin1Char(':')) + 1;
        return Unquote(data, p, v.String) && p == data.size();
    }
    if (data.startsWith(QLatin1String("dword:"))) {
        bool ok = false;
        const QString digits = data.mid(6);
        v.Type = rdInteger;
        v.Integer = qint32(digits.toUInt(&ok, 16));
        return ok && digits.size() == 8;
    }
    if (data.startsWith(QLatin1String("hex:"))) {
        v.Type = rdBinary;
        const QString hex = data.mid(4);
        // Skipping empty parts lets a bare "hex:", which is how an empty binary value is written,
        // read back as no bytes.
        for (const QString &byte : hex.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const uint b = byte.toUInt(&ok, 16);
            if (!ok || byte.size() != 2)
                return false;
            v.Binary.append(char(b));
        }
        return true;
    }
    return false;
}

} // namespace

// The result points into Values, so adding or erasing a value can invalidate it.
TSettingsValue *TSettingsKey::Find(const QString &name)
{
    for (auto &v : Values)
        if (QString::compare(v.Name, name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

const TSettingsValue *TSettingsKey::Find(const QString &name) const
{
    return const_cast<TSettingsKey *>(this)->Find(name);
}

// Serialize writes a path unescaped between brackets on one line, so a line break in it would
// damage the file.
QString THiveData::NormalizePath(const QString &path)
{
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        throw ERegistryException(QStringLiteral("Invalid key name \"%1\"").arg(path));
    return path.split(Sep, Qt::SkipEmptyParts).join(Sep);
}

bool THiveData::KeyExists(const QString &path) const
{
    const QString p = NormalizePath(path);
    if (p.isEmpty())
        return true; // the root
    const QString folded = Fold(p);
    if (FKeys.contains(folded))
        return true;
    // A parent without an entry of its own exists through its children. The separator is part of
    // the search text; without it "software\vel" would match "software\velmora".
    auto it = FKeys.lowerBound(folded + Sep);
    return it != FKeys.end() && it.key().startsWith(folded + Sep);
}

// Finds only keys that have their own entry. A parent implied by its children gives nullptr here
// although KeyExists reports it.
TSettingsKey *THiveData::Key(const QString &path)
{
    auto it = FKeys.find(Fold(NormalizePath(path)));
    return it == FKeys.end() ? nullptr : &it.value();
}

const TSettingsKey *THiveData::Key(const QString &path) const
{
    return const_cast<THiveData *>(this)->Key(path);
}

// The map is keyed by the folded path while the entry keeps the spelling it was created with, so
// asking again in another case returns the same entry.
TSettingsKey &THiveData::CreateKey(const QString &path)
{
    const QString p = NormalizePath(path);
    auto it = FKeys.find(Fold(p));
    if (it == FKeys.end())
        it = FKeys.insert(Fold(p), TSettingsKey{p, {}});
    return it.value();
}

bool THiveData::DeleteKey(const QString &path)
{
    const QString p = NormalizePath(path);
    // The root cannot be deleted.
    if (p.isEmpty())
        return false;
    const QString folded = Fold(p);
    bool removed = FKeys.remove(folded) > 0;
    // The walk starts at the separator, not at the key itself: '-' sorts before '\', so a sibling
    // "velmora-other" lies between "velmora" and "velmora\desktop" and would end the loop too
    // early.
    for (auto it = FKeys.lowerBound(folded + Sep); it != FKeys.end() && it.key().startsWith(folded + Sep);) {
        it = FKeys.erase(it);
        removed = true;
    }
    return removed;
}

QStringList THiveData::SubKeyNames(const QString &path) const
{
    const QString p = NormalizePath(path);
    const QString prefix = p.isEmpty() ? QString() : Fold(p) + Sep;
    // The index of the path component to report. For "Software\Velmora" it is 2, and component 2
    // of "Software\Velmora\Recent\Files" is "Recent".
    const qsizetype depth = p.isEmpty() ? 0 : p.count(Sep) + 1;
    QStringList names;
    QSet<QString> seen;
    for (auto it = FKeys.lowerBound(prefix); it != FKeys.end() && it.key().startsWith(prefix); ++it) {
        const QString name = it.value().Path.section(Sep, depth, depth);
        // Several deeper keys can yield the same child name, and not always side by side:
        // "recent-x" sorts between "recent" and "recent\files". Hence a set, not a comparison with
        // the last name.
        if (!seen.contains(Fold(name))) {
            names.append(name);
            seen.insert(Fold(name));
        }
    }
    return names;
}

QString THiveData::Serialize() const
{
    QString text = QStringLiteral("; Velmora settings: [key], then \"value\"=sz:\"text\" | dword:hex | hex:bytes\n");
    for (const TSettingsKey &key : FKeys) {
        text += QLatin1Char('[') + key.Path + QLatin1String("]\n");
        for (const TSettingsValue &v : key.Values)
            text += Quote(v.Name) + QLatin1Char('=') + ValueText(v) + QLatin1Char('\n');
    }
    return text;
}

THiveData THiveData::Parse(const QString &text, const QString &fileName)
{
    THiveData data;
    TSettingsKey *current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        TSettingsValue v;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A header that repeats an earlier key continues that key, since CreateKey returns the
            // existing entry.
            current = &data.CreateKey(line.mid(1, line.size() - 2));
        } else if (current && ParseValue(line, v)) {
            // Of two values whose names differ at most in case, the first one in the file stays.
            if (!current->Find(v.Name))
                current->Values.push_back(v);
        } else {
            throw ERegistryException(
                QStringLiteral("Settings file \"%1\" is damaged at line %2").arg(fileName).arg(n + 1));
        }
    }
    return data;
}

TSettingsHive::TSettingsHive(QString folder, bool ownerOnly) : FFolder(std::move(folder)), FOwnerOnly(ownerOnly) {}

QString TSettingsHive::FileName() const
{
    return FFolder + QStringLiteral("/registry.ini");
}

THiveData TSettingsHive::Load() const
{
    if (!QFile::exists(FileName()))
        return {};
    try {
        return THiveData::Parse(ReadTextFile(FileName()), FileName());
    } catch (const ERegistryException &) {
        // ERegistryException is itself an Exception, so it is caught first to pass on unchanged.
        // Other errors are turned into it below, because TRegistry's key and value operations
        // catch only this type.
        throw;
    } catch (const Exception &e) {
        throw ERegistryException(e.Message());
    }
}

void TSettingsHive::Modify(const std::function<bool(THiveData &)> &change) const
{
    const auto ownerOnlyDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // The folder has to exist before the lock file can be created in it.
    if (!QDir().mkpath(FFolder))
        throw ERegistryException(QStringLiteral("Cannot create the settings folder \"%1\"").arg(FFolder));
    if (FOwnerOnly)
        QFile::setPermissions(FFolder, ownerOnlyDir);
    QLockFile lock(FFolder + QStringLiteral("/registry.lock"));
    if (!lock.tryLock(10000))
        throw ERegistryException(QStringLiteral("Cannot lock the settings file \"%1\"").arg(FileName()));
    // The hive is read only once the lock is held. A snapshot taken earlier could miss another
    // process's change and overwrite it. A damaged file raises here, before anything is written.
    THiveData data = Load();
    // A false result leaves the file untouched; the lock is released when `lock` goes out of
    // scope.
    if (!change(data))
        return;
    try {
        WriteFileAtomic(FileName(), data.Serialize().toUtf8(), FOwnerOnly);
    } catch (const Exception &e) {
        throw ERegistryException(e.Message());
    }
}

} // namespace vel
