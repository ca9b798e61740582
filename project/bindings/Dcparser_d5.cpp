// The tokenizer and parser unit: the parser classes with their methods and
// properties, the unit's constants (taken from the parser unit itself).
#include "project/bindings/EngineBindings.h"
#include "engine/parsers/DCIncludeParser.h"
#include "engine/parsers/LanguageParsers.h"
#include "engine/parsers/ModuleParser.h"
#include "engine/parsers/ParserConsts.h"
#include "engine/parsers/SourceUtils.h"
#include "engine/parsers/StringsParser.h"
#include "platform/rtl/StringList.h"
#include "project/bindings/ClassLibraryImp.h"
#include <QBuffer>
#include <QHash>
#include <QPoint>
#include <memory>

namespace vel {

// The parser unit's helper objects as scripts hold them: each script class keeps
// the engine's object of the same name.
namespace dcparser {

class TDCIDStringConvert : public TPersistent {
    VEL_CLASS(TDCIDStringConvert, TPersistent)
public:
    qint32 StringToID(const QString &Text) { return FConvert.StringToID(Text); }
    QString IDToString(qint32 Id) const { return FConvert.IDToString(Id); }

private:
    vel::TDCIDStringConvert FConvert;
};

// A saved scanner state: filled by a parser's StateToTokenData, given back with
// TokenDataToState (always within the parser's own current text).
class TTokenData : public TPersistent {
    VEL_CLASS(TTokenData, TPersistent)
public:
    TTokenData() : FData(std::make_unique<vel::TTokenData>()) {}
    vel::TTokenData &Data() { return *FData; }
    virtual void ProcessSinglePop(TCustomDCParser *Parser);
    qint32 Token() const { return FData->Token; }
    qint32 ParserState() const { return FData->ParserState; }
    qint32 LinePos() const { return FData->LinePos; }
    qint32 CharPos() const { return FData->CharPos; }
    qint32 TokenCharPos() const { return FData->TokenCharPos; }
    qint32 ResWordID() const { return FData->ResWordID; }

protected:
    explicit TTokenData(std::unique_ptr<vel::TTokenData> Data) : FData(std::move(Data)) {}

private:
    std::unique_ptr<vel::TTokenData> FData;
};

// The include parser's record: the include buffers a pop gives back or closes.
class TDCIncludeTokenData : public TTokenData {
    VEL_CLASS(TDCIncludeTokenData, TTokenData)
public:
    TDCIncludeTokenData() : TTokenData(std::make_unique<vel::TDCIncludeTokenData>()) {}
    vel::TDCIncludeTokenData &IncludeData() { return static_cast<vel::TDCIncludeTokenData &>(Data()); }
    // A script records openings only (soAdd): a release needs the buffer it holds.
    void AddOperation(qint32 Operation);
    Variant Operations();
    void ProcessSinglePop(TCustomDCParser *Parser) override;
};

void TTokenData::ProcessSinglePop(TCustomDCParser *Parser)
{
    if (!Parser)
        throw EInvalidArgument(QStringLiteral("ProcessSinglePop needs a parser"));
    FData->ProcessSinglePop(*Parser);
}

void TDCIncludeTokenData::AddOperation(qint32 Operation)
{
    if (Operation != soAdd)
        throw EInvalidArgument(QStringLiteral("AddOperation: only soAdd can be recorded from a script"));
    IncludeData().AddOperation(nullptr, soAdd);
}

Variant TDCIncludeTokenData::Operations()
{
    QList<Variant> codes;
    for (const auto &op : IncludeData().Operations())
        codes << Variant(int(op.Operation));
    return VarArrayOf(codes);
}

void TDCIncludeTokenData::ProcessSinglePop(TCustomDCParser *Parser)
{
    if (!dynamic_cast<TDCIncludeParser *>(Parser))
        throw EInvalidArgument(QStringLiteral("ProcessSinglePop needs an include parser"));
    // Undoing recorded openings closes include buffers the parser may be reading: only the
    // parser's own saved states do that.
    if (!IncludeData().Operations().empty())
        throw EInvalidOperation(QStringLiteral("ProcessSinglePop: a script's record cannot close the parser's include buffers"));
    TTokenData::ProcessSinglePop(Parser);
}

VEL_PUBLISHED(TDCIDStringConvert) {}
VEL_PUBLISHED(TTokenData)
{
    p.Property("Token", &TTokenData::Token);
    p.Property("ParserState", &TTokenData::ParserState);
    p.Property("LinePos", &TTokenData::LinePos);
    p.Property("CharPos", &TTokenData::CharPos);
    p.Property("TokenCharPos", &TTokenData::TokenCharPos);
    p.Property("ResWordID", &TTokenData::ResWordID);
}
VEL_PUBLISHED(TDCIncludeTokenData) {}

} // namespace dcparser

// Records of the unit: TDCOperationStorage (a creator) and TPoint (conversions).
struct TDCOperationStorage {
    qint32 Operation = soAdd;
};
using TDCOperationStorageWrapperBase = TRecordWrapperOf<TDCOperationStorage>;
class TDCOperationStorageWrapper : public TDCOperationStorageWrapperBase {
    VEL_CLASS(TDCOperationStorageWrapper, TDCOperationStorageWrapperBase)
public:
    using TDCOperationStorageWrapperBase::TDCOperationStorageWrapperBase;
    qint32 Operation() const { return Record().Operation; }
    void SetOperation(qint32 V) { Record().Operation = V; }
};
using TPointWrapperBase = TRecordWrapperOf<QPoint>;
class TPointWrapper : public TPointWrapperBase {
    VEL_CLASS(TPointWrapper, TPointWrapperBase)
public:
    using TPointWrapperBase::TPointWrapperBase;
    qint32 X() const { return Record().x(); }
    void SetX(qint32 V) { Record().setX(V); }
    qint32 Y() const { return Record().y(); }
    void SetY(qint32 V) { Record().setY(V); }
};
VEL_PUBLISHED(TDCOperationStorageWrapper)
{
    p.Property("Operation", &TDCOperationStorageWrapper::Operation, &TDCOperationStorageWrapper::SetOperation);
}
VEL_PUBLISHED(TPointWrapper)
{
    p.Property("x", &TPointWrapper::X, &TPointWrapper::SetX);
    p.Property("y", &TPointWrapper::Y, &TPointWrapper::SetY);
}

void ConvertTPointToVariant(QPoint &Rec, Variant &V) { ConvertRecordToVariant<TPointWrapper>(Rec, V); }
void ConvertVariantToTPoint(const Variant &V, QPoint &Rec) { ConvertVariantToRecord(V, Rec); }
void ConvertTDCOperationStorageToVariant(TDCOperationStorage &Rec, Variant &V)
{
    ConvertRecordToVariant<TDCOperationStorageWrapper>(Rec, V);
}
void ConvertVariantToTDCOperationStorage(const Variant &V, TDCOperationStorage &Rec) { ConvertVariantToRecord(V, Rec); }

VEL_EVENT(TDCFileConfirm, void(QString &FileName, bool &ConsiderEmpty))
VEL_EVENT(TParseProc, qint32())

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
void ErrorFn(TCustomDCParser *P, const QString &Message) { P->Error(Message); }
QString ErrorDescFn(TCustomDCParser *P) { return P->GetErrorDesc(); }
int ErrorLineFn(TCustomDCParser *P) { return P->GetErrorPoint().y(); }
int ErrorColumnFn(TCustomDCParser *P) { return P->GetErrorPoint().x(); }
void ResetParserFn(TStringsParser *P) { P->ResetParser(); }
void LoadUnitPathsFn(TDCIncludeParser *P, const QString &Text) { P->LoadUnitPaths(Text); }

// The hooks the parser keeps for its descendants, reached the way a descendant reaches them.
struct TParserHooks : TCustomDCParser {
    using TCustomDCParser::StateToTokenData;
    using TCustomDCParser::TokenDataToState;
    using TCustomDCParser::UpdateLinePtr;
};
// Length of the text the parser scans from its line start (zero-terminated).
qint32 LineLength(const TCustomDCParser *P)
{
    const QChar *p = P->LinePtr();
    return p ? qint32(std::char_traits<char16_t>::length(reinterpret_cast<const char16_t *>(p))) : 0;
}
// A position a script sets stays inside the text: the scanner reads from there.
void CheckPosition(const TCustomDCParser *P, qint32 N, const char *What)
{
    if (N < 0 || N > LineLength(P))
        throw ERangeError(QStringLiteral("%1 %2 is outside the text (0..%3)").arg(QLatin1String(What)).arg(N).arg(LineLength(P)));
}
void StateToTokenDataFn(TCustomDCParser *P, dcparser::TTokenData *D)
{
    if (!D)
        throw EInvalidArgument(QStringLiteral("StateToTokenData needs a token data object"));
    (P->*&TParserHooks::StateToTokenData)(D->Data());
}
// The saved positions go back into the parser's current text; one outside it is refused.
void TokenDataToStateFn(TCustomDCParser *P, dcparser::TTokenData *D)
{
    if (!D)
        throw EInvalidArgument(QStringLiteral("TokenDataToState needs a token data object"));
    vel::TTokenData record = D->Data();
    record.LinePtr = reinterpret_cast<const char16_t *>(P->LinePtr());
    const qint32 length = LineLength(P);
    if (record.CharPos < 0 || record.CharPos > length || record.TokenCharPos < 0 || record.TokenCharPos > length)
        throw ERangeError(QStringLiteral("TokenDataToState: the saved position is outside the parser's text"));
    (P->*&TParserHooks::TokenDataToState)(record);
}
void UpdateLinePtrFn(TCustomDCParser *P) { (P->*&TParserHooks::UpdateLinePtr)(); }
void InitCommonFn(TCustomDCParser *P) { P->InitCommon(); }
qint32 ParseCommentFn(TCustomDCParser *P) { return P->ParseComment(); }
// DoGetColorData(Kind, Text, var Colours): the colour bytes as a text of one character per byte.
void DoGetColorDataFn(TCustomDCParser *P, qint32 Kind, const QString &Text, QString &Colours)
{
    QByteArray bytes = Colours.toLatin1();
    P->DoGetColorData(Kind, Text, bytes);
    Colours = QString::fromLatin1(bytes);
}
Variant ErrorPointFn(TCustomDCParser *P) { return RecordCopyToVariant<TPointWrapper>(P->GetErrorPoint()); }
// ErrorFmt(Format, [Args]): the arguments are filled in as Format does it.
void ErrorFmtFn(TCustomDCParser *P, const QString &Pattern, Variant Args)
{
    P->Error(Format(Pattern, std::span<const TVarRec>(VarRecsOf(Args))));
}
void SetCharPosFn(TCustomDCParser *P, qint32 N)
{
    CheckPosition(P, N, "CharPos");
    P->SetCharPos(N);
}
void SetTokenCharPosFn(TCustomDCParser *P, qint32 N)
{
    CheckPosition(P, N, "TokenCharPos");
    P->SetTokenCharPos(N);
}
qint32 LinePosFn(TCustomDCParser *P) { return P->LinePos; }
void SetLinePosFn(TCustomDCParser *P, qint32 N) { P->SetLinePos(N); }

#define VEL_INIT_SYNTAX(Name)                                                                                         \
    void Name##Fn(TCustomDCParser *P) { P->Name(); }
VEL_INIT_SYNTAX(InitJScrSyntax)
VEL_INIT_SYNTAX(InitCSyntax)
VEL_INIT_SYNTAX(InitCppSyntax)
VEL_INIT_SYNTAX(InitJSSyntax)
VEL_INIT_SYNTAX(InitVBSyntax)
VEL_INIT_SYNTAX(InitDelphiSyntax)
VEL_INIT_SYNTAX(InitDFMSyntax)
#undef VEL_INIT_SYNTAX

void InitHTMLSyntaxFn(THTMLParser *P) { P->InitHTMLSyntax(); }
void InitPerlSyntaxFn(TPerlParser *P) { P->InitPerlSyntax(); }
void InitSqlSyntaxFn(TSqlParser *P) { P->InitSqlSyntax(); }
void InitPythonSyntaxFn(TPythonParser *P) { P->InitPythonSyntax(); }
qint32 ParsePythonStrConstFn(TPythonParser *P) { return P->ParsePythonStrConst(); }
qint32 ParsePythonCStrConstFn(TPythonParser *P) { return P->ParsePythonCStrConst(); }
qint32 ParsePythonStrConstEndFn(TPythonParser *P) { return P->ParsePythonStrConstEnd(); }
qint32 ParsePythonCStrConstEndFn(TPythonParser *P) { return P->ParsePythonCStrConstEnd(); }
qint32 ParseUniPythonStrConstEndFn(TPythonParser *P, QChar Quote) { return P->ParseUniPythonStrConstEnd(Quote.unicode()); }

// The include parser's own members.
QString GetParsedFileNameFn(TDCIncludeParser *P) { return P->GetParsedFileName(); }
void DoFileConfirmFn(TDCIncludeParser *P, QString &FileName, bool &ConsiderEmpty) { P->DoFileConfirm(FileName, ConsiderEmpty); }
void AddIncludeFileFn(TDCIncludeParser *P, const QString &FileName, bool IsInclude) { P->AddIncludeFile(FileName, IsInclude); }
// AddIncludeStream(Text): the text scanned in place as an included one.
void AddIncludeStreamFn(TDCIncludeParser *P, const QString &Text)
{
    QByteArray bytes = Text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    P->AddIncludeStream(buffer);
}
QString InclFilesText(const TDCIncludeParser *P) { return P->InclFiles().Strings().join(QLatin1Char('\n')); }

// The module parser's.
bool DefineIsDefinedFn(TModuleParser *P, const QString &Name) { return P->DefineIsDefined(Name); }
void ParseIncludeFileFn(TModuleParser *P, const QString &Name, bool IsInclude) { P->ParseIncludeFile(Name, IsInclude); }

// Global routines.
void RegisterParsersFn() { LanguageParsers::Register(); }
QString ParseCharSetDefFn(const QString &Text) { return ParseCharSetDef(Text).ToString(); }
void CreateINTsForDirFn(const QString &Folder) { CreateINTsForDir(Folder); }
void CreateIntFileFn(const QString &FileName) { CreateIntFile(FileName); }
bool SearchNotResourcedStringsFn(const QString &Folder, const QString &Output, const QString &SkipList, bool Sub)
{
    return SearchNotResourcedStrings(Folder, Output, SkipList, Sub);
}
QString LoadAndParseIfDefsFn(const QString &FileName, const QString &Defines, const QString &Ignore, const QString &Paths)
{
    return LoadAndParseIfDefs(FileName, Defines, Ignore, Paths);
}
double GetFloatFromStringFn(const QString &Text) { return double(GetFloatFromString(Text)); }
QString DCRemoveIfDefsFn(const QString &Source, const QString &Defines, const QString &Ignore, const QString &Paths,
                         bool IsFile)
{
    return DCRemoveIfDefs(Source, Defines, Ignore, Paths, IsFile);
}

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
    const TClass idConvert = dcparser::TDCIDStringConvert::StaticClass();
    const TClass tokenData = dcparser::TTokenData::StaticClass();
    const TClass includeData = dcparser::TDCIncludeTokenData::StaticClass();
    const TClass python = TPythonParser::StaticClass();
    u.Record<TDCOperationStorageWrapper>("TDCOperationStorage");
    u.Proc<&RegisterParsersFn>("Register");
    u.Proc<&ParseCharSetDefFn>("ParseCharSetDef");
    u.Proc<&CreateINTsForDirFn>("CreateINTsForDir");
    u.Proc<&CreateIntFileFn>("CreateIntFile");
    u.Proc<&SearchNotResourcedStringsFn>("SearchNotResourcedStrings");
    u.Proc<&LoadAndParseIfDefsFn>("LoadAndParseIfDefs");
    u.Proc<&GetFloatFromStringFn>("GetFloatFromString");
    u.Proc<&DCRemoveIfDefsFn>("DCRemoveIfDefs");
    u.Classes({custom, strings, module, include, TDelphiParser::StaticClass(), TDFMParser::StaticClass(),
               TVBScriptParser::StaticClass(), TJavaScriptParser::StaticClass(), TCParser::StaticClass(),
               TCPPParser::StaticClass(), python, TPerlParser::StaticClass(),
               TSqlParser::StaticClass(), THTMLParser::StaticClass(), idConvert, tokenData, includeData});
    u.ComponentConstructor(custom);
    u.ConstructorFn<&NewScriptObject<dcparser::TDCIDStringConvert>>(idConvert);
    u.Method<&dcparser::TDCIDStringConvert::IDToString>(idConvert, "IDToString");
    u.Method<&dcparser::TDCIDStringConvert::StringToID>(idConvert, "StringToID");
    u.ConstructorFn<&NewScriptObject<dcparser::TTokenData>>(tokenData);
    u.Method<&dcparser::TTokenData::ProcessSinglePop>(tokenData, "ProcessSinglePop", bfVirtual);
    u.ConstructorFn<&NewScriptObject<dcparser::TDCIncludeTokenData>>(includeData);
    u.Method<&dcparser::TDCIncludeTokenData::AddOperation>(includeData, "AddOperation");
    u.Property<&dcparser::TDCIncludeTokenData::Operations>(includeData, "Operations");

