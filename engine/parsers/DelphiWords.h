#pragma once
// The reserved words of the Pascal tokenizer. A word's token code is its index here, so the
// compiler takes its word numbers from this table rather than from numbers of its own.
#include "engine/parsers/ParserConsts.h"
#include <iterator>
#include <string_view>

namespace vel {

inline constexpr std::string_view kDelphiWords[] = {
    "absolute", "abstract", "and", "array", "as", "asm", "assembler", "automated", "begin", "break",
    "case", "cdecl", "class", "const", "constructor", "continue", "default", "deprecated", "destructor",
    "dispid", "dispinterface", "div", "do", "downto", "dynamic", "else", "end", "except", "exit", "export",
    "exports", "external", "far", "file", "finalization", "finally", "for", "forward", "function", "goto",
    "if", "implementation", "in", "index", "inherited", "initialization", "inline", "interface", "is",
    "label", "library", "message", "mod", "near", "nil", "nodefault", "not", "object", "of", "or", "out",
    "overload", "override", "packed", "pascal", "platform", "private", "procedure", "program", "property",
    "protected", "public", "published", "raise", "read", "readonly", "record", "register", "reintroduce",
    "repeat", "resident", "resourcestring", "safecall", "set", "shl", "shr", "stdcall", "stored", "string",
    "stringresource", "then", "threadvar", "to", "try", "type", "unit", "until", "uses", "var", "virtual",
    "while", "with", "write", "writeonly", "xor"};
static_assert(std::size(kDelphiWords) == cMaxDelphiResWords);

// The token code of a reserved word; not a constant expression (so no build) for a word
// that is not in the table.
consteval qint32 DelphiWord(std::string_view word)
{
    for (qint32 i = 0; i < qint32(std::size(kDelphiWords)); ++i)
        if (kDelphiWords[i] == word)
            return i;
    throw "not a reserved word";
}

} // namespace vel
