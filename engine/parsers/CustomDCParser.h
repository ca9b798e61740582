#pragma once
// The table-driven tokenizer: one table of 256 handlers per scanner state; the
// entry for the character under the cursor reads the next token. A language is
// its handlers, its reserved words and its case rule. The Pascal-like syntax
// lives here because the compiler stands on it; other syntaxes reuse the
// handlers (LanguageParsers.h).
#include "engine/parsers/ParserConsts.h"
#include "engine/parsers/SimpleParser.h"
#include "engine/parsers/SortedStrings.h"
#include "engine/parsers/TokenData.h"
#include "platform/rtl/SysUtils.h"
#include <QPoint>
#include <QStringList>
#include <array>
#include <bitset>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace vel {

// A set of table indexes (character codes 0..255).
class TByteSet {
public:
    constexpr TByteSet() = default;
    static TByteSet Range(unsigned from, unsigned to)
    {
        TByteSet s;
        for (unsigned c = from; c <= to && c < 256; ++c)
            s.FBits.set(c);
        return s;
    }
    static TByteSet Of(const char *chars)
    {
        TByteSet s;
        for (; *chars; ++chars)
            s.FBits.set(static_cast<unsigned char>(*chars));
        return s;
    }
    TByteSet operator|(const TByteSet &o) const { TByteSet s; s.FBits = FBits | o.FBits; return s; }
    bool Contains(unsigned c) const { return c < 256 && FBits.test(c); }

    static TByteSet IdentStart() { return Range('A', 'Z') | Range('a', 'z') | Of("_"); }
    static TByteSet Digits() { return Range('0', '9'); }
    static TByteSet Visible() { return Range(33, 255); }

private:
    std::bitset<256> FBits;
};

class TCustomDCParser : public TSimpleParser {
    VEL_CLASS(TCustomDCParser, TSimpleParser)
public:
    using TParseProc = qint32 (TCustomDCParser::*)();
    // (sender, token kind, colour bytes of the token, token text)
    using TGetColorDataEvent = std::function<void(TCustomDCParser *, qint32, QByteArray &, const QString &)>;

    explicit TCustomDCParser(TComponent *owner = nullptr);
    ~TCustomDCParser() override;

    // ---- The text and the position in it ----
    // Scans a zero-terminated text the caller keeps alive.
    void SetLinePtr(const QChar *text);
    // Scans a copy of Text (shared, so cheap); the parser keeps it alive.
    void SetLinePtr(const QString &text);
    const QChar *TokenPtr() const { return reinterpret_cast<const QChar *>(FTokenPtr); }
    const QChar *SourcePtr() const { return reinterpret_cast<const QChar *>(FSourcePtr); }
    const QChar *LinePtr() const { return reinterpret_cast<const QChar *>(FLinePtr); }
    qint32 Token() const { return FToken; }
    qint32 ParserState() const { return FParserState; }
    void SetParserState(qint32 state) { FParserState = state; }
    qint32 ResWordID() const { return FResWordID; }
    bool UnterminatedString() const { return FUnterminatedString; }
    qint32 GetCharPos() const { return qint32(FSourcePtr - FLinePtr); }
    void SetCharPos(qint32 n) { FSourcePtr = FLinePtr + n; }
    qint32 GetTokenCharPos() const { return qint32(FTokenPtr - FLinePtr); }
    void SetTokenCharPos(qint32 n) { FTokenPtr = FLinePtr + n; }
    virtual void SetLinePos(qint32 n);

    // ---- Reserved words ----
    const QStringList &ResWords() const { return FResWords; }
    void SetResWords(const QStringList &words);
    const TSortedStrings<> &SortedResWords() const { return FSortedResWords; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);
    bool FindResWord(QStringView text);
    virtual void UpdateSettings();
    void OnChange();
    void Loaded() override;

    // ---- Scanning ----
    virtual qint32 NextToken();
    qint32 SimpleNextToken();
    qint32 NextValidToken();
    virtual QString TokenString() const;
    QString NextTokenStr();
    QString NextValidTokenStr();
    qint32 PeekToken();
    QString PeekTokenStr();
    QString PeekValidTokenStr();
    qint32 SkipTokens(int n);
    bool ParserEOF() const { return FToken == tokEOF; }
    bool IsTokenChar(QChar c) const;
    bool IsTokenResWord(qint32 id) const { return FToken == tokResWord && FResWordID == id; }
    bool IsNextTokenChar(QChar c);
    bool IsNextTokenResWord(qint32 id);
    bool IsPeekTokenChar(QChar c);
    bool IsPeekTokenResWord(qint32 id);
    bool SkipToChar(QChar c);
    bool SkipToResWord(qint32 id);
    bool SkipToCharOrEol(QChar c);

    // ---- Errors: the message with " Строка:%d, Столбец:%d. " appended ----
    void CheckChar(QChar c);
    void CheckNextChar(QChar c);
    void CheckResWord(qint32 id);
    void CheckNextResWord(qint32 id);
    [[noreturn]] void Error(const QString &message);
    [[noreturn]] void ErrorFmt(const QString &format, std::initializer_list<TVarRec> args);
    virtual QPoint GetErrorPoint() const;  // (column, line), both 1-based
    virtual QString GetErrorDesc() const { return {}; }

    // ---- Saved states ----
    int PushState();
    qint32 PopState();
    int SoftPushState();
    bool SoftPopState();
    bool SinglePop();
    int GetInternalState() const { return int(FStates.size()) - 1; }
    void SetInternalState(int index);

