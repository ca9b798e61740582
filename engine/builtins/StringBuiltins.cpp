// Strings, positions counting from 1: Length, Copy, Delete, Insert, Pos, SetLength.
#include "engine/builtins/BuiltinTable.h"

namespace vel {
namespace {

// Implements the script string routines on QString, turning 1-based script positions into 0-based
// ones and bounding them to the text. Length, Copy and Pos also have direct forms that take
// Variant arguments, check their types and call the same routine, so both ways give the same
// answer. DirectBuiltinOf finds the direct form from a routine's thunk.
qint32 LengthRoutine(const QString &S) { return qint32(S.size()); }

QString CopyRoutine(const QString &S, qint32 Index, qint32 Count)
{
    // An Index below 1 counts as 1 without shortening Count: Copy('abcdef', -2, 3) gives 'abc'.
    const qint64 from = qMax(qint64(Index), qint64(1));
    if (Count <= 0 || from > S.size())
        return {};
    // For 'abcdef', Index 5 and Count 10, the minimum is 6 - 5 + 1 = 2, giving 'ef'. The sums are
    // 64-bit, so a huge Count does not overflow.
    return S.mid(qsizetype(from - 1), qsizetype(qMin(qint64(Count), qint64(S.size()) - from + 1)));
}

void DeleteRoutine(QString &S, qint32 Index, qint32 Count)
{
    // Unlike Copy, an Index below 1 is not moved to 1; the text stays as it is.
    if (Index < 1 || Index > S.size() || Count <= 0)
        return;
    S.remove(Index - 1, qsizetype(qMin(qint64(Count), qint64(S.size()) - Index + 1)));
}

void InsertRoutine(const QString &Source, QString &S, qint32 Index)
{
    // Clamped to 1 through size + 1: for 'abc', Index 0 inserts in front and Index 10 appends.
    const qsizetype at = qsizetype(qBound(qint64(1), qint64(Index), qint64(S.size()) + 1)) - 1;
    S.insert(at, Source);
}

qint32 PosRoutine(const QString &Substr, const QString &S)
{
    if (Substr.isEmpty())
        return 0;
    // indexOf gives -1 when nothing matches, which becomes 0.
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

// The direct entries: text and 32-bit integer arguments as they are, the result as the
// thunk's conversion makes it.
const QString *TextOf(const Variant *v) { return v->IsString() ? &v->VString() : nullptr; }

// Returning false leaves Result untouched. Args must hold at least one pointer here, three for
// DirectCopy and two for DirectPos, as no count is passed.
bool DirectLength(const Variant *const *Args, Variant &Result)
{
    const QString *s = TextOf(Args[0]);
    if (!s)
        return false;
    Result.SetInteger(LengthRoutine(*s));
    return true;
}

bool DirectCopy(const Variant *const *Args, Variant &Result)
{
    const QString *s = TextOf(Args[0]);
    // Exactly varInteger is required; other integer kinds are declined, not converted.
    if (!s || Args[1]->VarType() != varInteger || Args[2]->VarType() != varInteger)
        return false;
    Result = Variant(CopyRoutine(*s, Args[1]->VInteger(), Args[2]->VInteger()));
    return true;
}

bool DirectPos(const Variant *const *Args, Variant &Result)
{
    const QString *sub = TextOf(Args[0]), *s = TextOf(Args[1]);
    if (!sub || !s)
        return false;
    Result.SetInteger(PosRoutine(*sub, *s));
    return true;
}

} // namespace

TDirectBuiltin DirectBuiltinOf(TMethodThunk Thunk)
{
    static const struct {
        TMethodThunk Thunk;
        TDirectBuiltin Direct;
    } direct[] = {{&thunk::ProcThunk<&LengthRoutine>, &DirectLength},
                  {&thunk::ProcThunk<&CopyRoutine>, &DirectCopy},
                  {&thunk::ProcThunk<&PosRoutine>, &DirectPos}};
    // Matched by the thunk's address, so each row must pair a thunk with the direct form of the
    // same routine.
    for (const auto &d : direct)
        if (Thunk && d.Thunk == Thunk)
            return d.Direct;
    return nullptr;
}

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
