// TVariable and TVariablist: a form's named typed values, saved and loaded with an INI file and
// edited on a panel.
#include "project/forms/UformVars.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/DroppedError.h"
#include "platform/rtl/IniFiles.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/cx/CxEditors.h"
#include <QFileInfo>
#include <algorithm>

namespace vel {

// Keeps a form's named values, moves them to and from an INI section, and lets the user edit them
// on a panel. The kind derived from a variable's ValueType decides both how it is stored and which
// editor it gets. ShowVariableListDlg builds the editors and names each after its variable;
// SetVariableByControl later finds the variables by those names and copies the edited values back.
// Both calls must be given the same parent control, as it owns the editors.
VEL_PUBLISHED(TVariable)
{
    p.Property("Name", &TVariable::Name, &TVariable::SetName);
    p.Property("Caption", &TVariable::Caption, &TVariable::SetCaption);
    p.Property("GroupCaption", &TVariable::GroupCaption, &TVariable::SetGroupCaption);
    p.Property("ValueType", &TVariable::ValueType, &TVariable::SetValueType).Default(0);
    p.Property("VarValue", &TVariable::VarValue, &TVariable::SetVarValue).Stored(&TVariable::IsVarValueStored);
    p.Property("VisibleForEdit", &TVariable::VisibleForEdit, &TVariable::SetVisibleForEdit).Default(true);
    p.Property("ReadOnly", &TVariable::ReadOnly, &TVariable::SetReadOnly).Default(false);
}

VEL_PUBLISHED(TVariablist) {}

void TVariable::Assign(TPersistent *Source)
{
    auto *v = dynamic_cast<TVariable *>(Source);
    if (!v) {
        TCollectionItem::Assign(Source);
        return;
    }
    // Fields are copied directly, not through SetVarValue, so the source's type is taken over as
    // it stands, even when it is 0.
    FName = v->FName;
    FCaption = v->FCaption;
    FGroupCaption = v->FGroupCaption;
    FValueType = v->FValueType;
    FVarValue = v->FVarValue;
    FVisibleForEdit = v->FVisibleForEdit;
    FReadOnly = v->FReadOnly;
}

void TVariable::SetVarValue(const Variant &v)
{
    FVarValue = v;
    // The type is derived only while it is still 0; after that a new value never changes it. The
    // mask keeps the low 12 bits, so 0x2003 gives 3. An empty value has type 0 and leaves the type
    // open for the next one.
    if (FValueType == 0)
        FValueType = FVarValue.VarType() & 0x0FFF;
}

TVariable::TKind TVariable::Kind() const
{
    switch (FValueType) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency: return TKind::Number;
    case varDate: return TKind::Date;
    case varBoolean: return TKind::Boolean;
    // Everything not listed above counts as text, including strings and the type 0 of a variable
    // that has had no value yet.
    default: return TKind::Text;
    }
}

int TVariablist::FindByname(const QString &Name) const
{
    // Upper-casing both sides makes "Total" find "TOTAL". With duplicate names the first in the
    // list wins, and -1 means not found.
    const QByteArray wanted = Name.toUtf8().toUpper();
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Name().toUtf8().toUpper() == wanted)
            return i;
    return -1;
}

TVariable *TVariablist::FindVariable(const QString &Name) const
{
    const int i = FindByname(Name);
    return i < 0 ? nullptr : Items(i);
}

void TVariablist::LoadFromIni(const QString &FileName, const QString &Section)
{
    // Without a file the variables keep their present values, and the same holds below for each
    // one that has no entry in the section.
    if (!QFileInfo::exists(FileName))
        return;
    TMemIniFile ini(FileName);
    for (int i = 0; i < Count(); ++i) {
        TVariable *v = Items(i);
        if (!ini.ValueExists(Section, v->Name()))
            continue;
        // The present value, converted to the variable's kind, serves as the default of the read.
        const Variant current = v->VarValue();
        switch (v->Kind()) {
        case TVariable::TKind::Number:
            v->SetVarValue(Variant(ini.ReadInteger(Section, v->Name(), current.AsInteger())));
            break;
        case TVariable::TKind::Date:
            v->SetVarValue(Variant::FromDate(ini.ReadDate(Section, v->Name(), current.AsDate())));
            break;
        case TVariable::TKind::Boolean:
            // Booleans are stored as 1 and 0, and any other nonzero number also reads as true.
            v->SetVarValue(Variant(ini.ReadInteger(Section, v->Name(), current.AsBoolean() ? 1 : 0) != 0));
            break;
        case TVariable::TKind::Text:
            v->SetVarValue(Variant(ini.ReadString(Section, v->Name(), current.AsString())));
            break;
        }
    }
}

void TVariablist::SaveToIni(const QString &FileName, const QString &Section)
{
    // The file's present content is loaded first, so other sections and keys survive the save. The
    // writes below change only the copy in memory.
    TMemIniFile ini(FileName);
    for (int i = 0; i < Count(); ++i) {
        const TVariable *v = Items(i);
        const Variant value = v->VarValue();
        switch (v->Kind()) {
        case TVariable::TKind::Number: ini.WriteInteger(Section, v->Name(), value.AsInteger()); break;
        case TVariable::TKind::Date: ini.WriteDate(Section, v->Name(), value.AsDate()); break;
        case TVariable::TKind::Boolean: ini.WriteInteger(Section, v->Name(), value.AsBoolean() ? 1 : 0); break;
        case TVariable::TKind::Text: ini.WriteString(Section, v->Name(), value.AsString()); break;
        }
    }
    // Written once all values converted: a refused value leaves the file as it was.
    ini.UpdateFile();
}

