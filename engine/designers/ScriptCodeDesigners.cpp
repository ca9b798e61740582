// Code designers of VBScript, typed-parameter Basic, JavaScript, Perl and Python, whose procedures
// stand unqualified in the text.
#include "engine/designers/ScriptCodeDesigners.h"
#include "engine/parsers/LanguageParsers.h"
#include "engine/registry/ScriptNameRegistry.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel {

VEL_PUBLISHED(TScriptCodeDesigner) {}
VEL_PUBLISHED(TVbsCodeDesigner) {}
VEL_PUBLISHED(TBasicCodeDesigner) {}
VEL_PUBLISHED(TJsCodeDesigner) {}
VEL_PUBLISHED(TPerlCodeDesigner) {}
VEL_PUBLISHED(TPythonCodeDesigner) {}

namespace {

// Names in declaration order, without types or var marks, which the untyped script headers have no
// place for.
QStringList ParamNames(const TEventTypeDesc &TypeData)
{
    QStringList names;
    for (const TDesignParam &p : TypeData.Params)
        names << p.Name;
    return names;
}

} // namespace

// ---------------------------------------------------------------- TScriptCodeDesigner

QString TScriptCodeDesigner::GetFuncName(const TEventTypeDesc *) { AbstractError(); }

// Joins the keyword from GetFuncName, which brings its own trailing space, the name and the
// parameter names: Sub Edit1KeyPress(Sender, Key). A null TypeData counts as no parameters; then
// the header is "Sub Init", or "function Init()" where AlwaysUseBrackets says so.
QString TScriptCodeDesigner::CreateEventName(const QString &Name, const TEventTypeDesc *TypeData)
{
    const QStringList names = TypeData ? ParamNames(*TypeData) : QStringList();
    const QString head = GetFuncName(TypeData) + Name;
    if (!names.isEmpty())
        return head + QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    return AlwaysUseBrackets() ? head + QStringLiteral("()") : head;
}

// Compares the number of parameters only, since untyped headers give nothing else to check. The
// parser is moved past the name and through the list, so the caller cannot count on its old
// position.
bool TScriptCodeDesigner::IsEqualDeclaration(const TEventTypeDesc &TypeData)
{
    TStringsParser *p = GetSyntaxParser();
    ScanMethodName();
    p->NextValidToken();
    // A header without brackets declares no parameters.
    if (!p->IsTokenChar(QLatin1Char('(')))
        return TypeData.ParamCount() == 0;
    int count = 0;
    // Each token that is not a comma counts as one parameter: (Sender, Key) gives 2.
    while (p->NextValidToken() != tokEOF && !p->IsTokenChar(QLatin1Char(')')))
        if (!p->IsTokenChar(QLatin1Char(',')))
            ++count;
    // Text that ends before the closing bracket is an unfinished header and matches no event.
    return p->Token() != tokEOF && count == TypeData.ParamCount();
}

// ---------------------------------------------------------------- TVbsCodeDesigner

TClass TVbsCodeDesigner::GetSyntaxParserClass() { return TVBScriptParser::StaticClass(); }

bool TVbsCodeDesigner::IsMethodStart()
{
    TStringsParser *p = GetSyntaxParser();
    if (!TokenTextIs(QStringLiteral("function")) && !TokenTextIs(QStringLiteral("sub")))
        return false;
    // The keyword must be the first thing on its line. In "End Sub" or "Exit Function" the text to
    // its left is not blank, so these do not start a method.
    return Line(p->LinePos).left(p->GetTokenCharPos()).trimmed().isEmpty();
}

// Without TypeData the method is taken for a procedure. The trailing space is needed because
// callers append the name directly.
QString TVbsCodeDesigner::GetFuncName(const TEventTypeDesc *TypeData)
{
    return TypeData && TypeData->IsFunction() ? QStringLiteral("Function ") : QStringLiteral("Sub ");
}

// END alone decides nothing: only a following SUB or FUNCTION closes the method, while End If or
// End Select gives None and the body goes on. The next word is peeked at, not consumed.
TBlockEnd TVbsCodeDesigner::IsBlockEnd()
{
    if (!TokenTextIs(QStringLiteral("END")))
        return TBlockEnd::None;
    const QString next = GetSyntaxParser()->PeekValidTokenStr();
    return next.compare(QStringLiteral("SUB"), Qt::CaseInsensitive) == 0 ||
                   next.compare(QStringLiteral("FUNCTION"), Qt::CaseInsensitive) == 0
               ? TBlockEnd::Method
               : TBlockEnd::None;
}

