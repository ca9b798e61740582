#pragma once
// The Pascal-like syntax with conditional compilation (DEFINE, IFDEF ...),
// include and resource directives, and decoded string values.
#include "engine/parsers/CustomDCParser.h"

namespace vel {

// Versions of the class library that version symbols (VER130 ...) stand for.
enum class TDelphiVer : qint32 {
    dvUnknown,
    dvDelphi2,
    dvCBuilder1,
    dvDelphi3,
    dvCBuilder3,
    dvDelphi4,
    dvCBuilder4,
    dvDelphi5,
    dvDelphi6,
    dvDelphi7,
};

class TModuleParser : public TCustomDCParser {
    VEL_CLASS(TModuleParser, TCustomDCParser)
public:
    // Directive numbers: positions in the sorted directive list.
    enum TDirective {
        dirDEFINE, dirELSE, dirENDIF, dirI, dirIF, dirIFDEF, dirIFEND,
        dirIFNDEF, dirIFOPT, dirINCLUDE, dirR, dirRESOURCE, dirUNDEF
    };

    explicit TModuleParser(TComponent *owner = nullptr);

    TSortedStrings<> &Defines() { return FDefines; }
    const TSortedStrings<> &Defines() const { return FDefines; }
    const TSortedStrings<> &Directives() const { return FDirectives; }
    TSortedStrings<> &IgnoreDefines() { return FIgnoreDefines; }
    void SetIgnoreDefines(const QStringList &list);
    QString IgnoreDefinesAsLine() const;
    TPlatformKind PlatformKind() const { return FPlatformKind; }
    void SetPlatformKind(TPlatformKind kind) { FPlatformKind = kind; }
    TDelphiVer GetDelphiVer() const;
    bool GetSkipFlag(int level) const;
    void SetSkipFlag(int level, bool flag);
    // Nesting level of conditional compilation; -1 outside any conditional.
    qint32 ConditionalDepth() const { return FConditionalDepth; }

    qint32 NextToken() override;
    QString TokenString() const override;
    qint32 ParseComment() override;
    virtual bool DefineIsDefined(const QString &name);
    // Included texts and resources; nothing happens here.
    virtual void ParseIncludeFile(const QString &name, bool isInclude) {}

private:
    void SkipBlanks();
    void OpenLevel(const char16_t *argument, int kind);
    QString TextUpTo(const char16_t *from, bool stopAtLineEnd) const;

    TSortedStrings<> FDefines;
    TSortedStrings<> FDirectives;
    TSortedStrings<> FIgnoreDefines;
    TPlatformKind FPlatformKind = pkWindows;
    int FDirectiveNesting = 0;
};

// The value of a Pascal-like string literal: quoted pieces with doubled quotes,
// and #n / #$hh character codes (modulo 256, read as windows-1251 bytes).
QString DecodeStringLiteral(QStringView raw);

} // namespace vel
