#pragma once
// The search and replace dialogs of the script editor ("Поиск текста", "Замена текста") and
// the search itself on a memo. The dialogs are modal and asked through the dialog service,
// so a test or a demo answers them with QueueFormAnswer (the controls carry object names:
// "FindText", "ReplaceText", "MatchCase", "WholeWord", "Backward").
#include "platform/forms/Dialogs.h"
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QsciScintilla;

namespace vel {

struct TSearchOptions {
    QString Text{};
    QString ReplaceText{};
    bool MatchCase = false;
    bool WholeWord = false;
    bool Backward = false;
};

class TSearchDialog : public QDialog {
    Q_OBJECT
public:
    // Replace: the replace dialog (a replace text, "Заменить" and "Заменить все").
    explicit TSearchDialog(bool Replace, const TSearchOptions &Options, QWidget *Parent = nullptr);
    TSearchOptions Options() const;
    void SetOptions(const TSearchOptions &Options);
    bool IsReplace() const { return FReplace != nullptr; }
    // The replace dialog's "Заменить все" (modal result mrAll); OK is find / replace one.
    void ReplaceAll() { done(mrAll); }
    // Asks it through the dialog service: mrOk, mrAll (replace all) or mrCancel.
    TModalResult Ask();

private:
    QLineEdit *FText;
    QLineEdit *FReplace = nullptr;
    QCheckBox *FMatchCase, *FWholeWord, *FBackward;
};

// Selects the next occurrence after the selection (before it when Backward); false when
// there is none (the selection stays). FromSelectionStart: the selection itself counts.
bool SearchMemo(QsciScintilla *Memo, const TSearchOptions &Options, bool FromSelectionStart = false);
// Replaces the next occurrence (the selection itself when it is one) and selects what
// follows the replacement; false when there was none or the memo is read-only.
bool ReplaceInMemo(QsciScintilla *Memo, const TSearchOptions &Options);
// Replaces every occurrence as one undo step; the number replaced.
int ReplaceAllInMemo(QsciScintilla *Memo, const TSearchOptions &Options);

} // namespace vel
