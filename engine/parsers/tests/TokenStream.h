#pragma once
// Token streams as compact text for table-driven tests: "Sym(a) Chr(:) Int(1)".
#include "engine/parsers/CustomDCParser.h"
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace vel::test {

inline QString KindName(qint32 k)
{
    static const char *const names[] = {"EOF", "Str", "Com", "Sym", "Int", "Flt", "Res",
                                        "Chr", "Pre", "Asm", "Tag", "Par", "EOL"};
    return k >= 0 && k <= tokEOL ? QString::fromLatin1(names[k]) : QStringLiteral("None");
}

// Every token up to the end; ValidOnly skips comments.
inline QString Stream(TCustomDCParser &p, bool validOnly = false, bool decoded = false)
{
    QStringList out;
    for (int guard = 0; guard < 10000; ++guard) {
        const qint32 k = validOnly ? p.NextValidToken() : p.NextToken();
        if (k == tokEOF)
            break;
        const QString text = decoded ? p.TokenString() : p.TCustomDCParser::TokenString();
        out << KindName(k) + u'(' + text + u')';
    }
    return out.join(u' ');
}

} // namespace vel::test