// The closing line has to fit the keyword GetFuncName chose for the same TypeData. The blank line
// in the middle is the one GetMethodStart points to, one below the header. The typed Basic
// designer shares this template and gets its own header through the virtual CreateEventName.
void TVbsCodeDesigner::GetMethodTemplate(const QString &Name, const TEventTypeDesc *TypeData, TStrings &List)
{
    List.Add(CreateEventName(Name, TypeData));
    List.Add(QString());
    List.Add(TypeData && TypeData->IsFunction() ? QStringLiteral("End Function") : QStringLiteral("End Sub"));
    inherited::GetMethodTemplate(Name, TypeData, List);
}

QString TVbsCodeDesigner::TypeToString(int TypeCode)
{
    // The position in the table is the type code, so entries must keep their places: 8 is String,
    // 11 is Boolean.
    static const char *const names[] = {
        "",        "",        "Integer", "Long",    "Single",  "Double",  "Currency", "Date",
        "String",  "Pointer", "Integer", "Boolean", "Variant", "Pointer", "Decimal",  "",
        "Byte",    "Byte",    "Integer", "Long",    "Variant", "Variant", "Integer",  "Integer",
        "Variant", "Longint", "Variant", "Variant", "Variant", "Variant", "String",   "String"};
    return TypeCodeName(names, TypeCode);
}

// ---------------------------------------------------------------- TBasicCodeDesigner

