// Builds variants of every kind from the input and runs them through conversions, operators
// and the date routines: anything but an exception of the system's family is a fault.
#include "platform/rtl/DateUtils.h"
#include "platform/variant/VariantOps.h"
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace vel;

namespace {

// Cuts the fuzzer's bytes into typed values. Reading past the end never fails: Byte gives 0 and
// Raw zero-fills, so a short input still runs the whole target.
struct Input {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;

    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    template <class T>
    T Raw()
    {
        // A value cut off by the end keeps the bytes there are and zeros for the rest: with three
        // bytes left, an int32_t takes three and its last byte in memory stays 0. pos moves by n
        // only, so it never passes size.
        T v{};
        const size_t n = std::min(sizeof(T), size - std::min(pos, size));
        std::memcpy(&v, data + pos, n);
        pos += n;
        return v;
    }
    QString Text()
    {
        const size_t n = Byte() % 24;
        QString s;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t c = Byte();
            // Bytes from 0x80 up fold into U+0400 to U+043F (0xFF gives U+043F), so the text mixes
            // ASCII with two-byte UTF-8 letters.
            s += c < 0x80 ? QChar(c) : QChar(0x400 + (c & 0x3F));
        }
        return s;
    }
};

// The first byte picks the kind modulo 18. Exhausted input picks 0 and so ends in Empty values.
// Arrays nest through depth, and one made at depth 3 stays empty, which bounds the recursion.
Variant MakeValue(Input &in, int depth = 0)
{
    switch (in.Byte() % 18) {
    case 0: return Variant();
    case 1: return Variant::Null();
    case 2: return Variant::FromSmallint(in.Raw<int16_t>());
    case 3: return Variant(in.Raw<int32_t>());
    case 4: return Variant(in.Raw<float>());
    case 5: return Variant(in.Raw<double>());
    case 6: return Variant(Currency::FromScaled(in.Raw<int64_t>()));
    case 7: return Variant::FromDate(in.Raw<double>());
    case 8: return Variant(in.Text());
    case 9: return Variant(in.Byte() & 1);
    case 10: return Variant::FromByte(in.Byte());
    case 11: return Variant::FromInt64(in.Raw<int64_t>());
    case 12: return Variant::FromUInt64(in.Raw<uint64_t>());
    case 13: return Variant::FromLongWord(in.Raw<uint32_t>());
    case 14: return Variant::FromError(in.Raw<int32_t>());
    case 15: {
        QList<Variant> items;
        const int n = in.Byte() % 4;
        for (int i = 0; i < n && depth < 3; ++i)
            items.append(MakeValue(in, depth + 1));
        return VarArrayOf(items);
    }
    // Random text is rarely a number, so the last two kinds format one, to get string operands
    // past parsing and into the arithmetic.
    case 16: return Variant(QString::number(in.Raw<int32_t>()));
    default: return Variant(QString::number(in.Raw<double>(), 'g', 17));
    }
}

// Wrapped around single calls, so that a refusal by one operator does not skip the ones after it.
template <class F>
void Guarded(F &&f)
{
    try {
        f();
    } catch (const Exception &) {
        // refused input is the expected outcome; the fuzzer looks for crashes
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in{data, size};
    const Variant a = MakeValue(in);
    Variant b = MakeValue(in);
    // ref points at b itself, so b has to stay alive and in place while ref is used.
    const Variant ref = Variant::MakeRef(&b);
    // Counts through TVarOp by value, which relies on Add being first and Xor last.
    for (int op = 0; op <= int(TVarOp::Xor); ++op) {
        Guarded([&] { VarBinaryOp(TVarOp(op), a, b); });
        Guarded([&] { VarBinaryOp(TVarOp(op), ref, a); });
    }
    Guarded([&] { VarNot(a); });
    Guarded([&] { VarNeg(a); });
    Guarded([&] { VarCompareValue(a, ref); });
    // Appends to a copy, because a is still needed unchanged for the conversions below.
    Guarded([&] { Variant d = a; VarAddInPlace(d, b); });
    for (TVarType t : {varSmallint, varInteger, varSingle, varDouble, varCurrency, varDate, varOleStr, varBoolean,
                       varByte, varLongWord, varInt64, varUInt64, varDispatch, varError})
        Guarded([&] { VarAsType(a, t); });
    Guarded([&] { (void)VarToStr(a); });

    const QString text = in.Text();
    TDateTime dt = 0;
    TryStrToDateTime(text, dt);
    TryStrToDate(text, dt);
    TryStrToTime(text, dt);
    (void)FormatDateTime(text, in.Raw<double>());
    Guarded([&] { (void)IncMonth(in.Raw<double>(), in.Raw<int32_t>()); });
    return 0;
}