namespace {

// The editor of a variable's kind, showing its value (one that does not convert shows nothing).
TWinControl *CreateEditor(const TVariable *v, TWinControl *Parent)
{
    const Variant value = v->VarValue();
    // Runs one assignment of a value to an editor. A failed conversion is caught here, so the
    // editor still exists and takes its place on the panel.
    auto shown = [](auto &&show) {
        try {
            show();
        } catch (const Exception &) {
            DropError("a value of another kind than its editor's shows as an empty editor");
        }
    };
    switch (v->Kind()) {
    case TVariable::TKind::Number: {
        // Parent is passed as the owner, which puts the editor into the component list that
        // SetVariableByControl walks.
        auto *e = new TcxCalcEdit(Parent);
        e->SetWidth(100);
        shown([&] { e->SetValue(value.AsDouble()); });
        e->SetReadOnly(v->ReadOnly());
        return e;
    }
    case TVariable::TKind::Date: {
        auto *e = new TcxDateEdit(Parent);
        e->SetWidth(100);
        shown([&] { e->SetDate(value.AsDate()); });
        e->SetReadOnly(v->ReadOnly());
        return e;
    }
    case TVariable::TKind::Boolean: {
        auto *e = new TcxCheckBox(Parent);
        e->SetWidth(100);
        e->SetCaption(QString());
        shown([&] { e->SetChecked(value.AsBoolean()); });
        // A read-only check box is disabled, where the other editors are set to read-only.
        e->SetEnabled(!v->ReadOnly());
        return e;
    }
    // Text leaves the switch for the code below it, so there is an editor for whatever kind comes
    // in.
    case TVariable::TKind::Text: break;
    }
    auto *e = new TcxTextEdit(Parent);
    e->SetWidth(250);
    shown([&] { e->SetText(value.AsString()); });
    e->SetReadOnly(v->ReadOnly());
    return e;
}

} // namespace

bool TVariablist::ShowVariableListDlg(int Top, TWinControl *Parent)
{
    QList<TVariable *> shown;
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->VisibleForEdit())
            shown << Items(i);
    // The stable sort brings groups together, ignoring case, and keeps the list's order within a
    // group. Variables without a group come first.
    std::stable_sort(shown.begin(), shown.end(), [](const TVariable *a, const TVariable *b) {
        return QString::compare(a->GroupCaption(), b->GroupCaption(), Qt::CaseInsensitive) < 0;
    });
    int y = Top;
    int tab = 0;
    for (int i = 0; i < shown.size(); ++i) {
        // A heading precedes the first row and each change of group. With Top 10 and two variables
        // in one group, the heading is at 10 and the rows at 25 and 49; if the second starts a new
        // group, its heading is at 49 and its row at 64.
        if (i == 0 || shown[i]->GroupCaption() != shown[i - 1]->GroupCaption()) {
            auto *bevel = new TBevel(Parent);
            bevel->SetShape(bsTopLine);
            bevel->SetStyle(bsLowered);
            bevel->SetBounds(10, y + 7, 400, 5);
            bevel->SetParent(Parent);
            auto *heading = new TLabel(Parent);
            heading->SetCaption(shown[i]->GroupCaption());
            heading->Font()->SetColor(clNavy);
            heading->SetLeft(15);
            heading->SetTop(y);
            heading->SetParent(Parent);
            y += 15;
        }
        const TVariable *v = shown[i];
        auto *label = new TLabel(Parent);
        label->SetAutoSize(false);
        label->SetCaption(v->Caption() + QLatin1Char(':'));
        label->SetBounds(10, y + 3, 130, label->Height());
        label->SetParent(Parent);
        // Declared outside the try so the handler can free a half-prepared editor; it stays null
        // if CreateEditor itself throws.
        TWinControl *editor = nullptr;
        try {
            editor = CreateEditor(v, Parent);
            // The name is the only link from editor back to variable. It is set before the parent,
            // so an editor whose name is refused never appears on the panel.
            editor->SetName(v->Name());
            editor->SetLeft(145);
            editor->SetTop(y);
            editor->SetParent(Parent);
            editor->SetTabOrder(tab);
            editor->SetTabStop(!v->ReadOnly());
        } catch (const Exception &) {
            DropError("a variable whose editor cannot be made (a name that is no identifier) is passed over");
            if (editor)
                editor->Free();
        }
        // The row is used up even when its editor was passed over, since its label is already in
        // place.
        y += 24;
        ++tab;
    }
    return true;
}

bool TVariablist::SetVariableByControl(TWinControl *Parent)
{
    // Walks a copy of the list, so changes to the parent's components cannot disturb the loop.
    for (TComponent *c : QList<TComponent *>(Parent->ComponentList())) {
        TVariable *v = FindVariable(c->Name());
        // Components without a name are skipped even if some variable's name is empty too; the
        // headings, lines and labels made above are given none.
        if (!v || c->Name().isEmpty())
            continue;
        // Date and calculator editors are tested before the plain text edit, so the more specific
        // type decides how the value is read. SetVarValue keeps a type that is already set, so a
        // calculator's number does not change the variable's ValueType.
        if (auto *date = dynamic_cast<TcxDateEdit *>(c))
            v->SetVarValue(Variant::FromDate(date->Date()));
        else if (auto *calc = dynamic_cast<TcxCalcEdit *>(c))
            v->SetVarValue(Variant(calc->Value()));
        else if (auto *text = dynamic_cast<TcxTextEdit *>(c))
            v->SetVarValue(Variant(text->Text()));
        else if (auto *check = dynamic_cast<TcxCheckBox *>(c))
            v->SetVarValue(Variant(check->Checked()));
    }
    return true;
}

void RegisterFormVarsClasses()
{
    // The editor classes are registered along with the variables, as the panel is built from them.
    RegisterClasses<TVariable, TVariablist>();
    RegisterCxEditorClasses();
}

} // namespace vel
