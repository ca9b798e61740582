#pragma once
// Ready-made line-list tokenizers, one per source language the script tools
// handle. Each fixes its words, case rule and handlers in its constructor.
#include "engine/parsers/CharSet.h"
#include "engine/parsers/StringsParser.h"
#include <functional>
#include <vector>

namespace vel {

class TDelphiParser : public TStringsParser {
    VEL_CLASS(TDelphiParser, TStringsParser)
public:
    explicit TDelphiParser(TComponent *owner = nullptr);
};

class TDFMParser : public TStringsParser {
    VEL_CLASS(TDFMParser, TStringsParser)
public:
    explicit TDFMParser(TComponent *owner = nullptr);
};

class TVBScriptParser : public TStringsParser {
    VEL_CLASS(TVBScriptParser, TStringsParser)
public:
    explicit TVBScriptParser(TComponent *owner = nullptr);
};

class TJavaScriptParser : public TStringsParser {
    VEL_CLASS(TJavaScriptParser, TStringsParser)
public:
    explicit TJavaScriptParser(TComponent *owner = nullptr);
};

class TCParser : public TStringsParser {
    VEL_CLASS(TCParser, TStringsParser)
public:
    explicit TCParser(TComponent *owner = nullptr);
};

class TCPPParser : public TCParser {
    VEL_CLASS(TCPPParser, TCParser)
public:
    explicit TCPPParser(TComponent *owner = nullptr);
};

class TPythonParser : public TStringsParser {
    VEL_CLASS(TPythonParser, TStringsParser)
public:
    explicit TPythonParser(TComponent *owner = nullptr);
    void InitPythonSyntax();
    qint32 ParsePythonStrConst();
    qint32 ParsePythonCStrConst();
    qint32 ParsePythonStrConstEnd();
    qint32 ParsePythonCStrConstEnd();
    qint32 ParseUniPythonStrConstEnd(char16_t quote);
};

class TPerlParser : public TStringsParser {
    VEL_CLASS(TPerlParser, TStringsParser)
public:
    explicit TPerlParser(TComponent *owner = nullptr);
    void InitPerlSyntax();
    qint32 ParsePerlConst();
    qint32 ParsePerlConst1();
    qint32 ParsePerlStrConst(char16_t quote);
    qint32 ParsePerlComment();
    qint32 ParsePerlIdentifier();
    qint32 ParseMultiLineString();
    qint32 ParseMultiLineStringEnd();
    // The terminator of the open here-document (empty when none is open).
    const QString &Terminator() const { return FTerminator; }

private:
    QString FTerminator;
    TCharSet FTermChars;
};

class TSqlParser : public TStringsParser {
    VEL_CLASS(TSqlParser, TStringsParser)
public:
    explicit TSqlParser(TComponent *owner = nullptr);
    void InitSqlSyntax();
    qint32 ParseOracleComment();
};

class THTMLParser : public TStringsParser {
    VEL_CLASS(THTMLParser, TStringsParser)
public:
    explicit THTMLParser(TComponent *owner = nullptr);
    void InitHTMLSyntax();
    qint32 ParseHTMLTag();
    qint32 ParseHTMLTagEnd();
    qint32 ParseHtmlParam();
    qint32 ParseHTMLComment();
    qint32 ParseHTMLCommentEnd();
};

// Adds every character of Text to Set.
void AppendCharSet(TCharSet &set, const QString &text);

// The parser classes by name, for designers and bindings that create a parser
// from its class name.
struct TParserClass {
    const char *Name;
    std::function<TStringsParser *(TComponent *owner)> Create;
    TClass Class;
};
const std::vector<TParserClass> &ParserClasses();

// The unit's registration (every unit has one, hence the namespace): puts the
// ten parser classes in the class registry, so designers and streams find
// them by name. Their palette page is "Скрипт".
namespace LanguageParsers {
void Register();
inline const QString SPalettePage = QStringLiteral("Скрипт");
} // namespace LanguageParsers

} // namespace vel
