#pragma once
// Whole text files: UTF-8 unless a code page is named; writes replace the file atomically.
#include "platform/rtl/CodePage.h"
#include <QString>
#include <optional>

namespace vel {

// Reads the file; a UTF-8 byte order mark is skipped, a UTF-16 one reads the file as UTF-16.
// Raises EFOpenError when the file cannot be read and EReadError when its bytes are not
// valid in that encoding.
QString ReadTextFile(const QString &fileName, std::optional<CodePage> codePage = std::nullopt);
// Writes through a temporary file renamed over the target, so readers never see half a file.
// Raises EFCreateError when it cannot be written and ECodePageError for a character the
// named code page lacks (the file is then left as it was).
void WriteTextFile(const QString &fileName, const QString &text, std::optional<CodePage> codePage = std::nullopt);
// The same for bytes, with the permissions of a new file given explicitly when wanted.
void WriteFileAtomic(const QString &fileName, const QByteArray &bytes, bool ownerOnly = false);

} // namespace vel