    // ---- Tables ----
    void RegisterProc(std::initializer_list<qint32> states, const TByteSet &chars, TParseProc proc);
    template <class D>
    void RegisterProc(std::initializer_list<qint32> states, const TByteSet &chars, qint32 (D::*proc)())
    {
        RegisterProc(states, chars, static_cast<TParseProc>(proc));
    }
    template <class P>
    void RegisterNormalProc(const TByteSet &chars, P proc) { RegisterProc({psNormal}, chars, proc); }
    void ClearParserStates();
    void InitEolState(qint32 state);
    virtual void InitCommon();

    // ---- Syntaxes ----
    void InitDelphiSyntax();
    void InitDFMSyntax();
    void InitVBSyntax();
    void InitJScrSyntax();
    void InitJSSyntax();
    void InitCSyntax();
    void InitCppSyntax();

    // ---- Colouring ----
    qint32 ColorString(const QString &text, qint32 state, QByteArray &colours) override;
    virtual void DoGetColorData(qint32 kind, const QString &text, QByteArray &colours);
    TGetColorDataEvent OnGetColorData;

    // ---- Handlers: each reads one token from SourcePtr and returns its kind ----
    qint32 ParseWhiteChar();
    qint32 ParseIdentifier();
    qint32 ParseIdentifierEx(bool (*otherChars)(char16_t));
    qint32 ParseDelphiIdentifier();
    qint32 ParseVBIdentifier();
    qint32 ParseNumConst();
    qint32 ParseHexConst();
    qint32 ParseJHexConst();
    qint32 ParseCHexConst();
    qint32 ParseVBHexConst();
    qint32 ParseCNumConst();
    qint32 ParseCSuffixes();
    void SkipDigits();
    void SkipHexDigits();
    qint32 ParseStrConst();
    qint32 ParseCharConst();
    qint32 ParseUniStrConst(char16_t quote);
    qint32 ParseVBStrConst();
    qint32 ParseCStrConst();
    virtual qint32 ParseComment();
    qint32 ParseCComment();
    qint32 ParseComplexComment();
    qint32 ParseComplexCommentEnd();
    qint32 ParseJscrComment();
    qint32 ParseJScrCommentEnd();
    qint32 ParseUniComplexCommentEnd(char16_t close);
    qint32 RestIsComment();
    qint32 ParseDefines();
    qint32 ParseAsm();
    qint32 ParseAsmComment();
    qint32 ParseAsmCComment();
    qint32 ParseAsmComplexComment();
    qint32 ParseAsmComplexCommentEnd();
    bool NextWordIsEnd() const;
    qint32 Parse1013Eol();
    qint32 Parse1310Eol();
    qint32 ParseEol(char16_t other);

protected:
    // The raw text of the current token.
    QStringView RawToken() const { return QStringView(FTokenPtr, FSourcePtr - FTokenPtr); }
    char16_t Cur() const { return *FSourcePtr; }
    char16_t At(int n) const;  // the character n ahead, never past the terminating 0
    // The character before SourcePtr on the current line; 0 at the line start.
    char16_t Prev() const { return FSourcePtr > FLinePtr ? FSourcePtr[-1] : 0; }
    void Pass() { ++FSourcePtr; }
    // Sets the three pointers without the "already there" shortcut.
    void PlaceAt(const char16_t *text);
    void SetToken(qint32 token) { FToken = token; }
    void SetWords(std::initializer_list<const char *> words);

    // Saved-state hooks.
    virtual std::unique_ptr<TTokenData> CreateTokenData() const;
    virtual void StateToTokenData(TTokenData &record) const;
    virtual void TokenDataToState(const TTokenData &record);
    virtual void UpdateLinePtr() {}
    TTokenData &TopRecord() { return *FStates.back(); }
    // The soft record the last SoftPopState restored without popping it.
    TTokenData *LastLeftRecord() const { return FLastLeftRecord; }

    const char16_t *FTokenPtr;
    const char16_t *FSourcePtr;
    const char16_t *FLinePtr;
    qint32 FToken = tokNone;
    qint32 FParserState = psNormal;
    qint32 FResWordID = 0;
    bool FUnterminatedString = false;
    qint32 FCommentWordID = -1;
    qint32 FConditionalDepth = -1;
    quint32 FSkipMask = 0;

private:
    using TStateTable = std::array<TParseProc, 256>;
    void CheckEnoughStates(qint32 state);
    [[noreturn]] void StateIndexError() const;
    int HashOf(QStringView s) const;
    qint32 ReadStringPieces();
    void RegisterPascalHandlers(bool hexConstants);

    QString FText;  // keeps the text of SetLinePtr(QString) alive
    std::vector<QString> FEarlierTexts;  // texts that saved states still point into
    std::vector<std::unique_ptr<TStateTable>> FTables;
    std::vector<std::unique_ptr<TTokenData>> FStates;
    TTokenData *FLastLeftRecord = nullptr;
    QStringList FResWords;
    TSortedStrings<> FSortedResWords;
    bool FCaseSensitive = false;
    struct BucketEntry {
        QString Word;
        int Index;
    };
    std::array<std::vector<BucketEntry>, HASHSIZE> FBuckets;
};

// Advances a character pointer by one.
inline void DCIncPtr(const QChar *&p) { ++p; }

// The value of Text with '.' as the decimal separator, whatever the locale.
// Raises EConvertError for text that is not a number.
long double GetFloatFromString(const QString &text);

} // namespace vel
