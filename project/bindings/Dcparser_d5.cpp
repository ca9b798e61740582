// The tokenizer and parser unit: the parser classes with their methods and
// properties, the unit's constants (taken from the parser unit itself).
#include "project/bindings/EngineBindings.h"
#include "engine/parsers/DCIncludeParser.h"
#include "engine/parsers/LanguageParsers.h"
#include "engine/parsers/ModuleParser.h"
#include "engine/parsers/ParserConsts.h"
#include "engine/parsers/StringsParser.h"
#include "platform/rtl/StringList.h"
#include <QHash>
#include <QPoint>
#include <memory>

namespace vel {

namespace {

// A text a script gives a strings parser is copied and kept with the parser: the list
// the script holds may go before the parser does.
QHash<const TStringsParser *, std::shared_ptr<TStringList>> &ParserTexts()
{
    static auto *texts = new QHash<const TStringsParser *, std::shared_ptr<TStringList>>;
    return *texts;
}
void SetParserStrings(TStringsParser *P, TStrings *Lines)
{
    if (!Lines) {
        P->SetStrings(nullptr);
        ParserTexts().remove(P);
        return;
    }
    auto copy = std::make_shared<TStringList>();
    copy->Assign(Lines);
    if (!ParserTexts().contains(P))
        QObject::connect(P, &QObject::destroyed, [P] { ParserTexts().remove(P); });
    P->SetStrings(copy.get());
    ParserTexts()[P] = copy;
}

// The pointer properties read as the text that starts there; LinePtr is set from a
// text the parser copies (a script never hands it an address).
QString TextAt(const QChar *P) { return P ? QString(P) : QString(); }

QString TokenStringFn(TCustomDCParser *P) { return P->TokenString(); }
bool IsTokenCharFn(TCustomDCParser *P, const QString &C) { return !C.isEmpty() && P->IsTokenChar(C[0]); }
bool IsNextTokenCharFn(TCustomDCParser *P, const QString &C) { return !C.isEmpty() && P->IsNextTokenChar(C[0]); }
bool IsPeekTokenCharFn(TCustomDCParser *P, const QString &C) { return !C.isEmpty() && P->IsPeekTokenChar(C[0]); }
bool SkipToCharFn(TCustomDCParser *P, const QString &C) { return !C.isEmpty() && P->SkipToChar(C[0]); }
void CheckCharFn(TCustomDCParser *P, const QString &C) { P->CheckChar(C.isEmpty() ? QChar() : C[0]); }
void CheckNextCharFn(TCustomDCParser *P, const QString &C) { P->CheckNextChar(C.isEmpty() ? QChar() : C[0]); }
void ErrorFn(TCustomDCParser *P, const QString &Message) { P->Error(Message); }
QString ErrorDescFn(TCustomDCParser *P) { return P->GetErrorDesc(); }
int ErrorLineFn(TCustomDCParser *P) { return P->GetErrorPoint().y(); }
int ErrorColumnFn(TCustomDCParser *P) { return P->GetErrorPoint().x(); }
void ResetParserFn(TStringsParser *P) { P->ResetParser(); }
void LoadUnitPathsFn(TDCIncludeParser *P, const QString &Text) { P->LoadUnitPaths(Text); }

// The character sets: the integer VarFromSet gives for each set's stored bytes.
struct TSetConst {
    const char *Name;
    int Value;
};
constexpr TSetConst kCharSets[] = {
    {"cAnyChar", -1},       {"cFirstIdentChar", -2013265922}, {"cOtherIdentChars", -130049},
    {"cHexDigit", 8258559}, {"cDigit", 1023},                 {"cFloatDigit", 537132904},
    {"cWhiteChar", -2},     {"cOtherWhiteChar", -4},          {"cFirstAsmIdentChar", 16},
    {"cValidChar", -16777214},
};

void Body(TBindingUnit &u)
{
    const TClass custom = TCustomDCParser::StaticClass();
    const TClass strings = TStringsParser::StaticClass();
    const TClass module = TModuleParser::StaticClass();
    const TClass include = TDCIncludeParser::StaticClass();
    u.Classes({custom, strings, module, include, TDelphiParser::StaticClass(), TDFMParser::StaticClass(),
               TVBScriptParser::StaticClass(), TJavaScriptParser::StaticClass(), TCParser::StaticClass(),
               TCPPParser::StaticClass(), TPythonParser::StaticClass(), TPerlParser::StaticClass(),
               TSqlParser::StaticClass(), THTMLParser::StaticClass()});
    u.ComponentConstructor(custom);

    u.Method<&TCustomDCParser::NextToken>(custom, "NextToken", bfVirtual);
    u.Method<&TCustomDCParser::SimpleNextToken>(custom, "SimpleNextToken");
    u.Method<&TCustomDCParser::NextValidToken>(custom, "NextValidToken");
    u.MethodFn<&TokenStringFn>(custom, "TokenString");
    u.Method<&TCustomDCParser::NextTokenStr>(custom, "NextTokenStr");
    u.Method<&TCustomDCParser::NextValidTokenStr>(custom, "NextValidTokenStr");
    u.Method<&TCustomDCParser::PeekToken>(custom, "PeekToken");
    u.Method<&TCustomDCParser::PeekTokenStr>(custom, "PeekTokenStr");
    u.Method<&TCustomDCParser::PeekValidTokenStr>(custom, "PeekValidTokenStr");
    u.Method<&TCustomDCParser::SkipTokens>(custom, "SkipTokens");
    u.Method<&TCustomDCParser::ParserEOF>(custom, "ParserEOF");
    u.MethodFn<&IsTokenCharFn>(custom, "IsTokenChar");
    u.MethodFn<&IsNextTokenCharFn>(custom, "IsNextTokenChar");
    u.MethodFn<&IsPeekTokenCharFn>(custom, "IsPeekTokenChar");
    u.Method<&TCustomDCParser::IsTokenResWord>(custom, "IsTokenResWord");
    u.Method<&TCustomDCParser::IsNextTokenResWord>(custom, "IsNextTokenResWord");
    u.Method<&TCustomDCParser::IsPeekTokenResWord>(custom, "IsPeekTokenResWord");
    u.MethodFn<&SkipToCharFn>(custom, "SkipToChar");
    u.Method<&TCustomDCParser::SkipToResWord>(custom, "SkipToResWord");
    u.MethodFn<&CheckCharFn>(custom, "CheckChar");
    u.MethodFn<&CheckNextCharFn>(custom, "CheckNextChar");
    u.Method<&TCustomDCParser::CheckResWord>(custom, "CheckResWord");
    u.Method<&TCustomDCParser::CheckNextResWord>(custom, "CheckNextResWord");
    u.MethodFn<&ErrorFn>(custom, "Error");
    u.MethodFn<&ErrorDescFn>(custom, "GetErrorDesc");
    u.MethodFn<&ErrorLineFn>(custom, "GetErrorLine");
    u.MethodFn<&ErrorColumnFn>(custom, "GetErrorColumn");
    u.Method<&TCustomDCParser::PushState>(custom, "PushState");
    u.Method<&TCustomDCParser::PopState>(custom, "PopState");
    u.Method<&TCustomDCParser::SoftPushState>(custom, "SoftPushState");
    u.Method<&TCustomDCParser::SoftPopState>(custom, "SoftPopState");
    u.Method<&TCustomDCParser::UpdateSettings>(custom, "UpdateSettings", bfVirtual);
    u.Method<&TCustomDCParser::SetLinePos>(custom, "SetLinePos", bfVirtual);

    u.PropertyFn(custom, "TokenPtr", 0, false,
                 [](TObject *o, TArgs) { return Variant(TextAt(thunk::SelfAs<TCustomDCParser>(o)->TokenPtr())); });
    u.PropertyFn(custom, "SourcePtr", 0, false,
                 [](TObject *o, TArgs) { return Variant(TextAt(thunk::SelfAs<TCustomDCParser>(o)->SourcePtr())); });
    u.PropertyFn(
        custom, "LinePtr", 0, false,
        [](TObject *o, TArgs) { return Variant(TextAt(thunk::SelfAs<TCustomDCParser>(o)->LinePtr())); },
        [](TObject *o, TArgs a) { thunk::SelfAs<TCustomDCParser>(o)->SetLinePtr(GetRefVariant(a[0]).AsString()); });
    u.Property<&TCustomDCParser::ParserState, &TCustomDCParser::SetParserState>(custom, "ParserState");
    u.Property<&TCustomDCParser::Token>(custom, "Token");
    u.Property<&TCustomDCParser::ResWordID>(custom, "ResWordID");
    u.Property<&TCustomDCParser::GetInternalState, &TCustomDCParser::SetInternalState>(custom, "InternalState");
    u.Property<&TCustomDCParser::GetCharPos, &TCustomDCParser::SetCharPos>(custom, "CharPos");
    u.Property<&TCustomDCParser::GetTokenCharPos, &TCustomDCParser::SetTokenCharPos>(custom, "TokenCharPos");
    u.Property<&TCustomDCParser::UnterminatedString>(custom, "UnterminatedString");
    u.Property<&TCustomDCParser::CaseSensitive, &TCustomDCParser::SetCaseSensitive>(custom, "CaseSensitive");
    u.PropertyFn(
        custom, "ResWords", 0, false,
        [](TObject *o, TArgs) { return Variant(thunk::SelfAs<TCustomDCParser>(o)->ResWords().join(QLatin1Char('\n'))); },
        [](TObject *o, TArgs a) {
            thunk::SelfAs<TCustomDCParser>(o)->SetResWords(GetRefVariant(a[0]).AsString().split(QLatin1Char('\n')));
        });

    u.MethodFn<&ResetParserFn>(strings, "ResetParser");
    u.PropertyFn(
        strings, "Strings", 0, false,
        [](TObject *o, TArgs) {
            return VarFromObject(const_cast<TStrings *>(thunk::SelfAs<TStringsParser>(o)->Strings()));
        },
        [](TObject *o, TArgs a) {
            SetParserStrings(thunk::SelfAs<TStringsParser>(o), dynamic_cast<TStrings *>(VarToObject(a[0])));
        });

    u.MethodFn<&LoadUnitPathsFn>(include, "LoadUnitPaths");
    u.PropertyFn(include, "UnitPaths", 0, false, [](TObject *o, TArgs) {
        return Variant(thunk::SelfAs<TDCIncludeParser>(o)->UnitPaths().join(QLatin1Char(';')));
    });

    u.Consts({{"SErrStringsNotSet", SErrStringsNotSet}, {"MaxIfDefLevel", MaxIfDefLevel},
              {"cMaxDelphiResWords", cMaxDelphiResWords}, {"cMaxDFMResWords", cMaxDFMResWords},
              {"cMaxVBScrResWords", cMaxVBScrResWords}, {"cMaxJScrResWords", cMaxJScrResWords},
              {"SqlWordsNum", SqlWordsNum}, {"cMaxPerlScrResWords", cMaxPerlScrResWords},
              {"cMaxCppResWords", cMaxCppResWords}, {"cMaxCResWords", cMaxCResWords},
              {"cMaxPythonResWords", cMaxPythonResWords}, {"cDirectivesNum", cDirectivesNum},
              {"cCppSuffixesSize", cCppSuffixesSize}, {"IDD_DEFINE", IDD_DEFINE}, {"pkWindows", int(pkWindows)},
              {"pkLinux", int(pkLinux)}, {"SDCConditionalExpressions", SDCConditionalExpressions},
              {"SDCDefined", SDCDefined}, {"SDCDeclared", SDCDeclared}, {"SDCMSWINDOWS", SDCMSWINDOWS},
              {"SDCWIN32", SDCWIN32}, {"SDCLINUX", SDCLINUX}, {"ID_absolute", ID_absolute},
              {"IDJ_abstract", IDJ_abstract}, {"IDPerl_and", IDPerl_and},
              {"tokNone", tokNone}, {"tokEOF", tokEOF}, {"tokString", tokString}, {"tokComment", tokComment},
              {"tokSymbol", tokSymbol}, {"tokInteger", tokInteger}, {"tokFloat", tokFloat},
              {"tokResWord", tokResWord}, {"tokWhiteChar", tokWhiteChar}, {"tokPreProcessor", tokPreProcessor},
              {"tokAssembler", tokAssembler}, {"tokHtmlTag", tokHtmlTag}, {"tokHtmlParam", tokHtmlParam},
              {"tokEOL", tokEOL}, {"psNormal", psNormal}, {"psComment", psComment}, {"psComment2", psComment2},
              {"psHtmlTag", psHtmlTag}, {"psAsm", psAsm}, {"psAsmComment", psAsmComment},
              {"psAsmCComment", psAsmCComment}, {"psAsmComment2", psAsmComment2}, {"psString", psString},
              {"psCString", psCString}, {"psDefine", psDefine}, {"psPerlLongString", psPerlLongString},
              {"soAdd", int(soAdd)}, {"soRelease", int(soRelease)}, {"HASHSIZE", HASHSIZE}});
    for (const TSetConst &c : kCharSets)
        u.Const(QString::fromLatin1(c.Name), Variant(c.Value));
}

} // namespace

TBindingUnit &Dcparser_d5()
{
    static TBindingUnit unit(QStringLiteral("Dcparser_d5"), Body);
    return unit;
}

} // namespace vel
