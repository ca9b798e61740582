#pragma once
// Script designers: a form designer with a script component (TDCScripter) and
// a code designer of the script's language kept in step with it. Every project
// item that has a script owns one TDCScriptDsgn and reaches its script,
// language and script component through it.
#include "engine/designers/LiteDesigner.h"
#include "engine/scripter/DCScripter.h"

namespace vel {

class TScriptCodeEditor;
class TStringsParser;

class TCustomScriptDesigner : public TCustomLiteDesigner {
    VEL_CLASS(TCustomScriptDesigner, TCustomLiteDesigner)
public:
    // Starts with the language "VBScript"; the script component's module is AOwner.
    explicit TCustomScriptDesigner(TComponent *AOwner);
    ~TCustomScriptDesigner() override;

    // The code designer's module owner follows it.
    void SetDesignedComponent(TComponent *Value) override;

    TDCScripter *GetScripter() const { return FScripter; }
    // Installs Value as the form designer's scripter.
    void SetScripter(TDCScripter *Value);

    QString GetLanguage() const;
    // A different name (compared case-sensitively) is stored and the code
    // designer follows it; the same name changes nothing.
    void SetLanguage(const QString &Name);
    TStrings *GetScript() const;
    // Copies the lines.
    void SetScript(TStrings *Value);
    TEventItems *GetEvents() const;
    // Copies the items.
    void SetEvents(TEventItems *Value);

    // Forwarded to the script component.
    TMethod GetOnError() const;
    void SetOnError(const TMethod &Value);
    TMethod GetOnGetUserVarID() const;
    void SetOnGetUserVarID(const TMethod &Value);
    TMethod GetOnGetUserVar() const;
    void SetOnGetUserVar(const TMethod &Value);
    TMethod GetOnSetUserVar() const;
    void SetOnSetUserVar(const TMethod &Value);
    TMethod GetOnGetUnitFileName() const;
    void SetOnGetUnitFileName(const TMethod &Value);
    // The designer's own.
    TMethod OnShowSource;  // TShowSourceEvent

    // The lines the code designer works on.
    virtual TStrings *GetCodeStrings();
    virtual void ShowSourceEvent(TObject *Sender, qint32 x, qint32 y);
    // Makes the code designer of the language's class (or none) and binds it.
    virtual void UpdateCodeDesigner();
    // The code designer class in use, shaped as a handler for a code editor.
    void GetCodeDesignerClass(TObject *Sender, TClass &DesignerClass);
    TClass CodeDesignerClass() const { return FCodeDesignerClass; }

private:
    // The scripter's handler of an event; an empty one, and nothing set, without a scripter.
    TMethod ScripterEvent(TMethod TDCScripter::*Event) const;
    void SetScripterEvent(TMethod TDCScripter::*Event, const TMethod &Value);

    QPointer<TDCScripter> FScripter;
    TClass FCodeDesignerClass = nullptr;
};

class TDCLiteScriptDsgn : public TCustomScriptDesigner {
    VEL_CLASS(TDCLiteScriptDsgn, TCustomScriptDesigner)
public:
    explicit TDCLiteScriptDsgn(TComponent *AOwner) : TCustomScriptDesigner(AOwner) {}
};

// The class project items create.
class TDCScriptDsgn : public TDCLiteScriptDsgn {
    VEL_CLASS(TDCScriptDsgn, TDCLiteScriptDsgn)
public:
    explicit TDCScriptDsgn(TComponent *AOwner) : TDCLiteScriptDsgn(AOwner) {}
};

// Edits the script text in a code editor while active.
class TCustomMemoScriptDesigner : public TCustomScriptDesigner {
    VEL_CLASS(TCustomMemoScriptDesigner, TCustomScriptDesigner)
public:
    explicit TCustomMemoScriptDesigner(TComponent *AOwner);
    ~TCustomMemoScriptDesigner() override;

    void SetActive(bool Value) override;
    TStrings *GetCodeStrings() override;
    void ShowSourceEvent(TObject *Sender, qint32 x, qint32 y) override;
    void UpdateCodeDesigner() override;

    // Keeps an instance of ParserClass (owned); none frees it.
    void SetParserClass(TClass ParserClass);
    TClass ParserClass() const { return FParserClass; }
    TStringsParser *SyntaxParser() const { return FParser; }
    // The open editor, or none.
    TScriptCodeEditor *Editor() const { return FEditor; }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TScriptCodeEditor *FEditor = nullptr;
    TClass FParserClass = nullptr;
    TStringsParser *FParser = nullptr;
};

class TDCLiteMemoScriptDsgn : public TCustomMemoScriptDesigner {
    VEL_CLASS(TDCLiteMemoScriptDsgn, TCustomMemoScriptDesigner)
public:
    explicit TDCLiteMemoScriptDsgn(TComponent *AOwner) : TCustomMemoScriptDesigner(AOwner) {}
};

class TDCMemoScriptDsgn : public TDCLiteMemoScriptDsgn {
    VEL_CLASS(TDCMemoScriptDsgn, TDCLiteMemoScriptDsgn)
public:
    explicit TDCMemoScriptDsgn(TComponent *AOwner) : TDCLiteMemoScriptDsgn(AOwner) {}
};

// Notifier code broadcast when a memo designer closed its editor.
inline constexpr int ScriptEditorClosedNotifyCode = 2072;

// Puts the script designers in the class registry (palette page "Vevor Designer").
namespace ScriptDesigners {
void Register();
inline const QString SPalettePage = QStringLiteral("Vevor Designer");
} // namespace ScriptDesigners

} // namespace vel
