#pragma once
// One saved scanner state on the tokenizer's state stack.
#include <QtGlobal>

namespace vel {

class TCustomDCParser;

class TTokenData {
public:
    virtual ~TTokenData() = default;

    qint32 Token = -1;
    qint32 ParserState = 0;
    qint32 LinePos = 0;
    qint32 CharPos = 0;
    qint32 TokenCharPos = 0;
    const char16_t *LinePtr = nullptr;
    qint32 ResWordID = 0;
    qint32 ConditionalDepth = -1;
    quint32 SkipMask = 0;
    // Pushed by SoftPushState (the start of an included text).
    bool Soft = false;
    // A soft record whose included text was left inside a look-ahead; the
    // look-ahead's pop clears it again.
    bool Left = false;

    // Called when the record is popped, before its state is restored.
    virtual void ProcessSinglePop(TCustomDCParser &parser) {}
};

} // namespace vel
