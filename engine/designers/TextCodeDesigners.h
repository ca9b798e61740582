#pragma once
// Code designers of texts without procedures or used units: SQL and HTML.
// Only their templates and parsers are theirs; method and unit operations
// have no rule and raise.
#include "engine/designers/StringsCodeDesigner.h"

namespace vel {

class TSqlCodeDesigner : public TStringsCodeDesigner {
    VEL_CLASS(TSqlCodeDesigner, TStringsCodeDesigner)
public:
    using TStringsCodeDesigner::TStringsCodeDesigner;
    TClass GetSyntaxParserClass() override;
};

class THTMLCodeDesigner : public TStringsCodeDesigner {
    VEL_CLASS(THTMLCodeDesigner, TStringsCodeDesigner)
public:
    using TStringsCodeDesigner::TStringsCodeDesigner;
    TClass GetSyntaxParserClass() override;
    // With Flag, an empty page titled ModuleName.
    void FillWithTemplate(const QString &ModuleName, bool Flag) override;
};

} // namespace vel
