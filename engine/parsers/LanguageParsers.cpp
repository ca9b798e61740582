// The ready-made tokenizers of each source language (Pascal, form text, VBScript, JavaScript, C,
// C++, Perl, Python, SQL, HTML).
#include "engine/parsers/LanguageParsers.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel {

// Sets up one tokenizer per source language. A constructor fixes the case rule and runs an Init
// method, which gives the reserved words and registers handlers by parser state and first
// character. A handler moves FSourcePtr past its token and returns the token code. Text that runs
// over a line end, such as a triple-quoted string or a comment, leaves its own state in
// FParserState, and the handler registered for that state carries on with the next line.
VEL_PUBLISHED(TDelphiParser) {}
VEL_PUBLISHED(TDFMParser) {}
VEL_PUBLISHED(TVBScriptParser) {}
VEL_PUBLISHED(TJavaScriptParser) {}
VEL_PUBLISHED(TCParser) {}
VEL_PUBLISHED(TCPPParser) {}
VEL_PUBLISHED(TPythonParser) {}
VEL_PUBLISHED(TPerlParser) {}
VEL_PUBLISHED(TSqlParser) {}
VEL_PUBLISHED(THTMLParser) {}

namespace {

// Clears first, so characters added for an earlier here-document terminator do not carry over to
// the next one.
void SetIdentChars(TCharSet &set)
{
    set.Clear();
    set.IncludeRange('0', '9');
    set.IncludeRange('A', 'Z');
    set.IncludeRange('a', 'z');
    set.Include(QChar(u'_'));
}

} // namespace

void AppendCharSet(TCharSet &set, const QString &text) { set.Include(text); }

TDelphiParser::TDelphiParser(TComponent *owner) : TStringsParser(owner) { InitDelphiSyntax(); }

TDFMParser::TDFMParser(TComponent *owner) : TStringsParser(owner) { InitDFMSyntax(); }

TVBScriptParser::TVBScriptParser(TComponent *owner) : TStringsParser(owner) { InitVBSyntax(); }

TJavaScriptParser::TJavaScriptParser(TComponent *owner) : TStringsParser(owner)
{
    SetCaseSensitive(true);
    InitJScrSyntax();
}

TCParser::TCParser(TComponent *owner) : TStringsParser(owner)
{
    SetCaseSensitive(true);
    InitCSyntax();
}

// The TCParser constructor has already set case sensitivity and the C syntax, so the C++ setup is
// applied on top of it.
TCPPParser::TCPPParser(TComponent *owner) : TCParser(owner) { InitCppSyntax(); }

// ---- Python ----

TPythonParser::TPythonParser(TComponent *owner) : TStringsParser(owner) { InitPythonSyntax(); }

void TPythonParser::InitPythonSyntax()
{
    SetWords({"and", "assert", "break", "class", "continue", "def", "del", "elif", "else", "except", "exec",
              "finally", "for", "from", "global", "if", "import", "in", "is", "lambda", "not", "or", "pass",
              "print", "raise", "return", "try", "while"});
    InitCommon();
    const TByteSet visible = TByteSet::Visible();
    RegisterProc({psNormal}, TByteSet::Digits(), &TPythonParser::ParseNumConst);
    RegisterProc({psNormal}, TByteSet::IdentStart(), &TPythonParser::ParseIdentifier);
    RegisterProc({psNormal}, TByteSet::Of("\""), &TPythonParser::ParsePythonCStrConst);
    RegisterProc({psNormal}, TByteSet::Of("'"), &TPythonParser::ParsePythonStrConst);
    RegisterProc({psNormal}, TByteSet::Of("#"), &TPythonParser::RestIsComment);
    // In the two string states any visible character goes to the matching End handler, so words,
    // digits and '#' inside a long string are not taken for tokens of their own. psString stands
    // for the single-quote form and psCString for the double-quote form.
    RegisterProc({psString}, visible, &TPythonParser::ParsePythonStrConstEnd);
    RegisterProc({psCString}, visible, &TPythonParser::ParsePythonCStrConstEnd);
    InitEolState(psString);
    InitEolState(psCString);
}

