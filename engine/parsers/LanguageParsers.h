#pragma once
// Ready-made line-list tokenizers, one per source language the script tools
// handle. Each fixes its words, case rule and handlers in its constructor.
#include "engine/parsers/CharSet.h"
#include "engine/parsers/StringsParser.h"
#include <functional>
#include <vector>

namespace vel {

class TDelphiParser : public TStringsParser {
    Q_OBJECT
public:
    explicit TDelphiParser(QObject *owner = nullptr);
};

class TDFMParser : public TStringsParser {
    Q_OBJECT
public:
    explicit TDFMParser(QObject *owner = nullptr);
};

class TVBScriptParser : public TStringsParser {
    Q_OBJECT
public:
    explicit TVBScriptParser(QObject *owner = nullptr);
};

class TJavaScriptParser : public TStringsParser {
    Q_OBJECT
public:
    explicit TJavaScriptParser(QObject *owner = nullptr);
};

class TCParser : public TStringsParser {
    Q_OBJECT
public:
    explicit TCParser(QObject *owner = nullptr);
};

class TCPPParser : public TCParser {
    Q_OBJECT
public:
    explicit TCPPParser(QObject *owner = nullptr);
};

class TPythonParser : public TStringsParser {
    Q_OBJECT
public:
    explicit TPythonParser(QObject *owner = nullptr);
    void InitPythonSyntax();
    qint32 ParsePythonStrConst();
    qint32 ParsePythonCStrConst();
    qint32 ParsePythonStrConstEnd();
    qint32 ParsePythonCStrConstEnd();
    qint32 ParseUniPythonStrConstEnd(char16_t quote);
};

class TPerlParser : public TStringsParser {
    Q_OBJECT
public:
    explicit TPerlParser(QObject *owner = nullptr);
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
    Q_OBJECT
public:
    explicit TSqlParser(QObject *owner = nullptr);
    void InitSqlSyntax();
    qint32 ParseOracleComment();
};

class THTMLParser : public TStringsParser {
    Q_OBJECT
public:
    explicit THTMLParser(QObject *owner = nullptr);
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
    std::function<TStringsParser *(QObject *owner)> Create;
};
const std::vector<TParserClass> &ParserClasses();

} // namespace vel
