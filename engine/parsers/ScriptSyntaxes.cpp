// Syntax set-ups of the tokenizer for form text, VBScript, JavaScript, C and C++.
#include "engine/parsers/CustomDCParser.h"

namespace vel {

// Configures the table-driven tokenizer for several languages by giving it reserved words and
// binding handlers to pairs of scanner state and character set. The form text, VBScript, JScript
// and C set-ups share one order: words first, then InitCommon, then the handlers of the language.
// InitJSSyntax is the part that JScript and C have in common, and it relies on its caller for the
// words and InitCommon.
void TCustomDCParser::InitDFMSyntax()
{
    SetWords({"end", "inherited", "inline", "item", "object"});
    InitCommon();
    RegisterPascalHandlers(false);
}

void TCustomDCParser::InitVBSyntax()
{
    // The words need no alphabetical order here, since they are looked up through SortedResWords.
    SetWords({"And", "As", "Call", "Const", "Date", "Dim", "Do", "Empty", "Exit", "False", "For", "Each",
              "Elseif", "Function", "If", "Then", "Else", "Is", "Loop", "Mod", "Next", "Not", "Nothing", "Null",
              "On", "Error", "Option", "Explicit", "Base", "Compare", "Or", "Private", "Public", "ReDim",
              "Select", "Case", "Set", "String", "Sub", "True", "While", "Wend", "Xor", "Rem", "end", "ByVal",
              "Attribute", "Declare", "To", "Type", "property", "get", "let", "friend", "With", "Class"});
    // Must follow SetWords, because the number is the position of Rem in the sorted list and
    // shifts when words are added. The search for REM finds Rem only if the list ignores case.
    FCommentWordID = SortedResWords().IndexOf(u"REM");
    InitCommon();
    RegisterProc({psNormal}, TByteSet::Digits(), &TCustomDCParser::ParseNumConst);
    RegisterProc({psNormal}, TByteSet::IdentStart(), &TCustomDCParser::ParseVBIdentifier);
    RegisterProc({psNormal}, TByteSet::Of("\""), &TCustomDCParser::ParseVBStrConst);
    // An apostrophe starts a comment here, so unlike in InitJSSyntax only the double quote opens a
    // string.
    RegisterProc({psNormal}, TByteSet::Of("'"), &TCustomDCParser::RestIsComment);
    RegisterProc({psNormal}, TByteSet::Of("&"), &TCustomDCParser::ParseVBHexConst);
}

void TCustomDCParser::InitJSSyntax()
{
    // Both quote characters go to one handler, so that handler has to tell which of them opened
    // the string.
    RegisterProc({psNormal}, TByteSet::Of("\"'"), &TCustomDCParser::ParseCStrConst);
    RegisterProc({psNormal}, TByteSet::IdentStart(), &TCustomDCParser::ParseIdentifier);
    RegisterProc({psNormal}, TByteSet::Of("/"), &TCustomDCParser::ParseJscrComment);
    // The two ranges leave out just the slash among the characters from the blank up: '.' is 46,
    // '/' is 47 and '0' is 48. The slash gets the comment handler below, so comments are
    // recognised within a directive too. The upper end 255 also stands for all characters beyond
    // it, as CharIndex maps them there.
    RegisterProc({psDefine}, TByteSet::Of("\t") | TByteSet::Range(' ', '.') | TByteSet::Range('0', 255),
                 &TCustomDCParser::ParseDefines);
    RegisterProc({psDefine}, TByteSet::Of("/"), &TCustomDCParser::ParseJscrComment);
    RegisterProc({psComment2}, TByteSet::Visible(), &TCustomDCParser::ParseJScrCommentEnd);
    InitEolState(psComment2);
}

void TCustomDCParser::InitJScrSyntax()
{
    SetWords({"abstract", "boolean", "break", "byte", "case", "catch", "char", "class", "const", "continue",
              "debugger", "default", "delete", "do", "double", "else", "enum", "export", "extends", "false",
              "final", "finally", "float", "for", "function", "goto", "if", "implements", "import", "in",
              "instanceof", "int", "interface", "long", "native", "new", "null", "package", "private",
              "protected", "public", "return", "short", "static", "super", "switch", "synchronized", "this",
              "throw", "throws", "transient", "true", "try", "typeof", "var", "void", "while", "with"});
    InitCommon();
    InitJSSyntax();
    RegisterProc({psNormal}, TByteSet::Digits(), &TCustomDCParser::ParseNumConst);
    // Zero also belongs to the digits registered just before, so this more specific entry has to
    // come after them.
    RegisterProc({psNormal}, TByteSet::Of("0"), &TCustomDCParser::ParseJHexConst);
}

void TCustomDCParser::InitCSyntax()
{
    SetWords({"auto", "break", "case", "char", "continue", "default", "do", "double", "else", "enum", "extern",
              "float", "for", "goto", "if", "int", "long", "register", "return", "short", "signed", "sizeof",
              "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while"});
    InitCommon();
    InitJSSyntax();
    // This is the psNormal entry to ParseDefines; InitJSSyntax binds that handler for psDefine
    // only, which JScript shares.
    RegisterProc({psNormal}, TByteSet::Of("#"), &TCustomDCParser::ParseDefines);
    RegisterProc({psNormal}, TByteSet::Digits(), &TCustomDCParser::ParseCNumConst);
    RegisterProc({psNormal}, TByteSet::Of("0"), &TCustomDCParser::ParseCHexConst);
}

void TCustomDCParser::InitCppSyntax()
{
    // Spellings with no, one or two leading underscores are separate words, so each accepted form
    // is listed by itself.
    SetWords({"__asm", "_asm", "asm", "auto", "__automated", "break", "bool", "case", "catch", "__cdecl",
              "_cdecl", "cdecl", "char", "class", "__classid", "__closure", "const", "const_cast", "continue",
              "__declspec", "default", "delete", "__dispid", "do", "double", "dynamic_cast", "else", "enum",
              "__except", "explicit", "_export", "__export", "extern", "false", "__fastcall", "_fastcall",
              "__finally", "float", "for", "friend", "goto", "if", "__import", "_import", "inline", "int",
              "__int8", "__int16", "__int32", "__int64", "long", "mutable", "namespace", "new", "operator",
              "__pascal", "_pascal", "pascal", "private", "protected", "__property", "public", "__published",
              "register", "reinterpret_cast", "return", "__rtti", "short", "signed", "sizeof", "static",
              "static_cast", "__stdcall", "_stdcall", "struct", "switch", "template", "this", "__thread",
              "throw", "true", "__try", "try", "typedef", "typename", "typeid", "union", "using", "unsigned",
              "virtual", "void", "volatile", "wchar_t", "while"});
}

} // namespace vel
