// The SQL and HTML code designers: templates and parsers only.
#include "engine/designers/TextCodeDesigners.h"
#include "engine/parsers/LanguageParsers.h"

namespace vel {

VEL_PUBLISHED(TSqlCodeDesigner) {}
VEL_PUBLISHED(THTMLCodeDesigner) {}

TClass TSqlCodeDesigner::GetSyntaxParserClass() { return TSqlParser::StaticClass(); }

TClass THTMLCodeDesigner::GetSyntaxParserClass() { return THTMLParser::StaticClass(); }

void THTMLCodeDesigner::FillWithTemplate(const QString &ModuleName, bool Flag)
{
    // With Flag false the text stays as it was; with it true SetText replaces every line.
    // GetStrings() is null until SetStrings assigns a list, so that must happen before a call with
    // Flag set.
    if (Flag)
        GetStrings()->SetText(
            QStringLiteral("<html>\r\n\r\n<head>\r\n<title>%1</title>\r\n</head>\r\n\r\n<body>\r\n</body>\r\n</html>")
                .arg(ModuleName));
}

} // namespace vel
