#pragma once
// Named parameters in SQL text. ":NAME" and "?NAME" become Firebird's positional "?",
// and the names are kept in order (a name may appear more than once; a bare "?" is an
// unnamed parameter). Text inside string literals, quoted identifiers and comments is
// left as it stands, so a colon or a question mark there is never a parameter.
#include <QString>
#include <QStringList>

namespace vel {

struct TParsedSQL {
    QString SQL;        // the text with every parameter replaced by "?"
    QStringList Names;  // one per "?", upper-cased unless quoted; empty for a bare "?"
};

TParsedSQL ParseSQLParams(const QString &sql);

} // namespace vel
