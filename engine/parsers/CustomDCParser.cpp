// TCustomDCParser: the table-driven tokenizer (256 handlers per scanner state), its number and
// identifier readers, and TSimpleParser.
#include "engine/parsers/CustomDCParser.h"
#include "platform/rtl/TextAppend.h"
#include "engine/parsers/DelphiWords.h"
#include "platform/rtl/SysUtils.h"
#include <charconv>

namespace vel {

// Cuts text into tokens by looking up the character under the cursor in the table of the current
// scanner state and calling the handler found there. SimpleNextToken sets FTokenPtr to the token
// start, the handler moves FSourcePtr to its end and returns a kind, and the text between the two
// pointers is the token. Handlers may also change FParserState, which lets a comment or asm block
// carry on across lines and across ColorString calls. A syntax has to be set up before scanning:
// its words go into hash buckets and its handlers into the tables. Saved states hold raw pointers
// into the text, so that text must outlive them.
VEL_PUBLISHED(TSimpleParser) {}
VEL_PUBLISHED(TCustomDCParser) {}

namespace {

// A lone terminator that stands in for "no text", so the three pointers can be read even before
// SetLinePtr; scanning it gives tokEOF.
const char16_t kEmptyText[1] = {0};

} // namespace

// Checks the whole shape of the number by hand first, then lets from_chars compute the value. The
// check keeps out words such as "inf" and "nan", which from_chars would accept.
long double GetFloatFromString(const QString &text)
{
    // Our own reading, so no process-wide decimal separator is touched.
    const QByteArray s = text.trimmed().toLatin1();
    const char *p = s.constData();
    const char *end = p + s.size();
    const char *q = p;
    if (q < end && (*q == '+' || *q == '-'))
        ++q;
    // Digits on both sides of the point share one count, so "5." and ".5" pass while "." alone
    // does not.
    int mantissaDigits = 0;
    while (q < end && *q >= '0' && *q <= '9') { ++q; ++mantissaDigits; }
    if (q < end && *q == '.') {
        ++q;
        while (q < end && *q >= '0' && *q <= '9') { ++q; ++mantissaDigits; }
    }
    bool ok = mantissaDigits > 0;
    if (ok && q < end && (*q == 'e' || *q == 'E')) {
        ++q;
        if (q < end && (*q == '+' || *q == '-'))
            ++q;
        int expDigits = 0;
        while (q < end && *q >= '0' && *q <= '9') { ++q; ++expDigits; }
        // An exponent mark needs at least one digit after it: "1e" and "1e+" are rejected here.
        ok = expDigits > 0;
    }
    long double value = 0;
    if (ok && q == end) {
        // from_chars takes a leading '-' but not a '+', so the plus is stepped over: "+1.5e3" is
        // read from the '1' and gives 1500.
        const char *from = (*p == '+') ? p + 1 : p;
        auto r = std::from_chars(from, end, value, std::chars_format::general);
        // A value out of range for long double sets r.ec, so it ends in the same exception as
        // malformed text.
        ok = r.ec == std::errc() && r.ptr == end;
    } else {
        ok = false;
    }
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

TCustomDCParser::TCustomDCParser(TComponent *owner)
    : TSimpleParser(owner), FTokenPtr(kEmptyText), FSourcePtr(kEmptyText), FLinePtr(kEmptyText)
{
}

TCustomDCParser::~TCustomDCParser() = default;

// ---- Text ----

void TCustomDCParser::SetLinePtr(const QChar *text)
{
    const auto *t = reinterpret_cast<const char16_t *>(text);
    // Being handed the current position is a no-op: the token and the line start stay as they are,
    // so columns keep counting from the same line.
    if (t == FSourcePtr)
        return;
    PlaceAt(t);
}

void TCustomDCParser::SetLinePtr(const QString &text)
{
    // Saved states, and the position after popping them, may point into the
    // texts given before; those live until no state is left.
    if (FStates.empty())
        FEarlierTexts.clear();
    else
        FEarlierTexts.push_back(FText);
    // QString shares its buffer, so the copy kept in FEarlierTexts still holds the very characters
    // that saved pointers refer to after FText is replaced.
    FText = text;
    PlaceAt(TerminatedText(FText));
}

// Null becomes the empty text. FParserState and LinePos are left alone, so a caller starting an
// unrelated text has to set them itself.
void TCustomDCParser::PlaceAt(const char16_t *text)
{
    FSourcePtr = FLinePtr = FTokenPtr = text ? text : kEmptyText;
    FToken = tokNone;
}

void TCustomDCParser::SetLinePos(qint32 n) { LinePos = n; }

// Checks each character before the one asked for, so a short text gives 0: At(2) on "7" finds the
// terminator at index 1 and stops there.
char16_t TCustomDCParser::At(int n) const
{
    for (int i = 0; i < n; ++i)
        if (FSourcePtr[i] == 0)
            return 0;
    return FSourcePtr[n];
}

// ---- Reserved words ----

void TCustomDCParser::SetResWords(const QStringList &words)
{
    FResWords = words;
    OnChange();
}

void TCustomDCParser::SetWords(std::initializer_list<const char *> words)
{
    QStringList list;
    list.reserve(int(words.size()));
    for (const char *w : words)
        list << QString::fromLatin1(w);
    SetResWords(list);
}

void TCustomDCParser::SetCaseSensitive(bool value)
{
    FCaseSensitive = value;
    OnChange();
}

// Rebuilds the lookup before telling the listeners, so a listener that scans at once sees the new
// words.
void TCustomDCParser::OnChange()
{
    UpdateSettings();
    NotifyListeners();
}

// Words assigned during loading were stored but not indexed, because UpdateSettings returns early
// then; this call makes up for it.
void TCustomDCParser::Loaded()
{
    inherited::Loaded();
    UpdateSettings();
}

// Folds ASCII letters to upper case while hashing, so "if" and "IF" share a bucket whatever the
// case rule. For "if" h starts at 1, becomes (1 ^ 73) * 2 = 144, then (144 ^ 70) * 2 = 428, and
// 428 >> 1 gives bucket 214.
int TCustomDCParser::HashOf(QStringView s) const
{
    quint32 h = quint32(s.size() - 1);
    for (QChar ch : s) {
        quint32 c = ch.unicode();
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        h = (h ^ c) * 2u;
    }
    return int((h >> 1) & 255u);
}

// Rebuilds the sorted list and the buckets from FResWords. A word's ID is its index in
// FSortedResWords, not in the list that was given, so IDs taken before a change of words may no
// longer fit.
void TCustomDCParser::UpdateSettings()
{
    if (IsLoading())
        return;
    FSortedResWords.Clear();
    for (const QString &w : FResWords) {
        const QString t = w.trimmed();
        if (!t.isEmpty())
            FSortedResWords.Add(t);
    }
    // Old entries must go first, since they carry indexes into the previous sorted list.
    for (auto &b : FBuckets)
        b.clear();
    for (int i = 0; i < FSortedResWords.Count(); ++i)
        FBuckets[std::size_t(HashOf(FSortedResWords[i]))].push_back({FSortedResWords[i], i});
}

// FResWordID is written even when the case rule then turns the match down, and keeps its former
// value when nothing matches. It therefore means something only together with tokResWord, which is
// why IsTokenResWord tests both.
bool TCustomDCParser::FindResWord(QStringView text)
{
    for (const BucketEntry &e : FBuckets[std::size_t(HashOf(text))]) {
        if (SameNoCase(e.Word, text)) {
            FResWordID = e.Index;
            return !FCaseSensitive || e.Word == text;
        }
    }
    return false;
}

// ---- Dispatch ----

qint32 TCustomDCParser::SimpleNextToken()
{
    qint32 result;
    do {
        // Set anew on each round, so skipped blanks and line ends do not become part of the token.
        FTokenPtr = FSourcePtr;
        const char16_t c = *FSourcePtr;
        // The cursor stays on the terminator, so further calls keep returning tokEOF. This test
        // also comes before the table lookup, so an empty text needs no tables.
        if (c == 0) {
            result = tokEOF;
            break;
        }
        // Checked on every round because the state can be set from outside to a number no table
        // was registered for.
        if (FParserState < 0 || std::size_t(FParserState) >= FTables.size())
            StateIndexError();
        const TParseProc proc = (*FTables[std::size_t(FParserState)])[CharIndex(c)];
        if (proc) {
            result = (this->*proc)();
        } else {
            ++FSourcePtr;
            result = tokNone;
        }
    } while (result == tokNone);
    FToken = result;
    return result;
}

void TCustomDCParser::StateIndexError() const
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(FParserState));
}