qint32 TPythonParser::ParsePythonStrConst()
{
    // Three quotes open a long string, which may close on the same line, so the End handler runs
    // at once. An empty pair of quotes fails the second test and goes to the ordinary string scan.
    if (At(1) == '\'' && At(2) == '\'') {
        FSourcePtr += 3;
        return ParsePythonStrConstEnd();
    }
    return ParseStrConst();
}

qint32 TPythonParser::ParsePythonCStrConst()
{
    if (At(1) == '"' && At(2) == '"') {
        FSourcePtr += 3;
        return ParsePythonCStrConstEnd();
    }
    return ParseCStrConst();
}

qint32 TPythonParser::ParsePythonStrConstEnd() { return ParseUniPythonStrConstEnd('\''); }
qint32 TPythonParser::ParsePythonCStrConstEnd() { return ParseUniPythonStrConstEnd('"'); }

// Looks for three quotes in a row. Each quote found is passed, then the next two are tested: in
// a'b''' the first quote is followed by b and the search goes on, while the second starts the
// closing three. Without a close, the rest of the line is returned as a string token and the state
// is kept for the next line.
qint32 TPythonParser::ParseUniPythonStrConstEnd(char16_t quote)
{
    while (SkipToCharOrEol(QChar(quote))) {
        Pass();
        if (Cur() == quote && FSourcePtr[1] == quote) {
            FSourcePtr += 2;
            FParserState = psNormal;
            return tokString;
        }
    }
    // The state remembers which quote opened the string, so that the next line looks for the same
    // one.
    FParserState = quote == '\'' ? psString : psCString;
    return tokString;
}

// ---- Perl ----

TPerlParser::TPerlParser(TComponent *owner) : TStringsParser(owner)
{
    SetCaseSensitive(true);
    SetIdentChars(FTermChars);
    InitPerlSyntax();
}

void TPerlParser::InitPerlSyntax()
{
    SetWords({"and", "cmp", "continue", "do", "else", "elsif", "eq", "for", "foreach", "ge", "goto", "gt", "if",
              "last", "le", "local", "lt", "my", "ne", "next", "not", "or", "package", "require", "return",
              "strict", "sub", "switch", "unless", "until", "use", "while", "xor"});
    // The here-document has its own state, psPerlLongString: '<' may open one in normal text, and
    // its later lines all go to ParseMultiLineStringEnd.
    InitCommon();
    RegisterProc({psNormal}, TByteSet::Of("'"), &TPerlParser::ParsePerlConst1);
    RegisterProc({psNormal}, TByteSet::Of("\""), &TPerlParser::ParsePerlConst);
    RegisterProc({psNormal}, TByteSet::Of("#"), &TPerlParser::ParsePerlComment);
    RegisterProc({psNormal}, TByteSet::IdentStart(), &TPerlParser::ParsePerlIdentifier);
    RegisterProc({psNormal}, TByteSet::Digits(), &TPerlParser::ParseNumConst);
    RegisterProc({psNormal}, TByteSet::Of("<"), &TPerlParser::ParseMultiLineString);
    RegisterProc({psPerlLongString}, TByteSet::Visible(), &TPerlParser::ParseMultiLineStringEnd);
    InitEolState(psPerlLongString);
}

qint32 TPerlParser::ParsePerlConst() { return ParsePerlStrConst('"'); }
qint32 TPerlParser::ParsePerlConst1() { return ParsePerlStrConst('\''); }

qint32 TPerlParser::ParsePerlStrConst(char16_t quote)
{
    // A variable such as $' is two characters, not a string. The look-back
    // stops at the line start.
    const char16_t before = Prev();
    if (before == '$' || before == '%' || before == '&' || before == '@') {
        Pass();
        return tokWhiteChar;
    }
    // A quote right after a backslash does not close the string: in "a\"b" the loop stops at the
    // middle quote, passes it and goes on to the last. The first Pass steps over the opening
    // quote, so the look-back at [-1] stays inside the token. A string left open ends with its
    // line, and the parser state is unchanged.
    do {
        Pass();
        if (!SkipToCharOrEol(QChar(quote)))
            return tokString;
    } while (FSourcePtr[-1] == '\\');
    Pass();
    return tokString;
}

