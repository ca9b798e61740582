#pragma once
// Code designers of the Pascal-like language: TUnitCodeDesigner reads and
// edits a unit's uses clauses; TDelphiCodeDesigner adds the methods of a form
// module, qualified by the form's class, and keeps the class declaration in
// step with the form's components.
#include "engine/designers/StringsCodeDesigner.h"

namespace vel {

// The component pack's class-name prefix.
inline const QString ClassPrefix = QStringLiteral("T");
// "T" + Name.
QString BuildClassName(const QString &Name);

class TUnitCodeDesigner : public TStringsCodeDesigner {
    VEL_CLASS(TUnitCodeDesigner, TStringsCodeDesigner)
public:
    using TStringsCodeDesigner::TStringsCodeDesigner;

    TClass GetSyntaxParserClass() override;
    QString GetComment() override { return QStringLiteral("//"); }
    bool AutoFillUses() override { return true; }
    // Position of the reserved word uses of the section's clause (0-based column, line).
    bool FindUses(QPoint &Point, bool InterfaceSection);
    void GetUsedUnits(TStrings &List, bool InterfaceSection) override;
    void UseUnits(const QStringList &Names, bool InterfaceSection) override;
    void FillWithTemplate(const QString &ModuleName, bool Flag) override;
    void RenameModule(const QString &OldName, const QString &NewName) override;
    // An OLE variant type code as a Pascal-like type name.
    QString TypeToString(int TypeCode) override;

protected:
    // The first reserved word Id from line FromLine on (0-based column, line).
    bool FindResWord(qint32 Id, QPoint &Point, int FromLine = 0);
};

class TDelphiCodeDesigner : public TUnitCodeDesigner {
    VEL_CLASS(TDelphiCodeDesigner, TUnitCodeDesigner)
public:
    using TUnitCodeDesigner::TUnitCodeDesigner;

    // ---- the language's rules ----
    bool IsMethodStart() override;
    QString ScanMethodName() override;
    bool IsBlockBegin(bool Body) override;
    TBlockEnd IsBlockEnd() override;
    TAfterEnd TokenAfterEnd() override;
    int GetMethodStart(int HeaderLine) override { return HeaderLine + 2; }
    void SkipToMethods() override;
    bool IsEqualDeclaration(const TEventTypeDesc &TypeData) override;

    // ---- methods ----
    bool FindMethod(const QString &Name, QPoint &Point) override;
    void CreateMethod(const QString &Name, const TEventTypeDesc *TypeData) override;
    void RenameMethod(const QString &OldName, const QString &NewName) override;
    void GetMethodTemplate(const QString &Name, const TEventTypeDesc *TypeData, TStrings &List) override;
    // "procedure TForm1.Name(Sender: TObject);" (qualified only with a named module owner).
    QString CreateEventName(const QString &Name, const TEventTypeDesc *TypeData, bool Qualified);
    // "#: TObject; var #: Word": what IsEqualDeclaration compares.
    static QString ComparisonForm(const TEventTypeDesc &TypeData);

    // ---- the class declaration of the module owner ----
    bool GetOwnerTypeDesc(QPoint &Point);
    // The first line of the class body; -1 without a declaration.
    int GetOwnerCompsDesc();
    void InsertMethodInTypeDesc(const QString &Name, const TEventTypeDesc *TypeData);
    void InsertComponent(TComponent *Component, const QString &Name) override;
    void DeleteComponent(TComponent *Component) override;
    void RenameComponent(TComponent *Component, const QString &NewName) override;
    int GetCompStringIndex(TComponent *Component);
    void RenameOwner(const QString &NewName);
    // Position of Name in its declaration line (0-based column, line).
    bool FindMethodInTypeDesc(const QString &Name, QPoint &Point);

    void FillWithTemplate(const QString &ModuleName, bool Flag) override;

protected:
    void DeleteMethodAt(const QString &Name, QPoint Start, QPoint End) override;

private:
    // The line of the final "end."; -1 when there is none.
    int SkipToFinalEnd();
    // Lines of the class body, from its first line up to (not with) the line
    // that ends the declaration.
    int ClassBodyEnd(int FirstLine) const;
};

// The text of a complete unit for Component (a form or data module) and its components.
QString GenerateCodeForComp(TComponent *Component, const QString &UnitName);

// The unit that declares a class, for the uses clause of generated units.
void RegisterClassUnit(const QString &ClassName, const QString &UnitName);
// The unit of the class or of its nearest ancestor that has one; empty when none.
QString ClassUnitName(TClass Class);

} // namespace vel
