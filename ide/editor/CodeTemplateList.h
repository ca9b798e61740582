#pragma once
// The memo's code templates (Ctrl+J): the templates of the memo's language whose names start
// with the word before the caret, offered in the memo's pop-up list or, when the word names
// one exactly, put in at once; the chosen template replaces the word, its lines indented as
// the caret's line, the caret where its "|" stands.
#include <QStringList>

class QsciScintilla;

namespace vel {

struct TCodeTemplate;

// The memo's user list that offers templates (the completion list is 1).
constexpr int TemplateListId = 2;

// The editor's own templates of the Pascal-like language ("DelphiScript"), registered once
// beside those the runtime registers for its languages.
void RegisterEditorTemplates();

// What Ctrl+J does in the memo for the language: true when something was put in or offered.
bool ExpandOrOfferTemplates(QsciScintilla *Memo, const QString &Language);
// The entry chosen in the template list (its text as the list showed it).
void InsertChosenTemplate(QsciScintilla *Memo, const QString &Language, const QString &Entry);
// The entry chosen in the completion list: it replaces the word before the caret.
void InsertChosenWord(QsciScintilla *Memo, const QString &Word);

} // namespace vel