qint32 TPerlParser::ParsePerlComment()
{
    // After '$' the sign belongs to a variable: $#items goes on through the name, while a '#'
    // elsewhere makes the rest of the line a comment.
    if (Prev() == '$') {
        Pass();  // '#' of $#name; the identifier token starts at it
        if (IsValidChar(Cur()))
            Pass();
        while (IsOtherIdentChar(Cur()))
            Pass();
        return FindResWord(RawToken()) ? tokResWord : tokSymbol;
    }
    return RestIsComment();
}

qint32 TPerlParser::ParsePerlIdentifier()
{
    // Perl's old package separator is an apostrophe, so main'name is read as one identifier and
    // its quote does not start a string.
    return ParseIdentifierEx([](char16_t c) { return IsOtherIdentChar(c) || c == '\''; });
}

// Reads the terminator after "<<", quoted or bare, then scans the rest of the line as the start of
// the here-document. FTermChars and FTerminator set here are what ParseMultiLineStringEnd relies
// on for the lines that follow.
qint32 TPerlParser::ParseMultiLineString()
{
    Pass();
    if (Cur() != '<')
        return tokWhiteChar;
    const char16_t *afterFirst = FSourcePtr;
    Pass();
    SetIdentChars(FTermChars);
    const char16_t *start;
    if (Cur() == '"' || Cur() == '\'') {
        const char16_t quote = Cur();
        Pass();
        start = FSourcePtr;
        const bool closed = SkipToCharOrEol(QChar(quote));
        FTerminator = QString(reinterpret_cast<const QChar *>(start), FSourcePtr - start);
        // A quoted terminator may hold characters outside identifiers. For "END TEXT" the space
        // joins the set, so the end search can read both words as one run.
        AppendCharSet(FTermChars, FTerminator);
        if (closed)
            Pass();
    } else {
        start = FSourcePtr;
        while (FTermChars.Contains(QChar(Cur())))
            Pass();
        FTerminator = QString(reinterpret_cast<const QChar *>(start), FSourcePtr - start);
    }
    // No terminator, as in "a << $b": the scan goes back to just after the first '<', which is
    // returned alone, and the second '<' becomes the next token.
    if (FTerminator.isEmpty()) {
        FSourcePtr = afterFirst;
        return tokWhiteChar;
    }
    return ParseMultiLineStringEnd();
}

// Cuts the line into runs of terminator characters and compares each whole run, so with the
// terminator END a run ENDING does not match. A match clears FTerminator and returns to the normal
// state; otherwise the line is string text and the long state stays.
qint32 TPerlParser::ParseMultiLineStringEnd()
{
    for (;;) {
        while (IsValidChar(Cur()) && !FTermChars.Contains(QChar(Cur())))
            Pass();
        if (!IsValidChar(Cur()))
            break;
        const char16_t *start = FSourcePtr;
        // The test of Cur() stops the run at the end of the text, whatever the set contains.
        while (Cur() && FTermChars.Contains(QChar(Cur())))
            Pass();
        if (QStringView(start, FSourcePtr - start) == FTerminator) {
            FTerminator.clear();
            FParserState = psNormal;
            return tokString;
        }
    }
    FParserState = psPerlLongString;
    return tokString;
}

// ---- SQL ----

TSqlParser::TSqlParser(TComponent *owner) : TStringsParser(owner) { InitSqlSyntax(); }

