// The search and replace dialogs of the editor ("Поиск текста", "Замена текста") and the search
// and replace on a memo.
#include "ide/editor/SearchDialogs.h"
#include <Qsci/qsciscintilla.h>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vel {

// Builds one dialog that serves as both the search and the replace form, and runs the search on a
// memo through Scintilla's target range. Whether FReplace exists tells the two forms apart from
// then on. FindIn sets the target on a match, SelectTarget turns it into the selection, and the
// next search starts from that selection, so the memo itself holds the search position between
// calls. Text goes to Scintilla in the memo's own encoding, because positions and lengths there
// count bytes.
TSearchDialog::TSearchDialog(bool Replace, const TSearchOptions &Options, QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(Replace ? QStringLiteral("Замена текста") : QStringLiteral("Поиск текста"));
    auto *fields = new QFormLayout;
    FText = new QLineEdit(this);
    FText->setObjectName(QStringLiteral("FindText"));
    fields->addRow(QStringLiteral("&Текст:"), FText);
    if (Replace) {
        FReplace = new QLineEdit(this);
        FReplace->setObjectName(QStringLiteral("ReplaceText"));
        fields->addRow(QStringLiteral("&Заменить на:"), FReplace);
    }
    FMatchCase = new QCheckBox(QStringLiteral("С учётом &регистра"), this);
    FMatchCase->setObjectName(QStringLiteral("MatchCase"));
    FWholeWord = new QCheckBox(QStringLiteral("Только &слово целиком"), this);
    FWholeWord->setObjectName(QStringLiteral("WholeWord"));
    FBackward = new QCheckBox(QStringLiteral("&Назад"), this);
    FBackward->setObjectName(QStringLiteral("Backward"));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(Replace ? QStringLiteral("&Заменить") : QStringLiteral("&Найти"),
                                         QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    // An ActionRole button neither accepts nor rejects the dialog, so ReplaceAll has to close it
    // with a result of its own.
    if (Replace)
        connect(buttons->addButton(QStringLiteral("Заменить &все"), QDialogButtonBox::ActionRole),
                &QPushButton::clicked, this, &TSearchDialog::ReplaceAll);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(FMatchCase);
    layout->addWidget(FWholeWord);
    layout->addWidget(FBackward);
    layout->addWidget(buttons);
    // Comes last because it writes to the controls created above.
    SetOptions(Options);
}

TSearchOptions TSearchDialog::Options() const
{
    TSearchOptions o;
    o.Text = FText->text();
    // The search form has no replace field, so its options come back with an empty ReplaceText
    // whatever was passed in.
    o.ReplaceText = FReplace ? FReplace->text() : QString();
    o.MatchCase = FMatchCase->isChecked();
    o.WholeWord = FWholeWord->isChecked();
    o.Backward = FBackward->isChecked();
    return o;
}

void TSearchDialog::SetOptions(const TSearchOptions &Options)
{
    FText->setText(Options.Text);
    FText->selectAll();
    if (FReplace)
        FReplace->setText(Options.ReplaceText);
    FMatchCase->setChecked(Options.MatchCase);
    FWholeWord->setChecked(Options.WholeWord);
    FBackward->setChecked(Options.Backward);
}

TModalResult TSearchDialog::Ask()
{
    return ExecuteQtDialog(this);
}

// ---- the search on a memo ----

namespace {

using Sci = QsciScintillaBase;

// The first occurrence in [From, To) (To < From searches backward); -1 when none. The
// target is left on the occurrence.
long FindIn(QsciScintilla *M, const TSearchOptions &O, long From, long To)
{
    if (O.Text.isEmpty())
        return -1;
    // The length passed below is that of the encoded bytes: "Да" is two characters but four bytes
    // in UTF-8.
    const QByteArray text = M->isUtf8() ? O.Text.toUtf8() : O.Text.toLatin1();
    // The flags stay set in the memo, so each search sets them anew; 0 ignores case and also
    // matches inside words.
    M->SendScintilla(Sci::SCI_SETSEARCHFLAGS, (O.MatchCase ? Sci::SCFIND_MATCHCASE : 0) |
                                                  (O.WholeWord ? Sci::SCFIND_WHOLEWORD : 0));
    M->SendScintilla(Sci::SCI_SETTARGETSTART, From);
    M->SendScintilla(Sci::SCI_SETTARGETEND, To);
    return M->SendScintilla(Sci::SCI_SEARCHINTARGET, static_cast<unsigned long>(text.size()), text.constData());
}

void SelectTarget(QsciScintilla *M)
{
    const long start = M->SendScintilla(Sci::SCI_GETTARGETSTART);
    const long end = M->SendScintilla(Sci::SCI_GETTARGETEND);
    M->SendScintilla(Sci::SCI_SETSEL, start, end);
    M->SendScintilla(Sci::SCI_SCROLLCARET);
}

} // namespace

bool SearchMemo(QsciScintilla *Memo, const TSearchOptions &Options, bool FromSelectionStart)
{
    // With bytes 10 to 14 selected, a forward search covers 14 to the end and a backward one 10
    // down to 0. FromSelectionStart makes that 10 to the end, or 14 down to 0, so a selected match
    // is found again.
    const long selStart = Memo->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long selEnd = Memo->SendScintilla(Sci::SCI_GETSELECTIONEND);
    const long length = Memo->SendScintilla(Sci::SCI_GETLENGTH);
    const long found = Options.Backward ? FindIn(Memo, Options, FromSelectionStart ? selEnd : selStart, 0)
                                        : FindIn(Memo, Options, FromSelectionStart ? selStart : selEnd, length);
    if (found < 0)
        return false;
    SelectTarget(Memo);
    return true;
}

bool ReplaceInMemo(QsciScintilla *Memo, const TSearchOptions &Options)
{
    // The read-only test comes first so that a refused replace does not move the selection either.
    // Searching from the selection's start replaces the match the user already sees selected, not
    // the one after it.
    if (Memo->isReadOnly() || !SearchMemo(Memo, Options, true))
        return false;
    const QByteArray text = Memo->isUtf8() ? Options.ReplaceText.toUtf8() : Options.ReplaceText.toLatin1();
    Memo->SendScintilla(Sci::SCI_TARGETFROMSELECTION);
    const long start = Memo->SendScintilla(Sci::SCI_GETTARGETSTART);
    // For a match at 10 replaced by five bytes, the caret goes to 15 searching forward and to 10
    // searching backward.
    Memo->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.constData());
    // Backward the caret stays before the replacement, so the next search does not meet it.
    const long caret = Options.Backward ? start : start + text.size();
    Memo->SendScintilla(Sci::SCI_SETSEL, caret, caret);
    return true;
}

int ReplaceAllInMemo(QsciScintilla *Memo, const TSearchOptions &Options)
{
    if (Memo->isReadOnly() || Options.Text.isEmpty())
        return 0;
    const QByteArray text = Memo->isUtf8() ? Options.ReplaceText.toUtf8() : Options.ReplaceText.toLatin1();
    int count = 0;
    long from = 0;
    Memo->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    // The length is asked again each round because a replacement can change it. Replacing "a" by
    // "aa" at 0 goes on from 2, so the loop ends even when the new text contains the old.
    while (FindIn(Memo, Options, from, Memo->SendScintilla(Sci::SCI_GETLENGTH)) >= 0) {
        const long start = Memo->SendScintilla(Sci::SCI_GETTARGETSTART);
        Memo->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.constData());
        from = start + text.size();  // never searches inside what it put in
        ++count;
    }
    Memo->SendScintilla(Sci::SCI_ENDUNDOACTION);
    return count;
}

} // namespace vel