QString TBasicCodeDesigner::ConvertType(const QString &TypeName)
{
    // Matched without regard to case. Names shared by both languages can differ in size: a
    // Pascal-like Integer has 32 bits and becomes Long, while the 16-bit Smallint becomes Integer.
    static const char *const table[][2] = {
        {"TObject", "Object"},   {"Shortint", "Byte"},     {"Smallint", "Integer"}, {"Longint", "Longint"},
        {"Byte", "Byte"},        {"Word", "Integer"},      {"Cardinal", "Long"},    {"Integer", "Long"},
        {"Boolean", "Boolean"},  {"String", "String"},     {"Char", "Integer"},     {"AnsiChar", "String"},
        {"WideChar", "String"},  {"PChar", "String"},      {"Single", "Single"},    {"Double", "Double"},
        {"TDate", "Date"},       {"TDateTime", "Date"},    {"TTime", "Time"},       {"Currency", "Currency"},
        {"TShiftState", "Integer"}};
    for (const auto &row : table)
        if (TypeName.compare(QLatin1String(row[0]), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(row[1]);
    // Reached only by names outside the table. A known class is passed as Object; everything else
    // falls back to Variant.
    if (GetClass(TypeName) || IsClassRegistered(TypeName))
        return QStringLiteral("Object");
    return QStringLiteral("Variant");
}

// Always writes the brackets, even with no parameters. A var parameter gets no ByVal and so goes
// by reference, the Basic default: Sender: TObject; var Key: Word gives (ByVal Sender As Object,
// Key As Integer).
QString TBasicCodeDesigner::CreateEventName(const QString &Name, const TEventTypeDesc *TypeData)
{
    QStringList params;
    if (TypeData)
        for (const TDesignParam &p : TypeData->Params)
            params << (p.IsVar() ? QString() : QStringLiteral("ByVal ")) + p.Name + QStringLiteral(" As ") +
                          ConvertType(p.TypeName);
    QString header = GetFuncName(TypeData) + Name + QLatin1Char('(') + params.join(QStringLiteral(", ")) +
                     QLatin1Char(')');
    if (TypeData && TypeData->IsFunction())
        header += QStringLiteral(" As ") + TypeData->ResultType;
    return header;
}

// Leaves out the parameter names, so a handler whose parameters were renamed still matches. The
// spacing and commas must stay the same as what IsEqualDeclaration builds from the text.
QString TBasicCodeDesigner::ComparisonForm(const TEventTypeDesc &TypeData)
{
    QStringList parts;
    for (const TDesignParam &p : TypeData.Params)
        parts << (p.IsVar() ? QString() : QStringLiteral("ByVal ")) + ConvertType(p.TypeName);
    return parts.join(QLatin1Char(','));
}

// Reduces the header in the text to the form of ComparisonForm and compares the two strings.
// (ByVal Sender As Object, Key As Integer) becomes "ByVal Object,Integer".
bool TBasicCodeDesigner::IsEqualDeclaration(const TEventTypeDesc &TypeData)
{
    TStringsParser *p = GetSyntaxParser();
    ScanMethodName();
    p->NextValidToken();
    if (!p->IsTokenChar(QLatin1Char('(')))
        return TypeData.ParamCount() == 0;
    // Each parameter: [ByVal] Name As Type.
    QStringList parts;
    QString part;
    // Set by As, so that just the one token after it is taken as the type. A parameter name fits
    // no branch below and is dropped.
    bool typeNext = false;
    while (p->NextValidToken() != tokEOF && !p->IsTokenChar(QLatin1Char(')'))) {
        if (p->IsTokenChar(QLatin1Char(','))) {
            parts << part;
            part.clear();
            typeNext = false;
        } else if (part.isEmpty() && TokenTextIs(QStringLiteral("ByVal"))) {
            part = QStringLiteral("ByVal ");
        } else if (TokenTextIs(QStringLiteral("As"))) {
            typeNext = true;
        } else if (typeNext) {
            part += p->TokenString();
            typeNext = false;
        }
    }
    if (p->Token() == tokEOF)
        return false;
    // The last parameter has no comma after it and is added here. For empty brackets both are
    // empty, nothing is added, and the result equals the empty form of an event without
    // parameters.
    if (!part.isEmpty() || !parts.isEmpty())
        parts << part;
    return parts.join(QLatin1Char(',')).compare(ComparisonForm(TypeData), Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------- TJsCodeDesigner

TClass TJsCodeDesigner::GetSyntaxParserClass() { return TJavaScriptParser::StaticClass(); }

// Case matters here, as JavaScript keywords are lower case only.
bool TJsCodeDesigner::IsMethodStart() { return TokenTextIs(QStringLiteral("function"), Qt::CaseSensitive); }

bool TJsCodeDesigner::IsBlockBegin(bool) { return GetSyntaxParser()->IsTokenChar(QLatin1Char('{')); }

// A closing brace may end an inner block as well as the function, so it is reported as Block and
// not as Method.
TBlockEnd TJsCodeDesigner::IsBlockEnd() { return GetSyntaxParser()->IsTokenChar(QLatin1Char('}')) ? TBlockEnd::Block : TBlockEnd::None; }

// The blank line stands two below the header, where GetMethodStart expects the body. Perl uses
// this template too, with its own header from CreateEventName.
void TJsCodeDesigner::GetMethodTemplate(const QString &Name, const TEventTypeDesc *TypeData, TStrings &List)
{
    List.Add(CreateEventName(Name, TypeData));
    List.Add(QStringLiteral("{"));
    List.Add(QString());
    List.Add(QStringLiteral("}"));
    TStringsCodeDesigner::GetMethodTemplate(Name, TypeData, List);
}

// ---------------------------------------------------------------- TPerlCodeDesigner

TClass TPerlCodeDesigner::GetSyntaxParserClass() { return TPerlParser::StaticClass(); }

bool TPerlCodeDesigner::IsMethodStart() { return TokenTextIs(QStringLiteral("sub"), Qt::CaseSensitive); }

// Names no formal parameters; they follow as a comment for the reader: sub Edit1KeyPress # Sender,
// Key. The opening brace must therefore go on the next line, as the inherited template puts it, or
// it would become part of the comment.
QString TPerlCodeDesigner::CreateEventName(const QString &Name, const TEventTypeDesc *TypeData)
{
    const QStringList names = TypeData ? ParamNames(*TypeData) : QStringList();
    if (names.isEmpty())
        return QStringLiteral("sub ") + Name + QLatin1Char(' ');
    return QStringLiteral("sub ") + Name + QStringLiteral(" # ") + names.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------- TPythonCodeDesigner

TClass TPythonCodeDesigner::GetSyntaxParserClass() { return TPythonParser::StaticClass(); }

bool TPythonCodeDesigner::IsMethodStart() { return TokenTextIs(QStringLiteral("def")); }

// Python closes a function by indentation, with no token to look for, so the #def comment from the
// template marks the end. The whole token must match apart from case and outer spaces; a longer
// comment such as "#def end" does not count.
TBlockEnd TPythonCodeDesigner::IsBlockEnd()
{
    return GetSyntaxParser()->TokenString().trimmed().compare(QStringLiteral("#def"), Qt::CaseInsensitive) == 0
               ? TBlockEnd::Method
               : TBlockEnd::None;
}

// The colon is added here because CreateEventName returns the header without it. The #def line
// must stay in step with IsBlockEnd, which looks for exactly this text.
void TPythonCodeDesigner::GetMethodTemplate(const QString &Name, const TEventTypeDesc *TypeData, TStrings &List)
{
    List.Add(CreateEventName(Name, TypeData) + QLatin1Char(':'));
    List.Add(QString());
    List.Add(QStringLiteral("#def"));
    TStringsCodeDesigner::GetMethodTemplate(Name, TypeData, List);
}

} // namespace vel