qint32 TCustomDCParser::NextToken() { return SimpleNextToken(); }

// Passes over tokComment alone; preprocessor and assembler tokens are still returned.
qint32 TCustomDCParser::NextValidToken()
{
    do
        NextToken();
    while (FToken == tokComment);
    return FToken;
}

QString TCustomDCParser::TokenString() const { return RawToken().toString(); }

QString TCustomDCParser::NextTokenStr()
{
    NextToken();
    return TokenString();
}

QString TCustomDCParser::NextValidTokenStr()
{
    NextValidToken();
    return TokenString();
}

// The result is taken before PopState, which puts back the former token, position and scanner
// state.
qint32 TCustomDCParser::PeekToken()
{
    PushState();
    const qint32 r = NextToken();
    PopState();
    return r;
}

QString TCustomDCParser::PeekTokenStr()
{
    PushState();
    // TokenString reads between the live pointers, so the text has to be copied out before the pop
    // moves them back.
    const QString s = NextTokenStr();
    PopState();
    return s;
}

QString TCustomDCParser::PeekValidTokenStr()
{
    PushState();
    const QString s = NextValidTokenStr();
    PopState();
    return s;
}

// With n of zero or less nothing is read and the current token's kind comes back.
qint32 TCustomDCParser::SkipTokens(int n)
{
    qint32 r = FToken;
    for (int i = 0; i < n; ++i)
        r = NextToken();
    return r;
}

