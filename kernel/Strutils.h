#pragma once
// The string, number-conversion and component routines that application scripts use
// (module Strutils), with its process-wide variables, its constants and TypedVar.
//
// Positions are 1-based and 0 means "not found", as in the scripts. The padding
// routines (LeftStr, RightStr, CenterStr, AddChar, AddCharR) widen a string to a
// length and never cut it.
//
// XorString, XorEncode and XorDecode only scramble text: anyone with the output and a
// guess of the key gets the text back. They are not encryption and protect nothing.
#include "platform/variant/Variant.h"
#include "platform/vcl/Component.h"
#include <QString>
#include <bitset>
#include <initializer_list>

namespace vel {

class TStrings;
class TCustomForm;

// A set of characters; characters are members by their windows-1251 byte, so a
// character that has none is never a member.
class TCharSet {
public:
    TCharSet() = default;
    TCharSet(std::initializer_list<char16_t> Chars);
    static TCharSet Range(unsigned char First, unsigned char Last);
    static TCharSet FromText(const QString &Chars);
    bool Contains(QChar c) const;
    void Include(QChar c);
    TCharSet operator+(const TCharSet &other) const;
    bool operator==(const TCharSet &other) const { return FBits == other.FBits; }

private:
    std::bitset<256> FBits;
};

extern const QString CRLF;
extern const TCharSet DigitChars;     // '0'..'9'
extern const TCharSet Brackets;       // ( ) [ ] { }
extern const TCharSet StdWordDelims;  // #0..' ' , . ; / \ : ' " `

// The process-wide script variables: every script of every application sees the same values.
extern Variant VarInteger1;
extern qint32 VarInteger[11];      // [2..10]
extern QString VarWideString[11];  // [1..10]
extern qint16 VarWordBool[11];     // [1..10]; any non-zero is true
extern double VarDouble[11];       // [1..10]

void SetAsMainForm(TCustomForm *Form);
// Sends a mail through the system's sendmail: line 0 of Lines holds the recipients
// (separated by ',' or ';'), line 1 the subject, the rest the body. 0 on success,
// else a failure code (SendMailFailure, SendMailNoRecipient). Handle is not used.
quint32 SendEMail(quint32 Handle, TStrings *Lines);
inline constexpr quint32 SendMailFailure = 2;
inline constexpr quint32 SendMailNoRecipient = 14;
// The program run as sendmail; empty: "sendmail" on PATH, else /usr/sbin/sendmail.
void SetSendmailProgram(const QString &Path);
// 1 when a process of the program named AppName runs already; otherwise starts
// CommandLine (the program and its arguments, split on blanks with double quotes
// grouping, never through a shell): 0 when started, -1 when it could not be.
qint32 CheckRunApp(const QString &AppName, const QString &CommandLine);
void VarCastToVar(Variant &Dest, const Variant &Source, qint32 VarType);
// CP866 bytes held as windows-1251 characters and back; a character without a byte
// in the target code page raises ECodePageError.
QString StrToOem(const QString &S);
QString OemToAnsiStr(const QString &S);
bool IsEmptyStr(const QString &S, const TCharSet &EmptyChars);
QString ReplaceStr(const QString &S, const QString &Srch, const QString &Replace);
QString DelSpace(const QString &S);
QString DelChars(const QString &S, QChar Chr);
QString DelBSpace(const QString &S);
QString DelESpace(const QString &S);
QString DelRSpace(const QString &S);
QString DelSpace1(const QString &S);
QString Tab2Space(const QString &S, quint8 Numb);
qint32 NPos(const QString &C, const QString &S, qint32 N);
QString MakeStr(QChar C, qint32 N);
QString MS(QChar C, qint32 N);
QString AddChar(QChar C, const QString &S, qint32 N);
QString AddCharR(QChar C, const QString &S, qint32 N);
QString LeftStr(const QString &S, qint32 N);
QString RightStr(const QString &S, qint32 N);
QString CenterStr(const QString &S, qint32 Len);
qint32 CompStr(const QString &S1, const QString &S2);
qint32 CompText(const QString &S1, const QString &S2);
QString Copy2Symb(const QString &S, QChar Symb);
QString Copy2SymbDel(QString &S, QChar Symb);
QString Copy2Space(const QString &S);
QString Copy2SpaceDel(QString &S);
QString AnsiProperCase(const QString &S, const TCharSet &WordDelims);
qint32 WordCount(const QString &S, const TCharSet &WordDelims);
qint32 WordPosition(qint32 N, const QString &S, const TCharSet &WordDelims);
QString ExtractWord(qint32 N, const QString &S, const TCharSet &WordDelims);
QString ExtractWordPos(qint32 N, const QString &S, const TCharSet &WordDelims, qint32 &Pos);
QString ExtractDelimited(qint32 N, const QString &S, const TCharSet &Delims);
QString ExtractSubstr(const QString &S, qint32 &Pos, const TCharSet &Delims);
bool IsWordPresent(const QString &W, const QString &S, const TCharSet &WordDelims);
QString QuotedString(const QString &S, QChar Quote);
QString ExtractQuotedString(const QString &S, QChar Quote);
qint32 FindPart(const QString &HelpWilds, const QString &InputStr);
bool IsWild(const QString &InputStr, const QString &Wilds, bool IgnoreCase);
QString XorString(const QString &Key, const QString &Src);
QString XorEncode(const QString &Key, const QString &Source);
QString XorDecode(const QString &Key, const QString &Source);
QString GetCmdLineArg(const QString &Switch, const TCharSet &SwitchChars);
QString Numb2USA(const QString &S);
QString Dec2Hex(qint32 N, quint8 A);
QString D2H(qint32 N, quint8 A);
qint32 Hex2Dec(const QString &S);
qint32 H2D(const QString &S);
QString Dec2Numb(qint32 N, quint8 A, quint8 B);
qint32 Numb2Dec(const QString &S, quint8 B);
QString IntToBin(qint32 Value, qint32 Digits, qint32 Spaces);
QString IntToRoman(qint32 Value);
qint32 RomanToInt(const QString &S);
void SetFontCharSet(TComponent *Component, const QString &FontName, qint32 CharSet);
bool haspropery(TComponent *Component, const QString &PropName);
void SetAllComponent(TComponent *Component, const QString &PropName, qint32 Value);

// A value that keeps one Variant type: what is assigned is converted to it.
class TypedVar : public TComponent {
    VEL_CLASS(TypedVar, TComponent)

public:
    explicit TypedVar(TComponent *AOwner = nullptr) : TComponent(AOwner) {}
    qint32 VarType() const { return FVarType; }
    // Converts the value held to the new type.
    void SetVarType(qint32 v);
    Variant Value() const { return FValue; }
    void SetValue(const Variant &v);

private:
    qint32 FVarType = varEmpty;
    Variant FValue;
};

} // namespace vel
