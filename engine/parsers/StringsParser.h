#pragma once
// Scans a list of lines one line at a time (the base of the language parsers).
#include "engine/parsers/CustomDCParser.h"
#include "platform/rtl/StringList.h"

namespace vel {

class TStringsParser : public TCustomDCParser {
    VEL_CLASS(TStringsParser, TCustomDCParser)
public:
    explicit TStringsParser(TComponent *owner = nullptr) : TCustomDCParser(owner) {}

    // The lines to scan; not owned. Setting another list restarts at line 0.
    const TStrings *Strings() const { return FStrings; }
    void SetStrings(const TStrings *list);
    // Report the end of every line outside multi-line comments and strings as tokEOL.
    bool EOLIsSignificant = false;

    void ResetParser();
    void ValidateStrings() const;
    qint32 NextToken() override;
    void SetLinePos(qint32 n) override;

protected:
    void UpdateLinePtr() override;
    void TokenDataToState(const TTokenData &record) override;

private:
    QString LineText(qint32 n) const;

    const TStrings *FStrings = nullptr;
    QString FLineCopy;
};

} // namespace vel