// Compares the first character of a tokWhiteChar token, so a quote or bracket that opened a string
// or comment does not match.
bool TCustomDCParser::IsTokenChar(QChar c) const
{
    return FToken == tokWhiteChar && *FTokenPtr == c.unicode();
}

// Looks at the very next token, comments included; CheckNextChar, by contrast, skips comments
// first.
bool TCustomDCParser::IsNextTokenChar(QChar c)
{
    NextToken();
    return IsTokenChar(c);
}

bool TCustomDCParser::IsNextTokenResWord(qint32 id)
{
    NextToken();
    return IsTokenResWord(id);
}

bool TCustomDCParser::IsPeekTokenChar(QChar c)
{
    PushState();
    const bool r = IsNextTokenChar(c);
    PopState();
    return r;
}

bool TCustomDCParser::IsPeekTokenResWord(qint32 id)
{
    PushState();
    const bool r = IsNextTokenResWord(id);
    PopState();
    return r;
}

// Tests the current token before moving, so a second call stays on the same character. Matches are
// made on whole tokens, so the character inside a string or comment is passed over.
bool TCustomDCParser::SkipToChar(QChar c)
{
    while (FToken != tokEOF && !IsTokenChar(c))
        NextToken();
    return FToken != tokEOF;
}

bool TCustomDCParser::SkipToResWord(qint32 id)
{
    while (FToken != tokEOF && !IsTokenResWord(id))
        NextToken();
    return FToken != tokEOF;
}

// Moves the raw cursor without making tokens and leaves it on the target, not past it. On failure
// it rests on the line end or terminator, which the next dispatch then handles.
bool TCustomDCParser::SkipToCharOrEol(QChar c)
{
    const char16_t target = c.unicode();
    for (;;) {
        const char16_t ch = *FSourcePtr;
        if (ch == target)
            return true;
        if (!IsValidChar(ch))
            return false;
        ++FSourcePtr;
    }
}

// ---- Errors ----

QPoint TCustomDCParser::GetErrorPoint() const { return QPoint(GetTokenCharPos() + 1, LinePos + 1); }

void TCustomDCParser::Error(const QString &message)
{
    const QPoint p = GetErrorPoint();
    // The arg calls bind to the literal alone, so a percent sign in the message is left as it is.
    throw Exception(message + QStringLiteral(" Строка:%1, Столбец:%2. ").arg(p.y()).arg(p.x()) + GetErrorDesc());
}

void TCustomDCParser::ErrorFmt(const QString &format, std::initializer_list<TVarRec> args)
{
    // The caller's arguments are filled in first, so text taken from the
    // script never acts as a format pattern.
    Error(Format(format, args));
}

void TCustomDCParser::CheckChar(QChar c)
{
    if (!IsTokenChar(c))
        ErrorFmt(SCharExpected, {c});
}

void TCustomDCParser::CheckNextChar(QChar c)
{
    NextValidToken();
    CheckChar(c);
}

void TCustomDCParser::CheckResWord(qint32 id)
{
    // An ID outside the sorted list is reported with an empty name instead of being used as an
    // index.
    if (!IsTokenResWord(id))
        ErrorFmt(SSymbolExpected, {id >= 0 && id < FSortedResWords.Count() ? FSortedResWords[id] : QString()});
}

void TCustomDCParser::CheckNextResWord(qint32 id)
{
    NextValidToken();
    CheckResWord(id);
}

// ---- Saved states ----

std::unique_ptr<TTokenData> TCustomDCParser::CreateTokenData() const { return std::make_unique<TTokenData>(); }