    u.MethodFn<&DoGetColorDataFn>(custom, "DoGetColorData");
    u.MethodFn<&InitCommonFn>(custom, "InitCommon");
    u.MethodFn<&UpdateLinePtrFn>(custom, "UpdateLinePtr");
    u.MethodFn<&TokenDataToStateFn>(custom, "TokenDataToState");
    u.MethodFn<&StateToTokenDataFn>(custom, "StateToTokenData");
    u.MethodFn<&ParseCommentFn>(custom, "ParseComment");
    u.MethodFn<&ErrorPointFn>(custom, "GetErrorPoint");
    u.MethodFn<&ErrorFmtFn>(custom, "ErrorFmt");
    u.MethodFn<&InitJScrSyntaxFn>(custom, "InitJScrSyntax");
    u.MethodFn<&InitCSyntaxFn>(custom, "InitCSyntax");
    u.MethodFn<&InitCppSyntaxFn>(custom, "InitCppSyntax");
    u.MethodFn<&InitJSSyntaxFn>(custom, "InitJSSyntax");
    u.MethodFn<&InitVBSyntaxFn>(custom, "InitVBSyntax");
    u.MethodFn<&InitDelphiSyntaxFn>(custom, "InitDelphiSyntax");
    u.MethodFn<&InitDFMSyntaxFn>(custom, "InitDFMSyntax");
    u.MethodFn<&InitHTMLSyntaxFn>(THTMLParser::StaticClass(), "InitHTMLSyntax");
    u.MethodFn<&InitPerlSyntaxFn>(TPerlParser::StaticClass(), "InitPerlSyntax");
    u.MethodFn<&InitSqlSyntaxFn>(TSqlParser::StaticClass(), "InitSqlSyntax");
    u.MethodFn<&InitPythonSyntaxFn>(python, "InitPythonSyntax");
    u.MethodFn<&ParseUniPythonStrConstEndFn>(python, "ParseUniPythonStrConstEnd");
    u.MethodFn<&ParsePythonStrConstEndFn>(python, "ParsePythonStrConstEnd");
    u.MethodFn<&ParsePythonCStrConstEndFn>(python, "ParsePythonCStrConstEnd");
    u.MethodFn<&ParsePythonStrConstFn>(python, "ParsePythonStrConst");
    u.MethodFn<&ParsePythonCStrConstFn>(python, "ParsePythonCStrConst");
    u.MethodFn<&GetParsedFileNameFn>(include, "GetParsedFileName");
    u.MethodFn<&DoFileConfirmFn>(include, "DoFileConfirm");
    u.MethodFn<&AddIncludeFileFn>(include, "AddIncludeFile");
    u.MethodFn<&AddIncludeStreamFn>(include, "AddIncludeStream");
    u.MethodFn<&DefineIsDefinedFn>(module, "DefineIsDefined");
    u.MethodFn<&ParseIncludeFileFn>(module, "ParseIncludeFile");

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
    u.Method<&TCustomDCParser::IsTokenChar>(custom, "IsTokenChar");
    u.Method<&TCustomDCParser::IsNextTokenChar>(custom, "IsNextTokenChar");
    u.Method<&TCustomDCParser::IsPeekTokenChar>(custom, "IsPeekTokenChar");
    u.Method<&TCustomDCParser::IsTokenResWord>(custom, "IsTokenResWord");
    u.Method<&TCustomDCParser::IsNextTokenResWord>(custom, "IsNextTokenResWord");
    u.Method<&TCustomDCParser::IsPeekTokenResWord>(custom, "IsPeekTokenResWord");
    u.Method<&TCustomDCParser::SkipToChar>(custom, "SkipToChar");
    u.Method<&TCustomDCParser::SkipToResWord>(custom, "SkipToResWord");
    u.Method<&TCustomDCParser::CheckChar>(custom, "CheckChar");
    u.Method<&TCustomDCParser::CheckNextChar>(custom, "CheckNextChar");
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
    u.PropertyFn(
        custom, "CharPos", 0, false, [](TObject *o, TArgs) { return Variant(thunk::SelfAs<TCustomDCParser>(o)->GetCharPos()); },
        [](TObject *o, TArgs a) { SetCharPosFn(thunk::SelfAs<TCustomDCParser>(o), GetRefVariant(a[0]).AsInteger()); });
    u.PropertyFn(
        custom, "TokenCharPos", 0, false,
        [](TObject *o, TArgs) { return Variant(thunk::SelfAs<TCustomDCParser>(o)->GetTokenCharPos()); },
        [](TObject *o, TArgs a) { SetTokenCharPosFn(thunk::SelfAs<TCustomDCParser>(o), GetRefVariant(a[0]).AsInteger()); });
    u.PropertyFn(
        custom, "LinePos", 0, false, [](TObject *o, TArgs) { return Variant(LinePosFn(thunk::SelfAs<TCustomDCParser>(o))); },
        [](TObject *o, TArgs a) { SetLinePosFn(thunk::SelfAs<TCustomDCParser>(o), GetRefVariant(a[0]).AsInteger()); });
    u.PropertyFn(custom, "SortedResWords", 0, false, [](TObject *o, TArgs) {
        return Variant(thunk::SelfAs<TCustomDCParser>(o)->SortedResWords().Strings().join(QLatin1Char('\n')));
    });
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

