#pragma once
// Appends that stay amortised constant while other variables hold the same text.
//
// Qt 6 keeps the length in each QString and shares the buffer between copies, so a
// copy ("t := s") leaves two holders and QString's own append then copies the whole
// text. The buffer's header also records its used length: the longest length any
// holder has. A holder whose length equals the used length may write past it in place
// (no other holder sees those characters), claiming the new used length atomically, so
// holders on other threads cannot both claim the same room. Every other holder copies,
// as QString does. The used length lives in the header's option bits above Qt's own
// flag (31 bits): texts of 2^31 characters and more are appended by copying.
//
// A shorter holder of a buffer that was appended to in place no longer has a zero
// after its last character: code that hands a text to readers outside Qt that look for
// the terminating zero (native calls, character scanners) takes `TerminatedText`.
#include <QString>
#include <QStringView>

namespace vel {

// text += tail, in place where text is the longest holder of its buffer.
void AppendText(QString &text, QStringView tail);

// Whether appending n characters to text would need no new buffer.
bool AppendFitsInPlace(const QString &text, qsizetype n);

// The characters of text followed by a zero; text gets a buffer of its own when its
// buffer is shared or has other characters after its end.
const char16_t *TerminatedText(QString &text);

} // namespace vel