// Positions are stored as offsets from the line start, next to the line pointer itself, so
// TokenDataToState can rebuild them from whatever line start is current then.
void TCustomDCParser::StateToTokenData(TTokenData &r) const
{
    r.ConditionalDepth = FConditionalDepth;
    r.SkipMask = FSkipMask;
    r.Token = FToken;
    r.ParserState = FParserState;
    r.LinePos = LinePos;
    r.CharPos = GetCharPos();
    r.TokenCharPos = GetTokenCharPos();
    r.LinePtr = FLinePtr;
    r.ResWordID = FResWordID;
}

void TCustomDCParser::TokenDataToState(const TTokenData &r)
{
    FConditionalDepth = r.ConditionalDepth;
    FSkipMask = r.SkipMask;
    LinePos = r.LinePos;
    // PlaceAt resets the token and all three pointers, so it has to run before they are restored.
    // UpdateLinePtr comes next, and the offsets are applied to the FLinePtr it leaves.
    PlaceAt(r.LinePtr);
    UpdateLinePtr();
    FSourcePtr = FLinePtr + r.CharPos;
    FTokenPtr = FLinePtr + r.TokenCharPos;
    FToken = r.Token;
    FParserState = r.ParserState;
    FResWordID = r.ResWordID;
}

// Saves a hard record, the kind at which PopState stops. The returned index can be given to
// SetInternalState; the first record has index 0.
int TCustomDCParser::PushState()
{
    auto r = CreateTokenData();
    StateToTokenData(*r);
    r->Soft = false;
    FStates.push_back(std::move(r));
    return GetInternalState();
}

// Saves a soft record, which PopState runs through on its way to the hard one below.
int TCustomDCParser::SoftPushState()
{
    auto r = CreateTokenData();
    StateToTokenData(*r);
    r->Soft = true;
    FStates.push_back(std::move(r));
    return GetInternalState();
}

bool TCustomDCParser::SinglePop()
{
    if (FStates.empty())
        Error(QStringLiteral("Список токенов пуст"));
    TTokenData &top = *FStates.back();
    // The hook runs while the record is still on the stack and the parser still holds the state
    // being left.
    top.ProcessSinglePop(*this);
    TokenDataToState(top);
    const bool soft = top.Soft;
    FStates.pop_back();
    return soft;
}

// Pops soft records until one hard record has been popped too. With hard, soft, soft on the stack,
// all three go and the state of the hard one remains. Without a hard record the loop empties the
// stack and ends in the error.
qint32 TCustomDCParser::PopState()
{
    while (SinglePop()) {
    }
    return FToken;
}

bool TCustomDCParser::SoftPopState()
{
    if (FStates.empty())
        Error(QStringLiteral("Список токенов пуст"));
    if (FStates.back()->Soft) {
        SinglePop();
        return true;
    }
    // The included text ended inside a look-ahead: continue after the include
    // directive, keeping every record for the look-ahead's pop. A record left
    // this way is not used again, so a look-ahead that runs past the ends of
    // two nested includes returns to the right text each time.
    for (auto i = FStates.size() - 1; i-- > 0;) {
        TTokenData &r = *FStates[i];
        if (r.Soft && !r.Left) {
            TokenDataToState(r);
            r.Left = true;
            FLastLeftRecord = &r;
            return false;
        }
    }
    Error(QStringLiteral("Список токенов пуст"));
}

// Record Index is popped as well: with three records, SetInternalState(1) pops records 2 and 1 and
// leaves one.
void TCustomDCParser::SetInternalState(int index)
{
    if (index > GetInternalState())
        Error(QStringLiteral("Состояние в будущем"));
    if (index < 0)
        Error(QStringLiteral("Список токенов пуст"));
    // Popping through every record undoes what the discarded records recorded
    // (include buffers opened or closed) and leaves record Index restored.
    while (GetInternalState() >= index)
        SinglePop();
}

// ---- Tables ----

void TCustomDCParser::CheckEnoughStates(qint32 state)
{
    while (FTables.size() <= std::size_t(state)) {
        auto t = std::make_unique<TStateTable>();
        t->fill(nullptr);
        FTables.push_back(std::move(t));
    }
}

// The last registration for a character wins. Broad sets such as Visible must therefore come
// before the single characters that need their own handler.
void TCustomDCParser::RegisterProc(std::initializer_list<qint32> states, const TByteSet &chars, TParseProc proc)
{
    for (qint32 s : states) {
        CheckEnoughStates(s);
        TStateTable &t = *FTables[std::size_t(s)];
        for (unsigned c = 0; c < 256; ++c)
            if (chars.Contains(c))
                t[c] = proc;
    }
}

