#pragma once
// The project password is kept only as a salted one-way hash in text form:
// "$pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>".
#include <QString>

namespace vel {

bool IsPasswordHash(const QString &Stored);
// A new salt each call.
QString HashPassword(const QString &Typed);
// The stored form of a value: a hash stays as it is, typed text becomes its hash, the
// empty text stays empty (no password).
QString StoredPasswordForm(const QString &Value);
// Whether Typed is the password Stored stands for (Stored may be typed text from older files).
bool PasswordMatches(const QString &Stored, const QString &Typed);

} // namespace vel
