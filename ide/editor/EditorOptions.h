#pragma once
// The script editor's own options (key "Editor\" of the IDE's options) and their two pages
// of the options dialog: 3 "Редактор" (typing) and 4 "Вид" (what the text shows). Every memo
// that follows them takes a change as soon as the dialog applies it.
#include "ide/options/OptionFramework.h"

class QsciScintilla;

namespace vel {

class TEditorOptions : public TOptionExt {
    VEL_CLASS(TEditorOptions, TOptionExt)

public:
    explicit TEditorOptions(TComponent *AOwner = nullptr) : TOptionExt(AOwner, QStringLiteral("Editor\\")) {}
    void ApplyValues() override;

    bool AutoIndent = true; // Enter keeps the indent of the line it breaks
    bool UseTabChar = true; // Tab and indents insert tab characters, not blanks
    int TabWidth = 8;       // columns per tab stop, 1 to 32
    bool ShowLineNumbers = true;
    bool ShowWhitespace = false; // blanks and tabs drawn as dots and arrows
    int RightMargin = 0;         // a line at this column; 0: none
};

// The one option set, from EditorOptInitialize to EditorOptFinalize.
extern TEditorOptions *EditorOptions;
const TEditorOptions &CurrentEditorOptions();
// Unit start: makes the set, loads it, registers pages 3 and 4. Unit end: saves and frees it.
void EditorOptInitialize();
void EditorOptFinalize();

// The memo takes the options now and at every apply while it lives.
void FollowEditorOptions(QsciScintilla *Memo);
void ApplyEditorOptions(const TEditorOptions &Options, QsciScintilla *Memo);

class TEditorOptForm : public TOptionSetPage {
    VEL_CLASS(TEditorOptForm, TOptionSetPage)
public:
    TEditorOptForm(TComponent *AOwner, TEditorOptions *Options);
};

class TEditorViewOptForm : public TOptionSetPage {
    VEL_CLASS(TEditorViewOptForm, TOptionSetPage)
public:
    TEditorViewOptForm(TComponent *AOwner, TEditorOptions *Options);
};

} // namespace vel