void TCustomDCParser::ClearParserStates() { FTables.clear(); }

// Each starting character is paired with its partner, so CR LF and LF CR both count as one line
// end.
void TCustomDCParser::InitEolState(qint32 state)
{
    RegisterProc({state}, TByteSet::Of("\r"), &TCustomDCParser::Parse1310Eol);
    RegisterProc({state}, TByteSet::Of("\n"), &TCustomDCParser::Parse1013Eol);
}

// Makes each visible character a token of its own as a fallback. Codes up to 32 get no handler
// apart from the line ends, so blanks are skipped.
void TCustomDCParser::InitCommon()
{
    RegisterProc({psNormal}, TByteSet::Visible(), &TCustomDCParser::ParseWhiteChar);
    InitEolState(psNormal);
}

void TCustomDCParser::InitDelphiSyntax()
{
    QStringList words;
    for (const std::string_view w : kDelphiWords)
        words << QString::fromLatin1(w.data(), qsizetype(w.size()));
    SetResWords(words);
    InitCommon();
    RegisterPascalHandlers(true);
    const TByteSet visible = TByteSet::Visible();
    // Must come before the '/', '{' and '(' entries for psAsm below, which it would otherwise
    // overwrite. psAsmCComment needs no more than '/', because ParseAsm enters it with the cursor
    // on a slash and ParseAsmCComment leaves it at once.
    RegisterProc({psAsm}, visible, &TCustomDCParser::ParseAsm);
    RegisterProc({psAsm, psAsmCComment}, TByteSet::Of("/"), &TCustomDCParser::ParseAsmCComment);
    RegisterProc({psAsm}, TByteSet::Of("{"), &TCustomDCParser::ParseAsmComment);
    RegisterProc({psAsmComment}, visible, &TCustomDCParser::ParseAsmComment);
    RegisterProc({psAsm}, TByteSet::Of("("), &TCustomDCParser::ParseAsmComplexComment);
    RegisterProc({psAsmComment2}, visible, &TCustomDCParser::ParseAsmComplexCommentEnd);
    // Line ends inside asm blocks count too, so positions after a block stay right.
    InitEolState(psAsm);
    InitEolState(psAsmComment);
    InitEolState(psAsmComment2);
}

void TCustomDCParser::RegisterPascalHandlers(bool hexConstants)
{
    // Shared by the script language and form text; only the script language
    // has $hex numbers.
    const TByteSet visible = TByteSet::Visible();
    RegisterProc({psNormal}, TByteSet::Of("'"), &TCustomDCParser::ParseStrConst);
    RegisterProc({psNormal}, TByteSet::Of("{"), &TCustomDCParser::ParseComment);
    // The opening and the continuing lines can share a handler because ParseComment searches from
    // the cursor on and does not expect a '{' there.
    RegisterProc({psComment}, visible, &TCustomDCParser::ParseComment);
    RegisterProc({psNormal}, TByteSet::IdentStart(), &TCustomDCParser::ParseDelphiIdentifier);
    if (hexConstants)
        RegisterProc({psNormal}, TByteSet::Of("$"), &TCustomDCParser::ParseHexConst);
    RegisterProc({psNormal}, TByteSet::Digits(), &TCustomDCParser::ParseNumConst);
    RegisterProc({psNormal}, TByteSet::Of("/"), &TCustomDCParser::ParseCComment);
    RegisterProc({psNormal}, TByteSet::Of("("), &TCustomDCParser::ParseComplexComment);
    RegisterProc({psNormal}, TByteSet::Of("#"), &TCustomDCParser::ParseCharConst);
    RegisterProc({psComment2}, visible, &TCustomDCParser::ParseComplexCommentEnd);
    InitEolState(psComment2);
    InitEolState(psComment);
}

// ---- Colouring ----

qint32 TCustomDCParser::ColorString(const QString &text, qint32 state, QByteArray &colours)
{
    if (text.isEmpty()) {
        colours.clear();
        return state;
    }
    FParserState = state;
    SetLinePtr(text);
    // Offsets are taken from this fixed start, since a line end inside the text moves FLinePtr.
    const char16_t *base = FLinePtr;
    colours.fill('\0', text.size());
    while (SimpleNextToken() != tokEOF) {
        const auto from = FTokenPtr - base;
        const auto len = FSourcePtr - FTokenPtr;
        if (from < 0 || from + len > colours.size())
            break;
        if (OnGetColorData) {
            QByteArray c(len, char(FToken));
            DoGetColorData(FToken, RawToken().toString(), c);
            std::copy(c.begin(), c.end(), colours.begin() + from);
        } else {
            std::fill(colours.begin() + from, colours.begin() + from + len, char(FToken));
        }
    }
    return FParserState;
}