    u.PropertyFn(
        strings, "EOLIsSignificant", 0, false,
        [](TObject *o, TArgs) { return Variant(thunk::SelfAs<TStringsParser>(o)->EOLIsSignificant); },
        [](TObject *o, TArgs a) { thunk::SelfAs<TStringsParser>(o)->EOLIsSignificant = GetRefVariant(a[0]).AsBoolean(); });

    u.PropertyFn(module, "Defines", 0, false, [](TObject *o, TArgs) {
        return Variant(thunk::SelfAs<TModuleParser>(o)->Defines().Strings().join(QLatin1Char('\n')));
    });
    u.PropertyFn(module, "Directives", 0, false, [](TObject *o, TArgs) {
        return Variant(thunk::SelfAs<TModuleParser>(o)->Directives().Strings().join(QLatin1Char('\n')));
    });
    u.IndexedProperty<&TModuleParser::GetSkipFlag, &TModuleParser::SetSkipFlag>(module, "SkipFlag");
    u.PropertyFn(
        module, "IgnoreDefines", 0, false,
        [](TObject *o, TArgs) { return Variant(thunk::SelfAs<TModuleParser>(o)->IgnoreDefinesAsLine()); },
        [](TObject *o, TArgs a) {
            thunk::SelfAs<TModuleParser>(o)->SetIgnoreDefines(
                GetRefVariant(a[0]).AsString().split(QLatin1Char(';'), Qt::SkipEmptyParts));
        });
    u.PropertyFn(
        module, "PlatformKind", 0, false,
        [](TObject *o, TArgs) { return Variant(int(thunk::SelfAs<TModuleParser>(o)->PlatformKind())); },
        [](TObject *o, TArgs a) {
            const int kind = GetRefVariant(a[0]).AsInteger();
            if (kind != pkWindows && kind != pkLinux)
                throw ERangeError(QStringLiteral("PlatformKind %1 is neither pkWindows nor pkLinux").arg(kind));
            thunk::SelfAs<TModuleParser>(o)->SetPlatformKind(TPlatformKind(kind));
        });
    u.PropertyFn(module, "DelphiVer", 0, false,
                 [](TObject *o, TArgs) { return Variant(int(thunk::SelfAs<TModuleParser>(o)->GetDelphiVer())); });

    u.PropertyFn(
        include, "ParsedFileName", 0, false,
        [](TObject *o, TArgs) { return Variant(thunk::SelfAs<TDCIncludeParser>(o)->ParsedFileName); },
        [](TObject *o, TArgs a) { thunk::SelfAs<TDCIncludeParser>(o)->ParsedFileName = GetRefVariant(a[0]).AsString(); });
    u.PropertyFn(include, "InclFiles", 0, false,
                 [](TObject *o, TArgs) { return Variant(InclFilesText(thunk::SelfAs<TDCIncludeParser>(o))); });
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
    u.Event<TDCFileConfirm>();
    u.Event<TParseProc>();
}

} // namespace

TBindingUnit &Dcparser_d5()
{
    static TBindingUnit unit(QStringLiteral("Dcparser_d5"), Body);
    return unit;
}

} // namespace vel
