/*
 * Supplies the language rules by which the base string designer can find, create and compare event
 * handlers in script text. The start and end tests look at the current token of the parser whose
 * class GetSyntaxParserClass names. New methods come from GetMethodTemplate, which takes its
 * header from the virtual CreateEventName, so a language can change the header and keep the
 * template. GetMethodStart has to agree with that template, as it gives the distance from the
 * header to the blank body line. The classes add no fields of their own.
 */
#pragma once
// Code designers of the script languages whose procedures stand unqualified
// in the text: VBScript (and VBScript with typed parameters), JavaScript,
// Perl and Python.
#include "engine/designers/StringsCodeDesigner.h"

namespace vel {

// Common base, not usable by itself: its GetFuncName ends in AbstractError, so a concrete language
// must override it.
class TScriptCodeDesigner : public TStringsCodeDesigner {
    VEL_CLASS(TScriptCodeDesigner, TStringsCodeDesigner)
public:
    using TStringsCodeDesigner::TStringsCodeDesigner;

    // Decides whether a header without parameters still ends in "()".
    virtual bool AlwaysUseBrackets() const { return false; }
    // The header line of a new method.
    virtual QString CreateEventName(const QString &Name, const TEventTypeDesc *TypeData);
    // The keyword that opens a header, with its trailing space. TypeData may be null.
    virtual QString GetFuncName(const TEventTypeDesc *TypeData);
    bool IsEqualDeclaration(const TEventTypeDesc &TypeData) override;
};

class TVbsCodeDesigner : public TScriptCodeDesigner {
    VEL_CLASS(TVbsCodeDesigner, TScriptCodeDesigner)
public:
    using TScriptCodeDesigner::TScriptCodeDesigner;

    TClass GetSyntaxParserClass() override;
    bool IsMethodStart() override;
    QString GetFuncName(const TEventTypeDesc *TypeData) override;
    QString GetComment() override { return QStringLiteral("'"); }
    // There is no opening token to wait for; the body starts right after the header.
    bool IsBlockBegin(bool) override { return true; }
    TBlockEnd IsBlockEnd() override;
    int GetMethodStart(int HeaderLine) override { return HeaderLine + 1; }
    bool BodyAfterHeaderLine() const override { return true; }
    // The word after End belongs to the terminator, as in End Sub.
    TAfterEnd TokenAfterEnd() override { return TAfterEnd::Part; }
    void GetMethodTemplate(const QString &Name, const TEventTypeDesc *TypeData, TStrings &List) override;
    // An OLE variant type code as a VBScript type name.
    QString TypeToString(int TypeCode) override;
};

// Keeps the parser, block rules and template of VBScript; the header and its comparison change
// because parameters carry types here.
class TBasicCodeDesigner : public TVbsCodeDesigner {
    VEL_CLASS(TBasicCodeDesigner, TVbsCodeDesigner)
public:
    using TVbsCodeDesigner::TVbsCodeDesigner;

    QString CreateEventName(const QString &Name, const TEventTypeDesc *TypeData) override;
    bool IsEqualDeclaration(const TEventTypeDesc &TypeData) override;
    // A Pascal-like parameter type as a Basic type.
    static QString ConvertType(const QString &TypeName);
    // "ByVal Long,Object": what IsEqualDeclaration compares.
    static QString ComparisonForm(const TEventTypeDesc &TypeData);
};

class TJsCodeDesigner : public TScriptCodeDesigner {
    VEL_CLASS(TJsCodeDesigner, TScriptCodeDesigner)
public:
    using TScriptCodeDesigner::TScriptCodeDesigner;

    TClass GetSyntaxParserClass() override;
    bool AlwaysUseBrackets() const override { return true; }
    bool IsMethodStart() override;
    QString GetFuncName(const TEventTypeDesc *) override { return QStringLiteral("function "); }
    QString GetComment() override { return QStringLiteral("//"); }
    bool IsBlockBegin(bool) override;
    TBlockEnd IsBlockEnd() override;
    // Exact comparison: onClick and OnClick are two different functions. Perl inherits this.
    bool IdentsEqual(const QString &A, const QString &B) const override { return A == B; }
    // Skips the header and the line with the opening brace.
    int GetMethodStart(int HeaderLine) override { return HeaderLine + 2; }
    void GetMethodTemplate(const QString &Name, const TEventTypeDesc *TypeData, TStrings &List) override;
};

// Shares the brace rules, the template and the body offset with JavaScript, so a change to those
// there also changes Perl.
class TPerlCodeDesigner : public TJsCodeDesigner {
    VEL_CLASS(TPerlCodeDesigner, TJsCodeDesigner)
public:
    using TJsCodeDesigner::TJsCodeDesigner;

    TClass GetSyntaxParserClass() override;
    bool IsMethodStart() override;
    QString GetFuncName(const TEventTypeDesc *) override { return QStringLiteral("sub "); }
    QString GetComment() override { return QStringLiteral("#"); }
    QString CreateEventName(const QString &Name, const TEventTypeDesc *TypeData) override;
    // A sub header declares no parameters that could be checked, so any event type is accepted.
    bool IsEqualDeclaration(const TEventTypeDesc &) override { return true; }
};

// Has neither braces nor an end keyword; the end of a method is a marker comment that the template
// writes.
class TPythonCodeDesigner : public TScriptCodeDesigner {
    VEL_CLASS(TPythonCodeDesigner, TScriptCodeDesigner)
public:
    using TScriptCodeDesigner::TScriptCodeDesigner;

    TClass GetSyntaxParserClass() override;
    bool IsMethodStart() override;
    QString GetFuncName(const TEventTypeDesc *) override { return QStringLiteral("def "); }
    QString GetComment() override { return QStringLiteral("#"); }
    bool IsBlockBegin(bool) override { return true; }
    TBlockEnd IsBlockEnd() override;
    int GetMethodStart(int HeaderLine) override { return HeaderLine + 1; }
    bool BodyAfterHeaderLine() const override { return true; }
    void GetMethodTemplate(const QString &Name, const TEventTypeDesc *TypeData, TStrings &List) override;
};

} // namespace vel