void TCustomDCParser::DoGetColorData(qint32 kind, const QString &text, QByteArray &colours)
{
    if (OnGetColorData)
        OnGetColorData(this, kind, colours, text);
    // The listener may resize the array. ColorString copies all of it into the token's range, so
    // the length is brought back to that of the text.
    if (colours.size() > text.size())
        colours.truncate(text.size());
    else if (colours.size() < text.size())
        colours.append(text.size() - colours.size(), char(kind));
}

// ---- Handlers ----

qint32 TCustomDCParser::ParseWhiteChar()
{
    const char16_t c = *FSourcePtr++;
    // Keep a surrogate pair together in one token.
    if (QChar::isHighSurrogate(c) && QChar::isLowSurrogate(*FSourcePtr))
        ++FSourcePtr;
    return tokWhiteChar;
}

// The first character is taken unchecked, as the table entry already chose it. otherChars must
// reject 0, or the scan would run past the terminator.
qint32 TCustomDCParser::ParseIdentifierEx(bool (*otherChars)(char16_t))
{
    if (*FSourcePtr)
        ++FSourcePtr;
    while (otherChars(*FSourcePtr))
        ++FSourcePtr;
    return FindResWord(RawToken()) ? tokResWord : tokSymbol;
}

qint32 TCustomDCParser::ParseIdentifier()
{
    return ParseIdentifierEx([](char16_t c) { return IsOtherIdentChar(c); });
}

qint32 TCustomDCParser::ParseDelphiIdentifier()
{
    const qint32 r = ParseIdentifier();
    // Switches tables right after the word, so what follows is read as assembler. "asm" has to be
    // in the reserved words for this to happen.
    if (r == tokResWord && FParserState == psNormal && SameNoCase(RawToken(), u"asm"))
        FParserState = psAsm;
    return r;
}

qint32 TCustomDCParser::ParseVBIdentifier()
{
    const qint32 r = ParseIdentifier();
    // FCommentWordID is -1 unless a syntax sets it, and no word has that index. On a match the
    // token grows from the comment word to the line end.
    if (r == tokResWord && FResWordID == FCommentWordID)
        return RestIsComment();
    return r;
}

void TCustomDCParser::SkipDigits()
{
    while (IsDigit(*FSourcePtr))
        ++FSourcePtr;
}

void TCustomDCParser::SkipHexDigits()
{
    while (IsHexDigit(*FSourcePtr))
        ++FSourcePtr;
}

qint32 TCustomDCParser::ParseNumConst()
{
    auto readExponent = [this] {
        if (Cur() == 'E' || Cur() == 'e') {
            Pass();
            if (Cur() == '+' || Cur() == '-')
                Pass();
            SkipDigits();
        }
    };
    Pass();
    SkipDigits();
    // A point belongs to the number only if a digit follows, so "1..9" gives the integer 1 and
    // leaves both points for later tokens.
    if (Cur() == '.' && IsDigit(At(1))) {
        Pass();
        SkipDigits();
        readExponent();
        return tokFloat;
    }
    if (Cur() == 'E' || Cur() == 'e') {
        readExponent();
        return tokFloat;
    }
    return tokInteger;
}

qint32 TCustomDCParser::ParseHexConst()
{
    Pass();
    SkipHexDigits();
    return tokInteger;
}

qint32 TCustomDCParser::ParseJHexConst()
{
    // "0x1F" is read whole. In "0xg" no hex digit follows, so the first character becomes a token
    // by itself and the next one starts at the 'x'.
    if (At(1) == 'x') {
        if (IsHexDigit(At(2))) {
            FSourcePtr += 2;
            SkipHexDigits();
            return tokInteger;
        }
        Pass();
        return tokWhiteChar;
    }
    return ParseNumConst();
}

qint32 TCustomDCParser::ParseCHexConst()
{
    const qint32 r = ParseJHexConst();
    if (r == tokInteger)
        ParseCSuffixes();
    return r;
}

qint32 TCustomDCParser::ParseCNumConst()
{
    const qint32 r = ParseNumConst();
    if (r == tokInteger)
        ParseCSuffixes();
    return r;
}

// The first suffix that fits wins, so longer ones stand before their own beginnings: for "10ul",
// an earlier "u" would leave the 'l' behind as a separate token.
qint32 TCustomDCParser::ParseCSuffixes()
{
    static const char *const suffixes[cCppSuffixesSize] = {
        "ui64", "i64", "i32", "i16", "i8", "ul", "lu", "Ul", "lU", "uL", "Lu", "LU", "UL", "U", "u", "L", "l"};
    for (const char *s : suffixes) {
        int n = 0;
        while (s[n] && FSourcePtr[n] == char16_t(s[n]))
            ++n;
        if (!s[n]) {
            FSourcePtr += n;
            break;
        }
    }
    return tokInteger;
}