void TSqlParser::InitSqlSyntax()
{
    SetWords({"ACTIVE", "ALL", "AFTER", "ALTER", "AND", "ANY", "AS", "ASC", "ASCENDING", "AT", "AUTO", "AUTOINC",
              "BASE_NAME", "BEFORE", "BEGIN", "BETWEEN", "BLOB", "BOOLEAN", "BOTH", "BY", "BYTES", "CACHE",
              "CAST", "CHARACTER", "CHECK", "COLUMN", "COMMIT", "COMMITTED", "COMPUTED", "CONDITIONAL",
              "CONNECT", "CONSTRAINT", "CONTAINING", "COUNT", "CREATE", "CURRENT", "CURSOR", "DATABASE", "DATE",
              "DEBUG", "DECIMAL", "DECLARE", "DEFAULT", "DELETE", "DESC", "DESCENDING", "DISTINCT", "DOMAIN",
              "DO", "DROP", "ELSE", "END", "ENTRY_POINT", "ESCAPE", "EXCEPTION", "EXECUTE", "EXISTS", "EXIT",
              "EXTERNAL", "EXTRACT", "FILTER", "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION",
              "GENERATOR", "GO", "GRANT", "GROUP", "HAVING", "IF", "IN", "INACTIVE", "INDEX", "INNER", "INSERT",
              "INTEGER", "INTO", "IS", "ISOLATION", "JOIN", "KEY", "NULL", "LEADING", "LEFT", "LEVEL", "LIKE",
              "MERGE", "MONEY", "NAMES", "NO", "NOT", "NUMERIC", "OF", "ON", "ONLY", "OR", "ORDER", "OUTER",
              "PARAMETER", "PASSWORD", "PIVOT", "PLAN", "POSITION", "PROCEDURE", "PROTECTED", "PRIMARY",
              "PRIVILEGES", "READ", "REFERENCES", "RETAIN", "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT",
              "ROLLBACK", "SCHEMA", "SELECT", "SET", "SHARED", "SHADOW", "SMALLINT", "SNAPSHOT", "SOME",
              "SUSPEND", "TABLE", "THEN", "TIME", "TIMESTAMP", "TO", "TRAILING", "TRANSFORM", "TRANSACTION",
              "TRIGGER", "UNCOMMITTED", "UNION", "UNIQUE", "UPDATE", "USER", "USING", "VALUES", "VARCHAR",
              "VARIABLE", "VIEW", "WAIT", "WHEN", "WHERE", "WHILE", "WITH", "WORK"});
    InitCommon();
    RegisterProc({psNormal}, TByteSet::Of("\""), &TSqlParser::ParseVBStrConst);
    RegisterProc({psNormal}, TByteSet::Of("'"), &TSqlParser::ParseStrConst);
    RegisterProc({psNormal}, TByteSet::IdentStart(), &TSqlParser::ParseIdentifier);
    RegisterProc({psNormal}, TByteSet::Digits(), &TSqlParser::ParseNumConst);
    // A block comment still open at the line end continues in psComment2, where any visible
    // character goes to ParseJScrCommentEnd.
    RegisterProc({psNormal}, TByteSet::Of("/"), &TSqlParser::ParseJscrComment);
    RegisterProc({psComment2}, TByteSet::Visible(), &TSqlParser::ParseJScrCommentEnd);
    RegisterProc({psNormal}, TByteSet::Of("-"), &TSqlParser::ParseOracleComment);
    InitEolState(psComment2);
}

qint32 TSqlParser::ParseOracleComment()
{
    Pass();
    // Two dashes start a comment to the line end; a single one, as in a-1, is returned by itself.
    if (Cur() == '-')
        return RestIsComment();
    return tokWhiteChar;
}

// ---- HTML ----

THTMLParser::THTMLParser(TComponent *owner) : TStringsParser(owner) { InitHTMLSyntax(); }

void THTMLParser::InitHTMLSyntax()
{
    SetResWords({});
    InitCommon();
    // Tags have their own state, psHtmlTag. The same word is an identifier in normal text and a
    // tokHtmlParam inside a tag, and '>' gets its tag-end handler only there; strings and numbers
    // are read alike in both.
    RegisterProc({psNormal, psHtmlTag}, TByteSet::Of("\""), &THTMLParser::ParseVBStrConst);
    RegisterProc({psNormal}, TByteSet::IdentStart(), &THTMLParser::ParseIdentifier);
    RegisterProc({psHtmlTag}, TByteSet::IdentStart(), &THTMLParser::ParseHtmlParam);
    RegisterProc({psNormal, psHtmlTag}, TByteSet::Digits(), &THTMLParser::ParseNumConst);
    RegisterProc({psNormal}, TByteSet::Of("<"), &THTMLParser::ParseHTMLTag);
    RegisterProc({psHtmlTag}, TByteSet::Of(">"), &THTMLParser::ParseHTMLTagEnd);
    RegisterProc({psComment2}, TByteSet::Visible(), &THTMLParser::ParseHTMLCommentEnd);
    InitEolState(psComment2);
    InitEolState(psHtmlTag);
}

