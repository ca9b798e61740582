#pragma once
// Form variables: named, typed values a form's script keeps, saves to and loads from
// an INI file, shows as an editing panel and takes back from the edited controls.
#include "platform/forms/Controls.h"
#include "platform/variant/Variant.h"
#include "platform/vcl/Collection.h"

namespace vel {

class TVariable : public TCollectionItem {
    VEL_CLASS(TVariable, TCollectionItem)

public:
    // How ValueType stores and edits the value.
    enum class TKind { Number, Date, Boolean, Text };

    explicit TVariable(TCollection *Collection) : TCollectionItem(Collection) {}
    void Assign(TPersistent *Source) override;

    QString Name() const { return FName; }
    void SetName(const QString &v) { FName = v; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v) { FCaption = v; }
    QString GroupCaption() const { return FGroupCaption; }
    void SetGroupCaption(const QString &v) { FGroupCaption = v; }
    qint32 ValueType() const { return FValueType; }
    void SetValueType(qint32 v) { FValueType = v; }
    Variant VarValue() const { return FVarValue; }
    // A variable without a type takes the type of its first value.
    void SetVarValue(const Variant &v);
    bool VisibleForEdit() const { return FVisibleForEdit; }
    void SetVisibleForEdit(bool v) { FVisibleForEdit = v; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }

    TKind Kind() const;
    bool IsVarValueStored() const { return !FVarValue.IsNull(); }
    QString DisplayName() const override { return FName.isEmpty() ? TCollectionItem::DisplayName() : FName; }

private:
    QString FName, FCaption, FGroupCaption;
    qint32 FValueType = 0;
    Variant FVarValue = Variant::Null();
    bool FVisibleForEdit = true;
    bool FReadOnly = false;
};

class TVariablist : public TOwnedCollection {
    VEL_CLASS(TVariablist, TOwnedCollection)

public:
    // Takes exactly a TPersistent pointer, so the class record does not take the list for
    // a component (which it would if a TComponent pointer converted): pass
    // `static_cast<TPersistent *>(form)`.
    template <typename F>
        requires std::is_same_v<F, TPersistent>
    explicit TVariablist(F *Form) : TOwnedCollection(Form, TVariable::StaticClass())
    {
    }

    TVariable *Add() { return static_cast<TVariable *>(TCollection::Add()); }
    TVariable *Items(int Index) const { return static_cast<TVariable *>(TCollection::Items(Index)); }
    void SetItems(int Index, TVariable *Value) { Items(Index)->Assign(Value); }
    // First variable whose name equals Name, ASCII letters compared without case; else -1.
    int FindByname(const QString &Name) const;
    TVariable *FindVariable(const QString &Name) const;

    // Variables with a key in the section take its value (read as their kind says, the
    // current value the default); the others keep theirs. A missing file changes nothing.
    void LoadFromIni(const QString &FileName, const QString &Section);
    void SaveToIni(const QString &FileName, const QString &Section);

    // Builds the editing panel on Parent from row Top down: group headings and one
    // labelled editor per visible variable, named after it.
    bool ShowVariableListDlg(int Top, TWinControl *Parent);
    // Takes the edited values back from the editors Parent owns.
    bool SetVariableByControl(TWinControl *Parent);
};

void RegisterFormVarsClasses();

} // namespace vel
