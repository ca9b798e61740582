// Numbers and sets: Int, Frac, Round, Trunc, Abs, Randomize, Random, Pred, Succ,
// Ord, Include, Exclude.
#include "engine/builtins/BuiltinTable.h"
#include "platform/rtl/CodePage.h"
#include <QDateTime>
#include <cmath>
#include <mutex>
#include <random>

namespace vel {
namespace {

long double IntRoutine(long double X) { return std::trunc(X); }
long double FracRoutine(long double X) { return X - std::trunc(X); }
long double AbsRoutine(long double X) { return std::fabs(X); }

// An integral value as a script integer: 32-bit when it fits, else 64-bit; a
// value past the 64-bit range (or not a number) has no integer to give.
Variant IntegralValue(long double Integral)
{
    constexpr long double limit = 9223372036854775808.0L;  // 2^63
    if (!std::isfinite(Integral) || Integral >= limit || Integral < -limit)
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return IntegerVariant(qint64(Integral));
}

// Halves go to the even neighbour: the default rounding of the floating-point unit.
Variant RoundRoutine(long double X) { return IntegralValue(std::nearbyint(X)); }
Variant TruncRoutine(long double X) { return IntegralValue(std::trunc(X)); }

struct TRandomState {
    std::mutex Lock;
    std::mt19937_64 Engine{0};  // unseeded runs repeat, as scripts expect before Randomize
};
TRandomState &RandomState()
{
    static TRandomState s;
    return s;
}

void RandomizeRoutine()
{
    TRandomState &s = RandomState();
    std::lock_guard lock(s.Lock);
    s.Engine.seed(quint64(QDateTime::currentMSecsSinceEpoch()) ^ std::random_device{}());
}

// Random: a real in [0, 1); Random(N): an integer in [0, N) (0 when N is not positive).
void RandomRoutine(int ArgCount, Variant *Args, Variant &Result)
{
    TRandomState &s = RandomState();
    std::lock_guard lock(s.Lock);
    if (ArgCount == 0) {
        Result = Variant(std::uniform_real_distribution<double>(0.0, 1.0)(s.Engine));
        return;
    }
    const qint32 n = GetRefVariant(Args[ArgCount - 1]).AsInteger();
    Result = Variant(n <= 0 ? 0 : std::uniform_int_distribution<qint32>(0, n - 1)(s.Engine));
}

// Wrap around at the 32-bit limits instead of overflowing.
qint32 PredRoutine(qint32 Value) { return qint32(quint32(Value) - 1u); }
qint32 SuccRoutine(qint32 Value) { return qint32(quint32(Value) + 1u); }

// Every integer kind gives its value.
// A character's code in the scripts' 8-bit code page, so that Ord undoes Chr; a
// character outside that page keeps its UTF-16 code.
int CharCode(QChar c)
{
    const std::optional<unsigned char> b = EncodeChar(c, AnsiCodePage);
    return b ? int(*b) : int(c.unicode());
}

Variant OrdRoutine(const Variant &V)
{
    const Variant &v = GetRefVariant(V);
    switch (v.VarType()) {
    case varSmallint: return Variant(int(v.VSmallint()));
    case varInteger: return Variant(int(v.VInteger()));
    case varShortInt: return Variant(int(v.VShortInt()));
    case varByte: return Variant(int(v.VByte()));
    case varWord: return Variant(int(v.VWord()));
    case varLongWord: return IntegerVariant(qint64(v.VLongWord()));
    case varInt64: return IntegerVariant(v.VInt64());
    case varUInt64: return v;
    case varBoolean: return Variant(v.VBoolean() ? 1 : 0);
    case varOleStr: case varString: return Variant(v.VString().isEmpty() ? 0 : CharCode(v.VString().at(0)));
    default: return Variant(0);
    }
}

// Set elements count modulo 32, as the machine's shift does.
quint32 SetBit(qint32 Elem) { return 1u << (quint32(Elem % 32) & 31u); }
void IncludeRoutine(qint32 &ASet, qint32 Elem) { ASet = qint32(quint32(ASet) | SetBit(Elem)); }
void ExcludeRoutine(qint32 &ASet, qint32 Elem) { ASet = qint32(quint32(ASet) & ~SetBit(Elem)); }

} // namespace

void RegisterNumberBuiltins(TBuiltinTable &T)
{
    T.Proc<&IntRoutine>(QStringLiteral("Int"));
    T.Proc<&FracRoutine>(QStringLiteral("Frac"));
    T.Proc<&RoundRoutine>(QStringLiteral("Round"));
    T.Proc<&TruncRoutine>(QStringLiteral("Trunc"));
    T.Proc<&AbsRoutine>(QStringLiteral("Abs"));
    T.Proc<&RandomizeRoutine>(QStringLiteral("Randomize"));
    T.Script(QStringLiteral("Random"), &RandomRoutine);
    T.Proc<&PredRoutine>(QStringLiteral("Pred"));
    T.Proc<&SuccRoutine>(QStringLiteral("Succ"));
    T.Proc<&OrdRoutine>(QStringLiteral("Ord"));
    T.Proc<&IncludeRoutine>(QStringLiteral("Include"));
    T.Proc<&ExcludeRoutine>(QStringLiteral("Exclude"));
}

} // namespace vel
