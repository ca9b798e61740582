// Users' password hashes with yescrypt (libxcrypt): made, checked in constant time, and the typed
// text wiped.
#include "stdforms/UserPasswordHash.h"
#include "platform/rtl/SysUtils.h"
#include <QByteArray>
#include <QScopeGuard>
#include <crypt.h>
#include <cstdlib>
#include <cstring>

namespace vel {

namespace {

// Makes and checks password hashes through libxcrypt, with both paths meeting in Crypt, which
// returns an empty array on any failure. The clear text is overwritten through a volatile pointer,
// so the compiler cannot drop the writes as useless.
void Wipe(QByteArray &Bytes)
{
    volatile char *p = Bytes.data();
    for (qsizetype i = 0; i < Bytes.size(); ++i)
        p[i] = 0;
    Bytes.clear();
}

// crypt_ra's result for Password under Setting (a prefix-and-salt or a whole hash).
QByteArray Crypt(const QString &Password, const char *Setting)
{
    QByteArray utf8 = Password.toUtf8();
    auto wipe = qScopeGuard([&] { Wipe(utf8); });
    void *data = nullptr;
    int size = 0;
    const char *out = crypt_ra(utf8.constData(), Setting, &data, &size);
    // A failed hash comes back as null or a text starting with an asterisk. The copy must be made
    // now, since the result lies inside the buffer wiped and freed below.
    QByteArray result = out && out[0] != '*' ? QByteArray(out) : QByteArray();
    if (data) {
        explicit_bzero(data, size_t(size));
        std::free(data);
    }
    return result;
}

bool ConstantTimeEqual(const QByteArray &A, const QByteArray &B)
{
    if (A.size() != B.size())
        return false;
    // Differences are gathered without an early exit, so the time does not show where they begin:
    // 'a' against 'b' leaves 3 in diff, and later equal bytes cannot clear it.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < A.size(); ++i)
        diff |= static_cast<unsigned char>(A[i] ^ B[i]);
    return diff == 0;
}

} // namespace

QString HashUserPassword(const QString &Password)
{
    // Count 0 takes the library's default cost, and the null pointer makes it draw the random
    // bytes itself.
    char *salt = crypt_gensalt_ra("$y$", 0, nullptr, 0);
    if (!salt)
        throw Exception(QStringLiteral("Cannot make a password salt"));
    auto freeSalt = qScopeGuard([salt] { std::free(salt); });
    const QByteArray hash = Crypt(Password, salt);
    if (hash.isEmpty())
        throw Exception(QStringLiteral("Cannot hash the password"));
    return QString::fromLatin1(hash);
}

bool CheckUserPassword(const QString &Password, const QString &Stored)
{
    const QByteArray stored = Stored.trimmed().toLatin1();
    // Plain text or an empty field is refused before any hashing.
    if (!stored.startsWith('$'))
        return false;
    const QByteArray hash = Crypt(Password, stored.constData());
    return !hash.isEmpty() && ConstantTimeEqual(hash, stored);
}

void WipeText(QString &Text)
{
    Text.fill(QChar(0));
    Text.clear();
}

} // namespace vel
