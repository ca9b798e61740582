#pragma once
// The tokenizer of the language: identifiers and reserved words (one table,
// shared with the parser), numbers, strings, dates, operators, statement ends.
#include "platform/variant/Variant.h"
#include <QString>
#include <vector>

namespace vel::vbs {

// The reserved words; kwNone for a plain identifier. Some (Property, Step, Error,
// Explicit, Preserve, Default, Get, Let) are names where a name is expected.
enum TKeyword : uint8_t {
    kwNone,
    kwAnd, kwByRef, kwByVal, kwCall, kwCase, kwClass, kwConst, kwDefault, kwDim, kwDo, kwEach, kwElse, kwElseIf,
    kwEmpty, kwEnd, kwEqv, kwErase, kwError, kwExit, kwExplicit, kwFalse, kwFor, kwFunction, kwGet, kwGoTo, kwIf,
    kwImp, kwIn, kwIs, kwLet, kwLoop, kwMe, kwMod, kwNew, kwNext, kwNot, kwNothing, kwNull, kwOn, kwOption, kwOr,
    kwPreserve, kwPrivate, kwProperty, kwPublic, kwReDim, kwResume, kwSelect, kwSet, kwStep, kwSub, kwThen, kwTo,
    kwTrue, kwUntil, kwWend, kwWhile, kwWith, kwXor,
    kwCount
};
const char *KeywordName(TKeyword k);
// Words that can never be names.
bool IsReservedKeyword(TKeyword k);

enum class TTok : uint8_t {
    End, NewLine, Colon, Ident, Number, String, Date,
    LParen, RParen, Comma, Dot, Amp, Plus, Minus, Star, Slash, Backslash, Caret, Eq, Ne, Lt, Gt, Le, Ge,
};

struct TToken {
    TTok Kind = TTok::End;
    TKeyword Kw = kwNone;
    bool SpaceBefore = false;  // a '.' after a blank (or first on the line) is a With member
    bool Bracketed = false;    // [name]: never a keyword
    int Line = 0;              // zero-based
    int Column = 0;
    QString Text;              // identifier as written, or string contents
    Variant Value;             // numbers and dates
};

// Tokenizes the whole text; raises EVbsError with the position on bad input.
std::vector<TToken> Tokenize(const QString &text, int startLine = 0);

} // namespace vel::vbs
