#pragma once
// Salted password hashes for the users tables of applications: yescrypt through libxcrypt,
// the whole "$y$..." string kept in one text field.
#include <QString>

namespace vel {

// A new hash of Password with a fresh random salt; raises when the system cannot make one.
QString HashUserPassword(const QString &Password);
// True when Password hashed with Stored's own salt gives Stored (compared in constant time).
// An empty or malformed stored value never matches.
bool CheckUserPassword(const QString &Password, const QString &Stored);
// Overwrites the characters of a text that held a password, then empties it.
void WipeText(QString &Text);

} // namespace vel
