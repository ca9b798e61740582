#pragma once
// The p-code image's layout: the constants, the strings, the instructions (five little-endian
// words each: operands, opcode, line, column), the global count and the init entry. The
// compiler and the tests' assembler write it here; TBinProg reads it.
#include "engine/pcode/ProgItem.h"
#include "platform/variant/Variant.h"
#include <QStringList>
#include <span>

namespace vel {

class TValueReader;
class TValueWriter;

// The count, then each value.
void WriteValueList(TValueWriter &w, std::span<const Variant> values);

void WriteProgImage(TValueWriter &w, std::span<const Variant> consts, const QStringList &strings, const TProgList &code,
                    qint32 globals, qint32 init);

// A count of elements of at least bytesEach bytes: a negative one, or one the rest of the
// stream cannot hold, is a read error (a crafted stream cannot make us allocate).
qint32 ReadElementCount(TValueReader &r, qint64 bytesEach = 1);

} // namespace vel
