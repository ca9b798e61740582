/*
 * Stores a program as tables, each written as its count and then its elements, and checks such a
 * count on the way back in, so that a reader can size a table by it.
 */
#include "engine/pcode/ProgImage.h"
#include "platform/vcl/FilerValues.h"
#include "platform/vcl/VariantValue.h"
#include <QtEndian>

namespace vel {

void WriteValueList(TValueWriter &w, std::span<const Variant> values)
{
    w.WriteInteger(qint64(values.size()));
    for (const Variant &v : values)
        WriteVariantValue(w, v);
}

void WriteProgImage(TValueWriter &w, std::span<const Variant> consts, const QStringList &strings, const TProgList &code,
                    qint32 globals, qint32 init)
{
    WriteValueList(w, consts);
    w.WriteInteger(strings.size());
    for (const QString &s : strings)
        w.WriteString(s);
    w.WriteInteger(qint64(code.size()));
    for (const TProgItem &p : code) {
        // The order on the stream is not that of TProgItem, where Opcode comes first, so the
        // fields are picked one by one.
        const qint32 words[5] = {qToLittleEndian(p.Operand1), qToLittleEndian(p.Operand2), qToLittleEndian(p.Opcode),
                                 qToLittleEndian(p.Line), qToLittleEndian(p.Column)};
        w.Write(words, sizeof words);
    }
    w.WriteInteger(globals);
    w.WriteInteger(init);
}

qint32 ReadElementCount(TValueReader &r, qint64 bytesEach)
{
    const qint32 n = r.ReadInteger();
    // A negative BytesLeft skips the size check. The product is taken in 64 bits so that a large
    // count cannot wrap: with 20 bytes each and 100 left, 5 passes and 6 fails.
    if (n < 0 || (r.BytesLeft() >= 0 && qint64(n) * bytesEach > r.BytesLeft()))
        r.ReadError();
    return n;
}

} // namespace vel
