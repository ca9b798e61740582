// TfrmProjectsFile: the entry editor of the application list.
#include "project/run/UfrmProjectsFile.h"
#include "platform/forms/Dialogs.h"
#include "platform/vcl/Events.h"
#include "project/dialogs/DialogRun.h"
#include "project/run/Uvelmora.h"

namespace vel {

// A modal editor for one entry of the application list. The constructor builds the controls and
// then gives them their texts. The caller fills Name1, File1 and Desc1 before ShowModal and reads
// them back after mrOk, while the form still exists. CloseQuery stands between the OK button and
// that result, so an entry without a name or a file is not accepted.
VEL_PUBLISHED(TfrmProjectsFile) {}

TfrmProjectsFile::TfrmProjectsFile(TComponent *AOwner) : TForm(AOwner)
{
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(360);
    SetClientHeight(250);
    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetParent(this);
    GroupBox1->SetBounds(8, 8, 344, 200);
    // The labels get no caption here, only a name and a place inside the group box; SetTexts gives
    // them their text.
    auto labelAt = [this](const char *name, int top) {
        auto *l = new TLabel(this);
        l->SetName(QString::fromLatin1(name));
        l->SetParent(GroupBox1);
        l->SetBounds(8, top, 120, 16);
        return l;
    };
    Label1 = labelAt("Label1", 20);
    Name1 = new TEdit(this);
    Name1->SetName(QStringLiteral("Name1"));
    Name1->SetParent(GroupBox1);
    Name1->SetBounds(8, 38, 328, 21);
    Label2 = labelAt("Label2", 64);
    File1 = new TEdit(this);
    File1->SetName(QStringLiteral("File1"));
    File1->SetParent(GroupBox1);
    File1->SetBounds(8, 82, 300, 21);
    btnBrowse = new TButton(this);
    btnBrowse->SetName(QStringLiteral("btnBrowse"));
    btnBrowse->SetParent(GroupBox1);
    btnBrowse->SetBounds(312, 82, 24, 21);
    btnBrowse->SetCaption(QStringLiteral("..."));
    btnBrowse->OnClick = TNotifyEvent::FromFunction([this](TObject *) { BrowseClick(); });
    Label3 = labelAt("Label3", 108);
    Desc1 = new TMemo(this);
    Desc1->SetName(QStringLiteral("Desc1"));
    Desc1->SetParent(GroupBox1);
    Desc1->SetBounds(8, 126, 328, 64);
    // Their captions come with the other texts.
    cxButton1 = AddButton(this, QStringLiteral("cxButton1"), QString(), 192, 216, mrOk);
    cxButton1->SetDefault(true);
    cxButton2 = AddButton(this, QStringLiteral("cxButton2"), QString(), 276, 216, mrCancel);
    cxButton2->SetCancel(true);
    // This must stay after the last control is created, because SetTexts uses the labels, both
    // buttons and the group box.
    SetTexts();
}

// Russian and Ukrainian have their own texts; each other language, Hungarian included, gets the
// English ones.
void TfrmProjectsFile::SetTexts()
{
    const int lang = AppListLanguage();
    const bool ru = lang == LangRussian, ua = lang == LangUkrainian;
    Label1->SetCaption(ru ? QStringLiteral("Название проекта") : ua ? QStringLiteral("Назва") : QStringLiteral("Name"));
    Label2->SetCaption(ru ? QStringLiteral("Имя файла") : ua ? QStringLiteral("І`мя файла") : QStringLiteral("File name"));
    Label3->SetCaption(ru ? QStringLiteral("Описание проекта") : ua ? QStringLiteral("Опис") : QStringLiteral("Description"));
    cxButton1->SetCaption(QStringLiteral("OK"));
    cxButton2->SetCaption(ru ? QStringLiteral("Отмена") : ua ? QStringLiteral("Скасувати") : QStringLiteral("Cancel"));
    const QString caption = ru ? QStringLiteral("Приложение") : ua ? QStringLiteral("Програма") : QStringLiteral("Application");
    SetCaption(caption);
    GroupBox1->SetCaption(caption);
}

void TfrmProjectsFile::BrowseClick()
{
    // The current text goes in with the variable and the chosen name comes back in it, so the edit
    // is changed only when the prompt was confirmed.
    QString file = File1->Text();
    if (PromptForFileName(file, QStringLiteral("Velmora Application (*.vapp)|*.vapp|Corla3 Project (*.crl)|*.crl"))) {
        File1->SetText(file);
        SetActiveControl(File1);
    }
}

bool TfrmProjectsFile::CloseQuery()
{
    // Only OK is checked, so Cancel can leave the fields empty. A name of nothing but spaces
    // counts as empty. Returning false refuses the close, and the texts typed so far stay in the
    // controls.
    if (ModalResult() == mrOk) {
        if (Name1->Text().trimmed().isEmpty()) {
            MessageDlg(QStringLiteral("Укажите название проекта!"), mtError, {mbOK});
            return false;
        }
        if (File1->Text().isEmpty()) {
            MessageDlg(QStringLiteral("Укажите файл проекта!"), mtError, {mbOK});
            return false;
        }
    }
    return TForm::CloseQuery();
}

} // namespace vel
