#pragma once
// Variants in value streams. Two encodings share the value codec:
// - the constant encoding of compiled scripts (compiler state, p-code image):
//   doubles as type 200, 16/32-bit integers, other types as strings;
// - the component-stream encoding of variant properties (as the class
//   library's TWriter.WriteVariant): every scalar type in its own value type.
#include "platform/variant/Variant.h"
#include "platform/vcl/FilerValues.h"

namespace vel {

// Constants of compiled scripts.
void WriteVariantValue(TValueWriter &writer, const Variant &value);
// Raises EReadError for a value type the encoding does not use.
Variant ReadVariantValue(TValueReader &reader);

// Variant properties of component streams.
void WriteVariantProperty(TValueWriter &writer, const Variant &value);
Variant ReadVariantProperty(TValueReader &reader);

} // namespace vel
