// The project password as a salted PBKDF2 hash: made, recognised, kept in stored form and checked.
#include "project/model/PasswordHash.h"
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace vel {

namespace {

// Turns project passwords into salted PBKDF2 text and checks typed passwords against it.
// HashPassword writes the scheme, round count, salt and key into one string; Split is the single
// reader of that form, so the two must change together. Text that Split rejects counts as a plain
// password.
const QString Scheme = QStringLiteral("pbkdf2-sha256");
constexpr int Iterations = 20000;
constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;

QByteArray DeriveKey(const QString &Typed, const QByteArray &Salt, int Rounds)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, Typed.toUtf8(), Salt, Rounds, KeyBytes);
}

struct Parts {
    int Rounds = 0;
    QByteArray Salt, Key;
};

bool Split(const QString &Stored, Parts &Out)
{
    const QStringList fields = Stored.split(QLatin1Char('$'));
    // The leading '$' yields an empty first field, so a well-formed value splits into exactly
    // five.
    if (fields.size() != 5 || !fields[0].isEmpty() || fields[1] != Scheme)
        return false;
    bool ok = false;
    Out.Rounds = fields[2].toInt(&ok);
    if (!ok || Out.Rounds < 1)
        return false;
    const auto decode = [](const QString &s, QByteArray &bytes) {
        auto result = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        bytes = *result;
        return bool(result) && !bytes.isEmpty();
    };
    // The key length is checked here because PasswordMatches indexes KeyBytes bytes without
    // looking again.
    return decode(fields[3], Out.Salt) && decode(fields[4], Out.Key) && Out.Key.size() == KeyBytes;
}

} // namespace

bool IsPasswordHash(const QString &Stored)
{
    Parts parts;
    return Split(Stored, parts);
}

QString HashPassword(const QString &Typed)
{
    QByteArray salt(SaltBytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), SaltBytes / 4);
    const QByteArray key = DeriveKey(Typed, salt, Iterations);
    return QStringLiteral("$%1$%2$%3$%4")
        .arg(Scheme)
        .arg(Iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

QString StoredPasswordForm(const QString &Value)
{
    // Applying this twice changes nothing, since a value that is already a hash passes through.
    if (Value.isEmpty() || IsPasswordHash(Value))
        return Value;
    return HashPassword(Value);
}

bool PasswordMatches(const QString &Stored, const QString &Typed)
{
    Parts parts;
    if (!Split(Stored, parts))
        return Stored == Typed;
    // The rounds come from the stored text, so hashes made with another Iterations value still
    // match.
    const QByteArray key = DeriveKey(Typed, parts.Salt, parts.Rounds);
    // Compare without an early exit.
    int diff = 0;
    for (int i = 0; i < KeyBytes; ++i)
        diff |= key[i] ^ parts.Key[i];
    return diff == 0;
}

} // namespace vel
