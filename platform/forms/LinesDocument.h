#pragma once
// A text document that shows a string list a block per line, kept up to date one change
// at a time (a memo's or rich edit's lines), so that filling it line by line does not set
// the whole text again for each line.
#include "platform/rtl/StringList.h"

class QTextDocument;

namespace vel {

// Applies one change of Lines (already made) to Document. False when the change is not
// of one plain line, or the document does not hold the lines as they were before it:
// the caller then shows the whole text again.
bool ShowLineChange(QTextDocument *Document, const TStrings &Lines, const TStringsChange &Change);

} // namespace vel
