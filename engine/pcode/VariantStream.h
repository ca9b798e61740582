#pragma once
// One constant value in the filer encoding: the constant table of the compiler
// state and of the p-code image.
#include "platform/variant/Variant.h"
#include "platform/vcl/ValueStream.h"

namespace vel {

void WriteVariantValue(TValueWriter &writer, const Variant &value);
// Raises EReadError when the next value is of no type a constant can have.
Variant ReadVariantValue(TValueReader &reader);

} // namespace vel
