// TScriptCodeEditor: the editor a memo script designer opens over a copy of a string-list
// property, written back on Save.
#include "engine/designers/ScriptCodeEditor.h"
#include "platform/vcl/TypInfo.h"
#include <QPlainTextEdit>
#include <QTextBlock>

namespace vel {

VEL_PUBLISHED(TScriptCodeEditor) {}

namespace {

// Gives null for a null instance, an unknown property, one that is not of a class type, or an
// object that is not a string list.
TStrings *StringsProperty(TPersistent *Instance, const QString &PropName)
{
    const TPropInfo *prop = Instance ? GetPropInfo(Instance, PropName) : nullptr;
    if (!prop || prop->PropType->Kind != tkClass)
        return nullptr;
    return dynamic_cast<TStrings *>(GetObjectProp(Instance, prop));
}

} // namespace

TScriptCodeEditor::TScriptCodeEditor(TComponent *AOwner) : TComponent(AOwner) {}

// Show creates the widget without a parent, so it has to be deleted here.
TScriptCodeEditor::~TScriptCodeEditor() { delete FWidget.data(); }

// Edits go to the copy in FLines. A failed call leaves the previous instance, name and lines
// untouched.
bool TScriptCodeEditor::Open(TPersistent *Instance, const QString &PropName)
{
    TStrings *source = StringsProperty(Instance, PropName);
    if (!source)
        return false;
    FInstance = Instance;
    FPropName = PropName;
    FLines.Assign(source);
    return true;
}

// Looks the property up again instead of keeping the list's pointer. After Close the instance is
// null and nothing is written, so Save must come first.
void TScriptCodeEditor::Save()
{
    TakeWidgetText();
    if (TStrings *target = StringsProperty(FInstance, FPropName))
        target->Assign(&FLines);
}

bool TScriptCodeEditor::Close()
{
    delete FWidget.data();
    FInstance = nullptr;
    return true;
}

TClass TScriptCodeEditor::CodeDesignerClass()
{
    TClass cls = nullptr;
    if (OnGetCodeDesignerClass)
        OnGetCodeDesignerClass(this, cls);
    return cls;
}

void TScriptCodeEditor::ShowSourcePage()
{
    if (FWidget)
        FWidget->setFocus();
}

// The position is kept even without a widget; Show applies it later.
void TScriptCodeEditor::SetCaretPos(qint32 x, qint32 y)
{
    FCaret = QPoint(x, y);
    PlaceCaret();
}

QPlainTextEdit *TScriptCodeEditor::Show()
{
    if (!FWidget) {
        FWidget = new QPlainTextEdit;
        FWidget->setPlainText(FLines.ToStringList().join(QLatin1Char('\n')));
        // Connected after the text is set, so the first fill does not count as an edit.
        QObject::connect(FWidget.data(), &QPlainTextEdit::textChanged, FWidget.data(),
                         [this] { TakeWidgetText(); });
        PlaceCaret();
    }
    FWidget->show();
    return FWidget;
}

void TScriptCodeEditor::TakeWidgetText()
{
    if (!FWidget)
        return;
    const QStringList lines = FWidget->toPlainText().split(QLatin1Char('\n'));
    if (lines != FLines.ToStringList()) {
        FLines.Clear();
        FLines.AddStrings(lines);
    }
}

void TScriptCodeEditor::PlaceCaret()
{
    if (!FWidget)
        return;
    const QTextBlock block = FWidget->document()->findBlockByNumber(qMax(0, FCaret.y()));
    // A line past the end of the text leaves the caret where it is.
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    // The block length includes the line separator: "abc" has length 4, so the column is held
    // within 0 to 3.
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, qBound(0, FCaret.x(), block.length() - 1));
    FWidget->setTextCursor(cursor);
}

} // namespace vel
