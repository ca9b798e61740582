// TfrmProjectsList: the application list window, to start an application or edit the list.
#include "project/run/UfrmProjectsList.h"
#include "platform/forms/Dialogs.h"
#include "platform/vcl/Events.h"
#include "project/run/UfrmProjectsFile.h"
#include "project/run/Uvelmora.h"
#include <QCoreApplication>
#include <QFileInfo>

namespace vel {

namespace {

// The memo's text without the line break its last line ends with.
QString DescText(const TMemo *Memo)
{
    QString text = Memo->Text();
    // The line feed is taken off before the carriage return, so "a\r\n" becomes "a". Just one
    // break goes: "a\n\n" keeps its first one. Without this, a description confirmed unaltered in
    // the editor could differ from the one read, and DoClose would save the list.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

} // namespace

VEL_PUBLISHED(TfrmProjectsList) {}

// Builds the controls, sets their texts and then loads the list. The controls come first because
// SetTexts and the loading loop both use them.
TfrmProjectsList::TfrmProjectsList(TComponent *AOwner) : TForm(AOwner)
{
    SetBorderStyle(bsDialog);
    SetPosition(poDesktopCenter);
    SetClientWidth(560);
    SetClientHeight(320);
    cxTreeList1 = new TcxTreeList(this);
    cxTreeList1->SetName(QStringLiteral("cxTreeList1"));
    cxTreeList1->SetParent(this);
    cxTreeList1->SetBounds(8, 8, 440, 304);
    cxTreeList1->ListLook = true;
    cxTreeList1->SetColumnCount(3);
    // The file column is hidden from the user, yet its text is what StartClick, ConfigClick and
    // GetFile work with.
    cxTreeList1->SetColumnVisible(1, false);
    // A double click with no focused row leaves the window open. Otherwise it ends the window with
    // mrOk directly, without the message StartClick gives for a missing file.
    cxTreeList1->OnDblClick = TNotifyEvent::FromFunction([this](TObject *) {
        if (cxTreeList1->FocusedRow() >= 0)
            SetModalResult(mrOk);
    });
    cxButton1 = MakeButton("cxButton1", 8);
    cxButton1->SetDefault(true);
    cxButton1->OnClick = TNotifyEvent::FromFunction([this](TObject *) { StartClick(); });
    cxButton2 = MakeButton("cxButton2", 40);
    cxButton2->SetCancel(true);
    cxButton2->SetModalResult(mrCancel);
    cxButton3 = MakeButton("cxButton3", 88);
    cxButton3->OnClick = TNotifyEvent::FromFunction([this](TObject *) { AddClick(); });
    cxButton4 = MakeButton("cxButton4", 120);
    cxButton4->OnClick = TNotifyEvent::FromFunction([this](TObject *) { EditClick(); });
    cxButton5 = MakeButton("cxButton5", 152);
    cxButton5->OnClick = TNotifyEvent::FromFunction([this](TObject *) { DeleteClick(); });
    cxButton6 = MakeButton("cxButton6", 200);
    cxButton6->OnClick = TNotifyEvent::FromFunction([this](TObject *) { ConfigClick(); });
    SetTexts();
    // FRead stays as it was read; later edits change only the rows, and DoClose compares the two.
    FRead = ReadAppList(AppListFileName());
    for (const TAppListEntry &e : FRead)
        cxTreeList1->AddRow({e.Name, e.File, e.Desc});
    // An empty list has no row to focus, which is why the handlers test FocusedRow() >= 0 before
    // they use a row.
    if (cxTreeList1->Count() > 0)
        cxTreeList1->SetFocusedRow(0);
}

// Top counts from the upper edge of the tree list, which lies at 8: a Top of 40 puts the button at
// 48. Buttons are 25 high, so steps of 32 leave a gap of 7.
TButton *TfrmProjectsList::MakeButton(const char *Name, int Top)
{
    auto *b = new TButton(this);
    b->SetName(QString::fromLatin1(Name));
    b->SetParent(this);
    b->SetBounds(456, 8 + Top, 96, 25);
    return b;
}

// Chooses one complete set of texts by language; a language without its own set gets the English
// one. The strings are literals, so the static tables can hold plain pointers to them.
void TfrmProjectsList::SetTexts()
{
    struct Texts {
        const char16_t *Start, *Cancel, *Add, *Edit, *Delete, *Config, *Caption;
    };
    static const Texts hu{u"Indítás", u"Mégse", u"Hozzáadás", u"Szerkesztés", u"Törlés", u"Beállítások", u"Alkalmazáslista"};
    static const Texts ru{u"Запустить", u"Отмена", u"Добавить", u"Правка", u"Удалить", u"Конфигуратор", u"Список приложений"};
    static const Texts ua{u"Запустити", u"Скасувати", u"Додати", u"Редагувати", u"Вилучити", u"Конфігуратор", u"Перелік програм"};
    static const Texts other{u"Start", u"Cancel", u"Add", u"Edit", u"Delete", u"Config", u"Application List"};
    const int lang = AppListLanguage();
    const Texts &t = lang == LangHungarian ? hu : lang == LangRussian ? ru : lang == LangUkrainian ? ua : other;
    cxButton1->SetCaption(QString::fromUtf16(t.Start));
    cxButton2->SetCaption(QString::fromUtf16(t.Cancel));
    cxButton3->SetCaption(QString::fromUtf16(t.Add));
    cxButton4->SetCaption(QString::fromUtf16(t.Edit));
    cxButton5->SetCaption(QString::fromUtf16(t.Delete));
    cxButton6->SetCaption(QString::fromUtf16(t.Config));
    SetCaption(QString::fromUtf16(t.Caption));
}

// Returns name, file and description in column order, which EditClick relies on by index. A row
// must be focused; EditClick checks this first.
QStringList TfrmProjectsList::FocusedTexts() const
{
    const int row = cxTreeList1->FocusedRow();
    return {cxTreeList1->Text(row, 0), cxTreeList1->Text(row, 1), cxTreeList1->Text(row, 2)};
}

void TfrmProjectsList::StartClick()
{
    if (cxTreeList1->FocusedRow() >= 0) {
        const QString file = cxTreeList1->Text(cxTreeList1->FocusedRow(), 1);
        if (!QFileInfo(file).isFile())
            MessageDlg(QStringLiteral("File not found ") + file, mtError, {mbOK});
    }
    // The window ends with mrOk in each case, after the message for a missing file too. With no
    // focused row GetFile returns an empty name, and RunProject tests the file again before it
    // runs it.
    SetModalResult(mrOk);
}

void TfrmProjectsList::AddClick()
{
    // The editor has no owner, so it is freed here, and only after its texts have been copied into
    // the new row.
    auto *editor = new TfrmProjectsFile(nullptr);
    if (editor->ShowModal() == mrOk) {
        const int row = cxTreeList1->AddRow({editor->Name1->Text(), editor->File1->Text(), DescText(editor->Desc1)});
        cxTreeList1->SetFocusedRow(row);
    }
    editor->Free();
    SetActiveControl(cxTreeList1);
}

void TfrmProjectsList::EditClick()
{
    // The row number is taken before the editor opens and used again to write the texts back.
    // Cancel leaves the row as it was.
    const int row = cxTreeList1->FocusedRow();
    if (row >= 0) {
        auto *editor = new TfrmProjectsFile(nullptr);
        const QStringList texts = FocusedTexts();
        editor->Name1->SetText(texts[0]);
        editor->File1->SetText(texts[1]);
        editor->Desc1->SetText(texts[2]);
        if (editor->ShowModal() == mrOk)
            cxTreeList1->SetRow(row, {editor->Name1->Text(), editor->File1->Text(), DescText(editor->Desc1)});
        editor->Free();
    }
    SetActiveControl(cxTreeList1);
}

void TfrmProjectsList::DeleteClick()
{
    // The row test comes first, so the question is asked only when there is a name to put in it.
    const int row = cxTreeList1->FocusedRow();
    if (row >= 0
        && MessageDlg(QStringLiteral("Удалить ") + cxTreeList1->Text(row, 0) + QStringLiteral("?"), mtConfirmation,
                      {mbYes, mbNo})
               == mrYes)
        cxTreeList1->DeleteRow(row);
    SetActiveControl(cxTreeList1);
}

void TfrmProjectsList::ConfigClick()
{
    // The editor program is expected in the loader's own folder. It gets the focused entry's file
    // as its argument only if that file exists; otherwise it starts with none.
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const int row = cxTreeList1->FocusedRow();
    const QString file = row >= 0 ? cxTreeList1->Text(row, 1) : QString();
    if (!file.isEmpty() && QFileInfo(file).isFile())
        ShellLaunch(folder + QStringLiteral("velmoraide"), {file});  // the association's edit action
    else
        ShellLaunch(folder + QStringLiteral("velmoraide"), {});
    SetActiveControl(cxTreeList1);
}

// Collects the rows in their present order, so the comparison in DoClose notices a different order
// as well as a different text.
std::vector<TAppListEntry> TfrmProjectsList::Entries() const
{
    std::vector<TAppListEntry> entries;
    for (int i = 0; i < cxTreeList1->Count(); ++i)
        entries.push_back({cxTreeList1->Text(i, 0), cxTreeList1->Text(i, 1), cxTreeList1->Text(i, 2)});
    return entries;
}

// The comparison is by content: an entry added and deleted again leaves the list equal to FRead,
// and nothing is written.
void TfrmProjectsList::DoClose(TCloseAction &Action)
{
    // An unchanged list is not copied to the user's folder: the installed one stays in force.
    if (const std::vector<TAppListEntry> entries = Entries(); entries != FRead)
        WriteAppList(AppListSaveFileName(), entries);
    TForm::DoClose(Action);
}

} // namespace vel
