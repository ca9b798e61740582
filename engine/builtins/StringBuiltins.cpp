// Strings, positions counting from 1: Length, Copy, Delete, Insert, Pos, SetLength.
#include "engine/builtins/BuiltinTable.h"

namespace vel {
namespace {

qint32 LengthRoutine(const QString &S) { return qint32(S.size()); }

QString CopyRoutine(const QString &S, qint32 Index, qint32 Count)
{
    const qint64 from = qMax(qint64(Index), qint64(1));
    if (Count <= 0 || from > S.size())
        return {};
    return S.mid(qsizetype(from - 1), qsizetype(qMin(qint64(Count), qint64(S.size()) - from + 1)));
}

void DeleteRoutine(QString &S, qint32 Index, qint32 Count)
{
    if (Index < 1 || Index > S.size() || Count <= 0)
        return;
    S.remove(Index - 1, qsizetype(qMin(qint64(Count), qint64(S.size()) - Index + 1)));
}

void InsertRoutine(const QString &Source, QString &S, qint32 Index)
{
    const qsizetype at = qsizetype(qBound(qint64(1), qint64(Index), qint64(S.size()) + 1)) - 1;
    S.insert(at, Source);
}

qint32 PosRoutine(const QString &Substr, const QString &S)
{
    if (Substr.isEmpty())
        return 0;
    return qint32(S.indexOf(Substr)) + 1;
}

// New characters are #0.
void SetLengthRoutine(QString &S, qint32 NewLength)
{
    const qsizetype n = qMax<qint32>(NewLength, 0);
    if (n <= S.size())
        S.truncate(n);
    else
        S.append(QString(n - S.size(), QChar(0)));
}

} // namespace

void RegisterStringBuiltins(TBuiltinTable &T)
{
    T.Proc<&LengthRoutine>(QStringLiteral("Length"));
    T.Proc<&CopyRoutine>(QStringLiteral("Copy"));
    T.Proc<&DeleteRoutine>(QStringLiteral("Delete"));
    T.Proc<&InsertRoutine>(QStringLiteral("Insert"));
    T.Proc<&PosRoutine>(QStringLiteral("Pos"));
    T.Proc<&SetLengthRoutine>(QStringLiteral("SetLength"));
}

} // namespace vel
