// Named parameters in SQL text turned into positional ones, skipping literals, quoted names and
// comments.
#include "platform/db/SQLParams.h"

namespace vel {

namespace {

bool IsNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsNamePart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Index just past a literal or quoted identifier that opens at i with `quote` (doubled
// quotes stay inside); the end of the text when it is not closed.
qsizetype SkipQuoted(const QString &s, qsizetype i, QChar quote)
{
    for (++i; i < s.size(); ++i) {
        if (s[i] != quote)
            continue;
        if (i + 1 < s.size() && s[i + 1] == quote)
            ++i;
        else
            return i + 1;
    }
    return s.size();
}

} // namespace

TParsedSQL ParseSQLParams(const QString &s)
{
    TParsedSQL out;
    out.SQL.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        const QChar next = i + 1 < s.size() ? s[i + 1] : QChar();
        qsizetype end = i + 1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            end = SkipQuoted(s, i, c);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            end = s.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? s.size() : end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            end = s.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? s.size() : end + 2;
        } else if ((c == QLatin1Char(':') || c == QLatin1Char('?')) && (IsNameStart(next) || next == QLatin1Char('"'))) {
            QString name;
            if (next == QLatin1Char('"')) {
                end = SkipQuoted(s, i + 1, next);
                name = s.mid(i + 2, end - i - 3).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            } else {
                end = i + 1;
                while (end < s.size() && IsNamePart(s[end]))
                    ++end;
                name = s.mid(i + 1, end - i - 1).toUpper();
            }
            out.SQL += QLatin1Char('?');
            out.Names << name;
            i = end;
            continue;
        } else if (c == QLatin1Char('?')) {
            out.Names << QString();
        }
        out.SQL += QStringView(s).mid(i, end - i);
        i = end;
    }
    return out;
}

} // namespace vel
