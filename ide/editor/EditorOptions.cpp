// The editor's option set, its two option pages, and the memos that follow a change at once.
#include "ide/editor/EditorOptions.h"
#include <Qsci/qsciscintilla.h>
#include <QPointer>

namespace vel {

// The option pages below pass these same strings to AddCheck and AddNumber, so a renamed property
// has to be renamed there too.
VEL_PUBLISHED(TEditorOptions)
{
    p.Property("AutoIndent", &TEditorOptions::AutoIndent);
    p.Property("UseTabChar", &TEditorOptions::UseTabChar);
    p.Property("TabWidth", &TEditorOptions::TabWidth);
    p.Property("ShowLineNumbers", &TEditorOptions::ShowLineNumbers);
    p.Property("ShowWhitespace", &TEditorOptions::ShowWhitespace);
    p.Property("RightMargin", &TEditorOptions::RightMargin);
}
VEL_PUBLISHED(TEditorOptForm) {}
VEL_PUBLISHED(TEditorViewOptForm) {}

TEditorOptions *EditorOptions = nullptr;

namespace {

// Used both to register the pages and to finalize them, so the two calls name the same pages.
constexpr int EditorPage = 3, ViewPage = 4;

// A QPointer turns null when its memo is destroyed, so a closed memo need not sign off; the null
// entries are swept out at the next use of the list.
QList<QPointer<QsciScintilla>> &Followers()
{
    static QList<QPointer<QsciScintilla>> memos;
    return memos;
}

} // namespace

// Without an option set this falls back to a set holding the class defaults, so a memo can be made
// before EditorOptInitialize has run.
const TEditorOptions &CurrentEditorOptions()
{
    if (EditorOptions)
        return *EditorOptions;
    static const TEditorOptions defaults;
    return defaults;
}

void TEditorOptions::ApplyValues()
{
    // The fields themselves are corrected, not just what the memos get: a TabWidth of 0 becomes 1,
    // 50 becomes 32, and a RightMargin of -5 becomes 0, which means no line.
    TabWidth = std::clamp(TabWidth, 1, 32);
    RightMargin = std::max(RightMargin, 0);
    QList<QPointer<QsciScintilla>> &memos = Followers();
    // Must come before the loop, since ApplyEditorOptions uses the memo without a null check.
    memos.removeAll(nullptr);
    for (QsciScintilla *memo : memos)
        ApplyEditorOptions(*this, memo);
}

void ApplyEditorOptions(const TEditorOptions &Options, QsciScintilla *Memo)
{
    Memo->setAutoIndent(Options.AutoIndent);
    Memo->setIndentationsUseTabs(Options.UseTabChar);
    // Clamped here again because FollowEditorOptions passes the current set on directly, without
    // going through ApplyValues.
    Memo->setTabWidth(std::clamp(Options.TabWidth, 1, 32));
    // The margin's width is measured from the sample text, which leaves room for five digits.
    Memo->setMarginWidth(1, Options.ShowLineNumbers ? QStringLiteral("00000") : QString());
    Memo->setWhitespaceVisibility(Options.ShowWhitespace ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
    Memo->setEdgeMode(Options.RightMargin > 0 ? QsciScintilla::EdgeLine : QsciScintilla::EdgeNone);
    if (Options.RightMargin > 0)
        Memo->setEdgeColumn(Options.RightMargin);
}

// The memo gets the current values at once; later changes reach it through the list when
// ApplyValues runs.
void FollowEditorOptions(QsciScintilla *Memo)
{
    Followers().removeAll(nullptr);
    Followers() << Memo;
    ApplyEditorOptions(CurrentEditorOptions(), Memo);
}

// A second call returns early, so the pages are not registered twice. The values are loaded before
// the pages are registered, and the page functions read the EditorOptions pointer when a page is
// made, not now.
void EditorOptInitialize()
{
    if (EditorOptions)
        return;
    EditorOptions = new TEditorOptions;
    EditorOptions->LoadValues();
    RegisterOptionsPage(EditorPage, QStringLiteral("Редактор"),
                        [](TComponent *Owner) { return new TEditorOptForm(Owner, EditorOptions); });
    RegisterOptionsPage(ViewPage, QStringLiteral("Вид"),
                        [](TComponent *Owner) { return new TEditorViewOptForm(Owner, EditorOptions); });
}

void EditorOptFinalize()
{
    FinalizeOptionSet(EditorOptions, {EditorPage, ViewPage});
}

TEditorOptForm::TEditorOptForm(TComponent *AOwner, TEditorOptions *Options) : TOptionSetPage(AOwner, Options)
{
    SetName(QStringLiteral("EditorOptForm"));
    SetCaption(QStringLiteral("Редактор"));
    AddGroup(QStringLiteral("TypingGroup"), QStringLiteral("Ввод текста"), 3);
    AddCheck(QStringLiteral("AutoIndent"), QStringLiteral("Автоотступ: Enter сохраняет отступ строки"));
    AddCheck(QStringLiteral("UseTabChar"), QStringLiteral("Вставлять символы табуляции, а не пробелы"));
    AddNumber(QStringLiteral("TabWidth"), QStringLiteral("Шаг табуляции (1-32):"));
}

TEditorViewOptForm::TEditorViewOptForm(TComponent *AOwner, TEditorOptions *Options) : TOptionSetPage(AOwner, Options)
{
    SetName(QStringLiteral("EditorViewOptForm"));
    SetCaption(QStringLiteral("Вид"));
    AddGroup(QStringLiteral("ViewGroup"), QStringLiteral("Текст сценария"), 3);
    AddCheck(QStringLiteral("ShowLineNumbers"), QStringLiteral("Номера строк"));
    AddCheck(QStringLiteral("ShowWhitespace"), QStringLiteral("Показывать пробелы и табуляции"));
    AddNumber(QStringLiteral("RightMargin"), QStringLiteral("Правая граница, столбец (0 - нет):"));
}

} // namespace vel
