#pragma once
// The text form of component streams ("object Name: TClass ... end"), as the
// class library prints and parses it: two-space indentation, strings quoted
// with #nnn for control and non-ASCII characters and split into 64-character
// pieces, lists in ( ), sets in [ ], collections in < >, binary in { }.
#include "platform/vcl/FilerValues.h"

namespace vel {

VEL_DECLARE_EXCEPTION(EParserError, Exception)

// Binary stream ("TPF0" ...) to text; lines end with CR LF. Raises EReadError
// for a damaged binary stream.
void ObjectBinaryToText(QIODevice &Input, QIODevice &Output);
QString ObjectBinaryToText(const QByteArray &Binary);

// Text to binary stream. Raises EParserError "<what> on line <n>".
void ObjectTextToBinary(QIODevice &Input, QIODevice &Output);
QByteArray ObjectTextToBinary(const QString &Text);

// An extended float as the text form prints it (18 decimals, 16 significant digits).
QString ExtendedToText(long double Value);

} // namespace vel