// Without an H after it, the first character stands alone as tokWhiteChar.
qint32 TCustomDCParser::ParseVBHexConst()
{
    Pass();
    if (Cur() == 'H' || Cur() == 'h') {
        Pass();
        SkipHexDigits();
        return tokInteger;
    }
    return tokWhiteChar;
}

// A doubled quote continues the string. In 'it''s' the search stops at the second quote, sees a
// third right after it and goes on to the last one. When the line ends first, the token is still
// tokString and FUnterminatedString is set.
qint32 TCustomDCParser::ParseUniStrConst(char16_t quote)
{
    bool found;
    do {
        Pass();
        found = SkipToCharOrEol(QChar(quote));
        if (found)
            Pass();
    } while (found && Cur() == quote);
    FUnterminatedString = !found;
    return tokString;
}

qint32 TCustomDCParser::ParseStrConst()
{
    ParseUniStrConst('\'');
    return ReadStringPieces();
}

qint32 TCustomDCParser::ParseCharConst()
{
    // A chain of character codes alone never reaches ParseUniStrConst, so the flag of an earlier
    // string has to be cleared here.
    FUnterminatedString = false;
    return ReadStringPieces();
}

// 'a'#13#10'b' comes out as a single tokString. Each round passes at least one character, so the
// loop ends.
qint32 TCustomDCParser::ReadStringPieces()
{
    // Character codes and quoted pieces glued together form one string; a loop
    // rather than mutual calls, so a long chain cannot exhaust the stack.
    for (;;) {
        if (Cur() == '#') {
            Pass();
            if (Cur() == '$') {
                Pass();
                SkipHexDigits();
            } else {
                SkipDigits();
            }
        } else if (Cur() == '\'') {
            ParseUniStrConst('\'');
        } else {
            return tokString;
        }
    }
}

qint32 TCustomDCParser::ParseVBStrConst() { return ParseUniStrConst('"'); }

qint32 TCustomDCParser::ParseCStrConst()
{
    const char16_t quote = Cur();
    const char16_t *open = FSourcePtr;
    for (;;) {
        Pass();
        if (!SkipToCharOrEol(QChar(quote)))
            return tokString;
        // A quote after an odd run of backslashes is escaped, after an even run it closes: \"
        // continues the string, \\" ends it. The count stops at the opening quote so it cannot run
        // into earlier text.
        int backslashes = 0;
        for (const char16_t *p = FSourcePtr - 1; p > open && *p == '\\'; --p)
            ++backslashes;
        if (backslashes % 2 == 0)
            break;
    }
    Pass();
    return tokString;
}

// Gives one comment token per line. Without a '}' on this line the state becomes psComment, and
// the next line comes back here.
qint32 TCustomDCParser::ParseComment()
{
    if (SkipToCharOrEol(u'}')) {
        Pass();
        FParserState = psNormal;
    } else {
        FParserState = psComment;
    }
    return tokComment;
}

// Stops before the line end, so that ParseEol still sees it and counts the line.
qint32 TCustomDCParser::RestIsComment()
{
    while (IsValidChar(*FSourcePtr))
        ++FSourcePtr;
    return tokComment;
}

qint32 TCustomDCParser::ParseCComment()
{
    Pass();
    if (Cur() == '/')
        return RestIsComment();
    return tokWhiteChar;
}

qint32 TCustomDCParser::ParseComplexComment()
{
    Pass();
    if (Cur() != '*')
        return tokWhiteChar;
    // The star is passed before the search for the end, so "(*)" does not close itself.
    Pass();
    return ParseComplexCommentEnd();
}

qint32 TCustomDCParser::ParseComplexCommentEnd() { return ParseUniComplexCommentEnd(')'); }

// After a star that is not followed by the closing character the search resumes right there, so
// "**)" still closes on the second star. Both bracket styles continue in psComment2, so a syntax
// must register the end handler that fits its own style for that state.
qint32 TCustomDCParser::ParseUniComplexCommentEnd(char16_t close)
{
    while (SkipToCharOrEol(u'*')) {
        Pass();
        if (Cur() == close) {
            Pass();
            FParserState = psNormal;
            return tokComment;
        }
    }
    FParserState = psComment2;
    return tokComment;
}

