// The memo's code templates: matching the word before the caret, the list, the expansion.
#include "ide/editor/CodeTemplateList.h"
#include "project/model/CodeTemplates.h"
#include <Qsci/qsciscintilla.h>
#include <QRegularExpression>
#include <algorithm>

namespace vel {

namespace {

using Sci = QsciScintillaBase;

// The word before the caret: its start and its text.
int WordStart(QsciScintilla *Memo)
{
    const long pos = Memo->SendScintilla(Sci::SCI_GETCURRENTPOS);
    // The flag 1 makes the search run back over word characters alone, so with the caret after a
    // blank or a bracket the start is the caret itself and the word is empty.
    return int(Memo->SendScintilla(Sci::SCI_WORDSTARTPOSITION, pos, 1L));
}

QString WordBeforeCaret(QsciScintilla *Memo)
{
    const int pos = int(Memo->SendScintilla(Sci::SCI_GETCURRENTPOS));
    return Memo->text(WordStart(Memo), pos);
}

// How an entry shows in the list: the name, then what it is.
QString EntryOf(const TCodeTemplate &T)
{
    return T.Description.isEmpty() ? T.Name : T.Name + QStringLiteral(" - ") + T.Description;
}

// An empty prefix matches every template of the language, which is how Ctrl+J on a blank spot
// offers the whole list.
QList<TCodeTemplate> Matching(const QString &Language, const QString &Prefix)
{
    QList<TCodeTemplate> found;
    for (const TCodeTemplate &t : CodeTemplates(Language))
        if (t.Name.startsWith(Prefix, Qt::CaseInsensitive))
            found << t;
    return found;
}

// The template in place of the word before the caret, as one undo step.
void Expand(QsciScintilla *Memo, const TCodeTemplate &T)
{
    int caretMark = -1;
    // A negative caretMark is treated as "no mark": the code then goes in whole and the caret ends
    // up behind it.
    const QString code = TemplateCodeText(T, &caretMark);
    int line = 0, index = 0;
    Memo->getCursorPosition(&line, &index);
    const QString lineText = Memo->text(line);
    qsizetype blanks = 0;
    while (blanks < lineText.size() && (lineText[blanks] == u' ' || lineText[blanks] == u'\t'))
        ++blanks;
    // Copied as it stands, tabs included, and taken before the word is replaced, while the line
    // still has its old text.
    const QString indent = lineText.left(blanks);
    // The registry's lines end in CR LF or LF CR; the memo's in its own line ends.
    const auto layOut = [&](const QString &Part) {
        // The two-character breaks come first in the pattern; otherwise one CR LF would count as
        // two breaks and leave an empty line between the lines.
        QStringList lines = Part.split(QRegularExpression(QStringLiteral("\r\n|\n\r|\n|\r")));
        return lines.join(QStringLiteral("\r\n") + indent);
    };
    // The halves are laid out separately so that the caret can stop between them. With "begin", a
    // mark indented by two and "end;", on a line indented by four blanks, the first half ends in
    // six blanks and the second starts with a line break, then four blanks and "end;".
    const QString before = layOut(caretMark < 0 ? code : code.left(caretMark));
    const QString after = caretMark < 0 ? QString() : layOut(code.mid(caretMark));
    Memo->beginUndoAction();
    const int pos = int(Memo->SendScintilla(Sci::SCI_GETCURRENTPOS));
    Memo->SendScintilla(Sci::SCI_SETSEL, WordStart(Memo), pos);
    Memo->replaceSelectedText(before);
    // The insertion leaves the caret in front of the new text, which is the place of the mark.
    if (!after.isEmpty())
        Memo->insert(after);
    Memo->endUndoAction();
}

} // namespace

void RegisterEditorTemplates()
{
    // The initialiser of a local static runs once, so further editors may call this again without
    // registering the templates twice.
    static const bool done = [] {
        const QString pascal = QStringLiteral("DelphiScript");
        const TCodeTemplate templates[] = {
            {"begin", "Блок begin..end", "begin\r\n  |\r\nend;"},
            {"ifb", "Условие с блоком", "if | then\r\nbegin\r\n\r\nend;"},
            {"ife", "Условие с ветвью else", "if | then\r\nbegin\r\n\r\nend\r\nelse\r\nbegin\r\n\r\nend;"},
            {"forb", "Цикл for с блоком", "for | :=  to  do\r\nbegin\r\n\r\nend;"},
            {"whileb", "Цикл while с блоком", "while | do\r\nbegin\r\n\r\nend;"},
            {"case", "Оператор выбора", "case | of\r\n  : ;\r\nend;"},
            {"trye", "Обработка исключения", "try\r\n  |\r\nexcept\r\n\r\nend;"},
            {"tryf", "Защищённый блок", "try\r\n  |\r\nfinally\r\n\r\nend;"},
            {"procedure", "Процедура", "procedure |;\r\nbegin\r\n\r\nend;"},
            {"function", "Функция", "function |: ;\r\nbegin\r\n\r\nend;"},
        };
        // A template of the same name registered before (by a package) stays.
        const QList<TCodeTemplate> have = CodeTemplates(pascal);
        for (const TCodeTemplate &t : templates)
            if (std::none_of(have.begin(), have.end(),
                             [&](const TCodeTemplate &k) { return k.Name.compare(t.Name, Qt::CaseInsensitive) == 0; }))
                RegisterCodeTemplate(pascal, t);
        return true;
    }();
    (void)done;
}

// An exact name wins over longer ones that start with it. "if" fits both "ifb" and "ife" but
// equals neither, so it opens the list, while "ifb" is expanded at once. A word that fits nothing
// gives false and leaves the memo as it was.
bool ExpandOrOfferTemplates(QsciScintilla *Memo, const QString &Language)
{
    if (Memo->isReadOnly())
        return false;
    const QString word = WordBeforeCaret(Memo);
    QList<TCodeTemplate> found = Matching(Language, word);
    if (found.isEmpty() && !word.isEmpty())
        return false;
    for (const TCodeTemplate &t : found)
        if (!word.isEmpty() && t.Name.compare(word, Qt::CaseInsensitive) == 0) {
            Expand(Memo, t);
            return true;
        }
    QStringList entries;
    for (const TCodeTemplate &t : found)
        entries << EntryOf(t);
    // Reached with nothing to show when the word is empty and the language has no templates.
    if (entries.isEmpty())
        return false;
    Memo->showUserList(TemplateListId, entries);
    return true;
}

// The list hands back only the text of the entry, so the template is found by building the same
// text again; of two equal entries the first is taken.
void InsertChosenTemplate(QsciScintilla *Memo, const QString &Language, const QString &Entry)
{
    for (const TCodeTemplate &t : CodeTemplates(Language))
        if (EntryOf(t) == Entry) {
            Expand(Memo, t);
            return;
        }
}

void InsertChosenWord(QsciScintilla *Memo, const QString &Word)
{
    Memo->beginUndoAction();
    // Without a word before the caret the selection is empty and the chosen word is simply
    // inserted.
    Memo->SendScintilla(Sci::SCI_SETSEL, WordStart(Memo), Memo->SendScintilla(Sci::SCI_GETCURRENTPOS));
    Memo->replaceSelectedText(Word);
    Memo->endUndoAction();
}

} // namespace vel
