#pragma once
// TScriptCodeEditor: the code editor a memo script designer opens for its
// script. It edits a copy of a string-list property of an object and writes it
// back on Save. The text widget is made only when the editor is shown.
#include "platform/rtl/StringList.h"
#include "platform/vcl/Component.h"
#include <QPoint>
#include <QPointer>
#include <functional>

#include <QPlainTextEdit>

namespace vel {

class TStringsParser;

class TScriptCodeEditor : public TComponent {
    VEL_CLASS(TScriptCodeEditor, TComponent)
public:
    explicit TScriptCodeEditor(TComponent *AOwner);
    ~TScriptCodeEditor() override;

    // Opens the string-list property PropName of Instance; false when it has none.
    bool Open(TPersistent *Instance, const QString &PropName);
    // Writes the lines back into the property.
    void Save();
    // Closes the editor (its widget goes); true when closed.
    bool Close();
    bool IsOpen() const { return FInstance != nullptr; }

    TStrings *Lines() { return &FLines; }
    TStringsParser *SyntaxParser() const { return FSyntaxParser; }
    void SetSyntaxParser(TStringsParser *Value) { FSyntaxParser = Value; }
    // Asked for the code designer class of the edited text.
    std::function<void(TObject *Sender, TClass &DesignerClass)> OnGetCodeDesignerClass;
    TClass CodeDesignerClass();

    // The source page with the caret at column x, 0-based line y.
    void ShowSourcePage();
    void SetCaretPos(qint32 x, qint32 y);
    QPoint CaretPos() const { return FCaret; }

    // Shows the text in a plain text widget (needs a GUI application).
    QPlainTextEdit *Show();
    QPlainTextEdit *Widget() const { return FWidget; }

private:
    void TakeWidgetText();
    void PlaceCaret();

    TStringList FLines;
    TPersistent *FInstance = nullptr;
    QString FPropName;
    TStringsParser *FSyntaxParser = nullptr;
    QPoint FCaret;
    QPointer<QPlainTextEdit> FWidget;
};

} // namespace vel