qint32 TCustomDCParser::ParseJscrComment()
{
    Pass();
    qint32 r;
    if (Cur() == '*') {
        Pass();
        r = ParseJScrCommentEnd();
    } else if (Cur() == '/') {
        r = RestIsComment();
    } else {
        r = tokWhiteChar;
    }
    // An unclosed block comment has moved to psComment2 by now and keeps it; otherwise a '/' met
    // in psDefine ends the directive.
    if (FParserState == psDefine)
        FParserState = psNormal;
    return r;
}

qint32 TCustomDCParser::ParseJScrCommentEnd() { return ParseUniComplexCommentEnd('/'); }

// Reads a directive up to the line end or the start of a comment. The state returns to psNormal
// unless a backslash stands last on the line, which sets psDefine so that the next line is read as
// its continuation.
qint32 TCustomDCParser::ParseDefines()
{
    Pass();
    FParserState = psNormal;
    for (;;) {
        const char16_t c = Cur();
        if (!IsValidChar(c))
            break;
        if (c == '/' && (FSourcePtr[1] == '*' || FSourcePtr[1] == '/'))
            break;
        if (c == '\\' && !IsValidChar(FSourcePtr[1])) {
            Pass();
            FParserState = psDefine;
            break;
        }
        Pass();
    }
    return tokPreProcessor;
}

// Recognises "end" only as a whole word: neither "bend" nor "ending" counts. The characters are
// tested in order, so nothing after the terminator is read.
bool TCustomDCParser::NextWordIsEnd() const
{
    const char16_t *p = FSourcePtr;
    if (!p[0] || !p[1] || !p[2])
        return false;
    const QStringView word(p, 3);
    if (FCaseSensitive ? word != u"end" : !SameNoCase(word, u"end"))
        return false;
    // Bounded by the line start: nothing before it belongs to this word.
    if (IsFirstAsmIdentChar(Prev()))
        return false;
    return !p[3] || !IsOtherIdentChar(p[3]);
}

// Takes one run of non-blank characters. Where the block's end or a comment begins it changes the
// state and leaves the cursor there, so the next call reads that part through another table. If
// "end" comes first the token is empty, and the new state is what keeps the scan going.
qint32 TCustomDCParser::ParseAsm()
{
    while (Cur() > ' ') {
        if (NextWordIsEnd()) {
            FParserState = psNormal;
            break;
        }
        const char16_t c = Cur();
        if (c == '{') {
            FParserState = psAsmComment;
            break;
        }
        if (c == '(' && FSourcePtr[1] == '*') {
            FParserState = psAsmComment2;
            break;
        }
        if (c == '/' && FSourcePtr[1] == '/') {
            FParserState = psAsmCComment;
            break;
        }
        Pass();
    }
    return tokAssembler;
}

// Reuses the plain comment reader and then maps its resulting state to the asm twin; otherwise the
// text after the comment would be read as normal code.
qint32 TCustomDCParser::ParseAsmComment()
{
    const qint32 r = ParseComment();
    if (FParserState == psNormal)
        FParserState = psAsm;
    else if (FParserState == psComment)
        FParserState = psAsmComment;
    return r;
}

qint32 TCustomDCParser::ParseAsmCComment()
{
    const qint32 r = ParseCComment();
    FParserState = psAsm;
    // A single slash inside an asm block is part of the instruction text, not a separate character
    // token.
    return r == tokWhiteChar ? tokAssembler : r;
}

qint32 TCustomDCParser::ParseAsmComplexComment()
{
    const qint32 r = ParseComplexComment();
    // A bracket without a star does not touch the state, so it is still the psAsm this handler is
    // registered for.
    if (r == tokWhiteChar)
        return tokAssembler;
    if (FParserState == psNormal)
        FParserState = psAsm;
    else if (FParserState == psComment2)
        FParserState = psAsmComment2;
    return r;
}

qint32 TCustomDCParser::ParseAsmComplexCommentEnd()
{
    const qint32 r = ParseComplexCommentEnd();
    if (FParserState == psNormal)
        FParserState = psAsm;
    else if (FParserState == psComment2)
        FParserState = psAsmComment2;
    return r;
}

qint32 TCustomDCParser::ParseEol(char16_t other)
{
    ++LinePos;
    Pass();
    if (Cur() == other)
        Pass();
    // Columns count from here, and Prev cannot look back into the line before.
    FLinePtr = FSourcePtr;
    return tokNone;
}

qint32 TCustomDCParser::Parse1310Eol() { return ParseEol(10); }
qint32 TCustomDCParser::Parse1013Eol() { return ParseEol(13); }

} // namespace vel
