#pragma once
// TStringsCodeDesigner: a code designer over a list of lines, scanned with the
// language's tokenizer. It finds methods by their keyword, tells whether one
// is empty, creates them from the language's template, renames and deletes
// them, and reads and adds used units. Languages fill in the hooks.
#include "engine/designers/CodeDesigner.h"
#include <QPointer>

namespace vel {

class TStringsParser;

// (Sender, MethodName, MethodCode): may add or change the lines of a new method.
VEL_EVENT(TGetMethodCodeProc, void(TObject *Sender, const QString &MethodName, TStrings *MethodCode))

// What the current token ends, for a method's extent.
enum class TBlockEnd { None, Block, Method };
// The valid token after a method's closing one.
enum class TAfterEnd {
    NotPart,    // it does not belong to the end
    Part,       // it still belongs to the end ("end;")
    NotClosing  // the closing token is not the method's own ("end." of a unit)
};

class TStringsCodeDesigner : public TCodeDesigner {
    VEL_CLASS(TStringsCodeDesigner, TCodeDesigner)
public:
    explicit TStringsCodeDesigner(TComponent *AOwner);
    ~TStringsCodeDesigner() override;

    // ---- the text ----
    void SetStrings(TStrings *Value) override;
    TStrings *GetStrings() const override { return FStrings; }
    TPersistent *Link() const { return FLink; }
    void SetLink(TPersistent *Value);
    QString PropName() const { return FPropName; }
    void SetPropName(const QString &Value);
    void RefreshStrings();
    QString Version() const { return QStringLiteral("5.0"); }
    TMethod OnGetMethodCode;  // TGetMethodCodeProc

    // ---- the parser ----
    TStringsParser *GetSyntaxParser();
    // The parser set to the first line of the text.
    TStringsParser *GetParser();

    // ---- methods ----
    void CreateMethod(const QString &Name, const TEventTypeDesc *TypeData) override;
    void ShowMethod(const QString &Name) override;
    void RenameMethod(const QString &OldName, const QString &NewName) override;
    void DeleteMethod(const QString &Name) override;
    void DeleteEmptyMethods() override;
    void GetMethods(const TEventTypeDesc *TypeData, TStrings &List) override;
    bool MethodExists(const QString &Name) override;
    int GetMethodState(const QString &Name) override;
    virtual bool FindMethodStart(const QString &Name, QPoint &Point);
    virtual bool FindMethod(const QString &Name, QPoint &Point);
    // With the current token at a method's name or keyword: true when the method
    // is empty; Point := (0-based offset after its end, line), the end of the
    // text when the method is not closed.
    virtual bool GetMethodEnd(QPoint &Point);
    bool IsMethodEmpty();
    // The name of the method whose keyword is the current token, without moving.
    QString GetMethodName();
    virtual QString ScanMethodName();
    virtual void GetMethodTemplate(const QString &Name, const TEventTypeDesc *TypeData, TStrings &List);

    // ---- components and modules (nothing outside the Pascal-like designer) ----
    void InsertComponent(TComponent *Component, const QString &Name) override {}
    void DeleteComponent(TComponent *Component) override {}
    void RenameComponent(TComponent *Component, const QString &NewName) override {}
    void RenameModule(const QString &OldName, const QString &NewName) override {}
    void FillWithTemplate(const QString &ModuleName, bool Flag) override {}
    bool AutoFillUses() override { return false; }
    QString TypeToString(int TypeCode) override { return {}; }

    // ---- identifiers and units ----
    bool ValidIdentifier(const QString &Ident) override;
    virtual bool IdentsEqual(const QString &A, const QString &B) const;
    QString GetUseUnitString();
    void GetUsedUnits(TStrings &List, bool InterfaceSection) override;
    void FilterUsedUnits(const QStringList &Names, QStringList &Result, bool InterfaceSection);
    void UseUnits(const QStringList &Names, bool InterfaceSection) override;

    // ---- the language's rules ----
    // On a reserved-word token: does it start a method?
    virtual bool IsMethodStart();
    // The parser at a method keyword: does its header fit TypeData?
    virtual bool IsEqualDeclaration(const TEventTypeDesc &TypeData);
    // The line of the method's body, from the line of its header.
    virtual int GetMethodStart(int HeaderLine);
    virtual QString GetComment();
    // The current token opens a block (of the method's own body, when Body).
    virtual bool IsBlockBegin(bool Body);
    virtual TBlockEnd IsBlockEnd();
    // The body starts on the line after the header (no opening token).
    virtual bool BodyAfterHeaderLine() const { return false; }
    virtual TAfterEnd TokenAfterEnd() { return TAfterEnd::NotPart; }
    // Moves the parser to where methods may start (the whole text here).
    virtual void SkipToMethods() {}

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;
    // Line helpers on the edited text.
    QString Line(int Index) const;
    void ReplaceAt(int LineIndex, int Column, int Length, const QString &Text);
    // Positions of the current token: (column + 1, line) and 0-based.
    QPoint TokenPoint() const;
    bool TokenTextIs(const QString &Text, Qt::CaseSensitivity Cs = Qt::CaseInsensitive) const;
    bool ScanForMethodStart(const QString &Name, QPoint &Point);
    // Deletes the text from (column, line) to (column, line), both 0-based, the end exclusive.
    void DeleteRange(QPoint Start, QPoint End);
    // From the parser's position: deletes the first empty method; false when none.
    bool DoDeleteEmptyMethods();
    // With the current token at a method's name or keyword: false when its end is
    // not in the text; else End (0-based, after the end) and whether it is empty.
    bool FindMethodExtent(QPoint &End, bool &Empty);
    // The current token is a method's keyword: its start and end, both 0-based.
    bool MethodBounds(QPoint &Start, QPoint &End);
    // Removes one method's text, Start at its keyword, End after its end.
    virtual void DeleteMethodAt(const QString &Name, QPoint Start, QPoint End);

private:
    TStrings *FStrings = nullptr;
    TPersistent *FLink = nullptr;
    QString FPropName;
    TStringsParser *FParser = nullptr;
};

} // namespace vel