qint32 THTMLParser::ParseHTMLTag()
{
    Pass();
    if (Cur() == '!' && At(1) == '-' && At(2) == '-')
        return ParseHTMLComment();
    // In character order '/' comes just before '0', so this range takes the slash and the digits:
    // for </h1> the token is </h1, and the '>' is left to ParseHTMLTagEnd.
    while ((Cur() >= '/' && Cur() <= '9') || IsFirstIdentChar(Cur()))
        Pass();
    FParserState = psHtmlTag;
    return tokHtmlTag;
}

qint32 THTMLParser::ParseHtmlParam()
{
    // Passed untested, because the handler is registered only for characters that can start an
    // identifier.
    Pass();
    while (IsOtherIdentChar(Cur()))
        Pass();
    return tokHtmlParam;
}

qint32 THTMLParser::ParseHTMLTagEnd()
{
    Pass();
    FParserState = psNormal;
    return tokHtmlTag;
}

qint32 THTMLParser::ParseHTMLComment()
{
    // Both dashes stay unread, so the end search sees them and a comment closed at once, <!-->, is
    // recognised.
    Pass();  // '!'
    return ParseHTMLCommentEnd();
}

// Examines one dash per call, so a comment comes back as several tokComment tokens. For <!-- a -->
// the first call stops after the first dash, since the two after it are not "->", and psComment2
// brings later calls back here until "-->" is found.
qint32 THTMLParser::ParseHTMLCommentEnd()
{
    if (SkipToCharOrEol(u'-')) {
        if (At(1) == '-' && At(2) == '>') {
            FSourcePtr += 3;
            FParserState = psNormal;
            return tokComment;
        }
        Pass();
    }
    FParserState = psComment2;
    return tokComment;
}

// ---- Classes by name ----

const std::vector<TParserClass> &ParserClasses()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. Register reads this table too: a parser class without a row here is neither created
    // by name through it nor registered there.
    static const std::vector<TParserClass> classes = {
        {"THTMLParser", [](TComponent *o) -> TStringsParser * { return new THTMLParser(o); }, THTMLParser::StaticClass()},
        {"TSqlParser", [](TComponent *o) -> TStringsParser * { return new TSqlParser(o); }, TSqlParser::StaticClass()},
        {"TPerlParser", [](TComponent *o) -> TStringsParser * { return new TPerlParser(o); }, TPerlParser::StaticClass()},
        {"TDelphiParser", [](TComponent *o) -> TStringsParser * { return new TDelphiParser(o); }, TDelphiParser::StaticClass()},
        {"TDFMParser", [](TComponent *o) -> TStringsParser * { return new TDFMParser(o); }, TDFMParser::StaticClass()},
        {"TVBScriptParser", [](TComponent *o) -> TStringsParser * { return new TVBScriptParser(o); }, TVBScriptParser::StaticClass()},
        {"TJavaScriptParser", [](TComponent *o) -> TStringsParser * { return new TJavaScriptParser(o); }, TJavaScriptParser::StaticClass()},
        {"TCParser", [](TComponent *o) -> TStringsParser * { return new TCParser(o); }, TCParser::StaticClass()},
        {"TCPPParser", [](TComponent *o) -> TStringsParser * { return new TCPPParser(o); }, TCPPParser::StaticClass()},
        {"TPythonParser", [](TComponent *o) -> TStringsParser * { return new TPythonParser(o); }, TPythonParser::StaticClass()},
    };
    return classes;
}

void LanguageParsers::Register()
{
    for (const TParserClass &c : ParserClasses())
        RegisterClass(c.Class);
}

} // namespace vel
