// The new-element dialogs: the item-class chooser "Создать элемент", "Новое приложение" and "Новый
// элемент", and the checks of their input.
#include "ide/options/NewItemDlg.h"
#include "project/app/KRConsts.h"
#include "project/dialogs/DialogRun.h"
#include "project/dialogs/FolderDlg.h"
#include "project/dialogs/ItemProps.h"
#include "project/model/ProjectBrowser.h"
#include "project/model/ProjectItem.h"
#include "platform/rtl/SysUtils.h"
#include <QPainter>
#include <memory>

namespace vel {

// Asks the questions that come before something new is made: which class, and then the names and
// the place of a project or an item. The Choose and Ask functions at the end each build a form,
// fill it before ExecuteDialog, read it after OK and free it on every path. On the project and
// item forms FieldChange decides whether OK is enabled, and the Ask functions test that button
// again before they accept an answer. ProjectFileFilter and RootKindIndex walk the root factories
// in the same order, so a position from one fits the other.
VEL_PUBLISHED(TNewItemDlg) {}
VEL_PUBLISHED(TFileNameEdit) {}
VEL_PUBLISHED(TNewProjDlg) {}
VEL_PUBLISHED(TNewPrItemDlg) {}

namespace {

// A form made for one question, freed whatever the answer.
template <typename F> struct FreeAfter {
    // The destructor runs after the return value has been built, so a function can return text
    // read from the form's fields in the same statement.
    F *Form;
    ~FreeAfter() { Form->Free(); }
};

QPixmap GenericPicture(bool Folder)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(Qt::black);
    p.setBrush(Folder ? QColor(240, 200, 80) : QColor(Qt::white));
    if (Folder) {
        p.drawRect(2, 10, 27, 18);
        p.drawRect(2, 6, 11, 4);
    } else {
        p.drawRect(6, 2, 20, 27);
        // Draws five text lines, at y = 8, 12, 16, 20 and 24, inside the page outline.
        for (int y = 8; y < 26; y += 4)
            p.drawLine(10, y, 22, y);
    }
    return picture;
}

// OK (disabled until the fields are filled) and "Отмена" at the bottom right.
void AddOkCancel(TForm *Form, TButton *&OK, TButton *&Cancel, int Top, bool OKEnabled)
{
    // Both buttons are placed from the right edge: a client width of 352 puts OK at 184 and
    // "Отмена" at 265. The form's width therefore has to be set before this call.
    OK = AddButton(Form, QStringLiteral("OKBtn"), QStringLiteral("OK"), Form->ClientWidth() - 168, Top, mrOk);
    OK->SetDefault(true);
    OK->SetEnabled(OKEnabled);
    Cancel = AddButton(Form, QStringLiteral("CancelBtn"), QStringLiteral("Отмена"), Form->ClientWidth() - 87, Top,
                       mrCancel);
    Cancel->SetCancel(true);
}

TEdit *LabelledEdit(TForm *Form, const QString &Name, const QString &Label, int Top)
{
    AddLabel(Form, Label, 12, Top + 4);
    return AddEdit(Form, Name, 90, Top, 250);
}

// An edit with a browse button, under a label.
template <typename E> E *LabelledButtonEdit(TForm *Form, const QString &Name, const QString &Label, int Top)
{
    AddLabel(Form, Label, 12, Top + 4);
    auto *edit = new E(Form);
    edit->SetName(Name);
    edit->SetParent(Form);
    edit->SetBounds(90, Top, 250, 21);
    // Starts blank, and FieldChange keeps OK disabled while this field is empty.
    edit->SetText(QString());
    return edit;
}

} // namespace

// ------------------------------------------------------------------ "Создать элемент"

TNewItemDlg::TNewItemDlg(TComponent *AOwner) : TForm(AOwner)
{
    SetName(QStringLiteral("NewItemDlg"));
    SetCaption(QStringLiteral("Создать элемент"));
    SetPosition(poScreenCenter);
    SetClientWidth(420);
    SetClientHeight(300);
    TabControl = new TPageControl(this);
    TabControl->SetName(QStringLiteral("TabControl"));
    TabControl->SetParent(this);
    TabControl->SetBounds(8, 8, 404, 250);
    TabControl->SetAnchors({akLeft, akTop, akRight, akBottom});
    NewTab = new TTabSheet(this);
    NewTab->SetName(QStringLiteral("NewTab"));
    NewTab->SetPageControl(TabControl);
    NewTab->SetCaption(QStringLiteral("Новый"));
    TabControl->OnChange = TNotifyEvent::FromFunction([this](TObject *) { TabChange(); });
    ListView = new TItemList(this);
    ListView->SetName(QStringLiteral("ListView"));
    ListView->SetViewStyle(vsIcon);
    ListView->SetParent(NewTab);
    ListView->SetAlign(alClient);
    // The selection reaches ItemClass through ListChange alone; ListDblClick and ChooseItemClass
    // only read it.
    ListView->OnChange = [this] { ListChange(); };
    ListView->OnActivate = [this] { ListDblClick(); };
    // OK is enabled from the start and no handler here changes it, unlike on the two forms below.
    AddOkCancel(this, OKBtn, CancelBtn, 266, true);
    OKBtn->SetAnchors({akRight, akBottom});
    CancelBtn->SetAnchors({akRight, akBottom});
}

void TNewItemDlg::Resize()
{
    TForm::Resize();
    // A form dragged to 280 by 400 is set back to 300 by 400. The test also ends any recursion: if
    // SetBounds leads back into Resize, the size is no longer below the minimum and nothing more
    // happens.
    if (Width() < 300 || Height() < 250)
        SetBounds(Left(), Top(), std::max(300, Width()), std::max(250, Height()));
}

void TNewItemDlg::DoShow()
{
    // FillList adds rows only while the first tab is active, so the page is chosen before it runs.
    TabControl->SetActivePage(NewTab);
    FillList();
    TForm::DoShow();
}

void TNewItemDlg::FillList()
{
    ListView->Clear();
    // FClasses, icons and rows are built in step: row i stands for FClasses[i] and shows icons[i].
    // When the second of three factories is skipped, row 1 is factory 2, so a row index must not
    // be passed to GetFactory.
    FClasses.clear();
    QList<QIcon> icons;
    if (TabControl->ActivePageIndex() == 0 && ProjectItemManager) {
        const QList<QPixmap> generic{GenericPicture(false), GenericPicture(true)};
        for (int i = 0; i < ProjectItemManager->GetFactoryCount(); ++i) {
            TItemFactory *factory = ProjectItemManager->GetFactory(i);
            if (!factory->Contents.Contains(icCode) && !factory->Contents.Contains(icVisual))
                continue;
            // With no project open there is nothing to put an item into, so only root classes are
            // offered; with one open, root classes stay in the list beside the others.
            if (!ProjectOpen && !factory->GetIsRoot())
                continue;
            // value() gives a null icon for an index outside FImages, so a class without a
            // supplied image gets its picture from ItemClassPicture instead.
            const QIcon given = FImages.value(factory->ImageIndex);
            icons << (given.isNull() ? QIcon(ItemClassPicture(factory->ResKey, generic, factory->Module)) : given);
            FClasses << factory;
        }
    }
    ListView->SetImages(icons);
    for (int i = 0; i < FClasses.size(); ++i)
        ListView->AddRow(FClasses.at(i)->Caption, nullptr, i);
}

void TNewItemDlg::TabChange()
{
    FillList();
}

void TNewItemDlg::ListChange()
{
    // An ItemIndex of -1 lies outside the list, for which value() returns nullptr, so losing the
    // selection also clears ItemClass.
    ItemClass = FClasses.value(ListView->ItemIndex());
}

void TNewItemDlg::ListDblClick()
{
    // Without a chosen class an activation leaves the dialog open.
    if (ItemClass)
        SetModalResult(mrOk);
}

// ------------------------------------------------------------------ "Новое приложение"

TFileNameEdit::TFileNameEdit(TComponent *AOwner) : TButtonEdit(AOwner), FDialog(new TSaveDialog(AOwner ? AOwner : this))
{
    // The dialog is made once and kept, so Prepare can set its filter, extension and folder long
    // before the user browses. It belongs to the edit's owner, or to the edit itself when there is
    // none.
    FDialog->SetTitle(QStringLiteral("Создать"));
    FDialog->SetOptions({ofHideReadOnly, ofEnableSizing});
    OnBrowse = [this] {
        // Browsing starts from the text already typed, and a cancelled dialog leaves that text as
        // it was.
        FDialog->SetFileName(Text());
        if (FDialog->Execute())
            SetText(FDialog->FileName());
    };
}

TNewProjDlg::TNewProjDlg(TComponent *AOwner) : TForm(AOwner)
{
    SetName(QStringLiteral("NewProjDlg"));
    SetCaption(QStringLiteral("Новое приложение"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(352);
    SetClientHeight(170);
    CEdit = LabelledEdit(this, QStringLiteral("CEdit"), QStringLiteral("Название:"), 12);
    NEdit = LabelledEdit(this, QStringLiteral("NEdit"), QStringLiteral("Имя:"), 40);
    FEdit = LabelledButtonEdit<TFileNameEdit>(this, QStringLiteral("FEdit"), QStringLiteral("Файл:"), 68);
    LLabel = AddLabel(this, QStringLiteral("Язык:"), 12, 100);
    LLabel->SetName(QStringLiteral("LLabel"));
    LLabel->SetVisible(false);
    LCombo = new TComboBox(this);
    LCombo->SetName(QStringLiteral("LCombo"));
    LCombo->SetParent(this);
    LCombo->SetStyle(csDropDownList);
    LCombo->SetBounds(90, 96, 250, 21);
    ListScriptLanguages(LCombo->Items());
    // The second language is only a preset; Prepare replaces it when DefaultScript is in the list.
    // The items have to be filled before an index can be set.
    LCombo->SetItemIndex(1);
    AddOkCancel(this, OKBtn, CancelBtn, 136, false);
    // The handlers are attached last because FieldChange reads all four fields and sets OKBtn,
    // which must exist by then.
    const TMethod change = TNotifyEvent::FromFunction([this](TObject *) { FieldChange(); });
    CEdit->OnChange = change;
    NEdit->OnChange = change;
    FEdit->OnChange = change;
    LCombo->OnChange = change;
}

void TNewProjDlg::Prepare(TItemFactory *RootClass, const QString &ProjectsDir, const QString &DefaultScript)
{
    // A script name that is not in the list gives a negative index, and the constructor's choice
    // stays.
    const int language = LCombo->Items()->IndexOf(DefaultScript);
    if (language >= 0)
        LCombo->SetItemIndex(language);
    TSaveDialog *dialog = FEdit->Dialog();
    dialog->SetFilter(ProjectFileFilter(false));
    // The filter index counts from 1 and relies on ProjectFileFilter(false), whose entries match
    // the root factories one for one. With true there would be an extra entry in front and this
    // index would point one too low.
    dialog->SetFilterIndex(RootKindIndex(RootClass->ExtKey));
    dialog->SetDefaultExt(RootClass->ExtKey.toLower());
    dialog->SetInitialDir(ProjectsDir);
    CEdit->SetText(RootClass->Caption);
    NEdit->SetText(RootClass->DefaultName);
    // Called directly, so the button is right whether or not setting the texts ran the change
    // handler. Prepare fills in no file name, so on a fresh form OK stays disabled until the user
    // gives one.
    FieldChange();
}

void TNewProjDlg::FieldChange()
{
    OKBtn->SetEnabled(!CEdit->Text().isEmpty() && !NEdit->Text().isEmpty() && !FEdit->Text().isEmpty() &&
                      !LCombo->Text().isEmpty());
}

// ------------------------------------------------------------------ "Новый элемент"

TNewPrItemDlg::TNewPrItemDlg(TComponent *AOwner) : TForm(AOwner)
{
    SetName(QStringLiteral("NewPrItemDlg"));
    SetCaption(QStringLiteral("Новый элемент"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(352);
    SetClientHeight(170);
    NEdit = LabelledEdit(this, QStringLiteral("NEdit"), QStringLiteral("Имя:"), 12);
    CEdit = LabelledEdit(this, QStringLiteral("CEdit"), QStringLiteral("Название:"), 40);
    FEdit = LabelledButtonEdit<TButtonEdit>(this, QStringLiteral("FEdit"), QStringLiteral("Папка:"), 68);
    FEdit->OnBrowse = [this] { BrowseFolder(); };
    AddLabel(this, QStringLiteral("Тип:"), 12, 100);
    TypeLabel = AddLabel(this, QStringLiteral("(Тип)"), 90, 100);
    TypeLabel->SetName(QStringLiteral("TypeLabel"));
    AddOkCancel(this, OKBtn, CancelBtn, 136, false);
    const TMethod change = TNotifyEvent::FromFunction([this](TObject *) { FieldChange(); });
    NEdit->OnChange = change;
    CEdit->OnChange = change;
}

void TNewPrItemDlg::Prepare(TItemFactory *Class, TProjectItem *Parent)
{
    ItemClass = Class;
    Folder = Parent;
    // No parent gives an empty path, and FieldChange then keeps OK disabled.
    FEdit->SetText(Parent ? Parent->GetPath() : QString());
    NEdit->SetText(GetItemName(Parent, Class->DefaultName));
    CEdit->SetText(GetItemCaption(Parent, Class->Caption));
    TypeLabel->SetCaption(Class->Caption);
    // Needed even if the edits report their changes: NEdit is set while CEdit may still be blank,
    // and only this last call is sure to see all three fields filled.
    FieldChange();
}

void TNewPrItemDlg::FieldChange()
{
    OKBtn->SetEnabled(!CEdit->Text().isEmpty() && !FEdit->Text().isEmpty() && !NEdit->Text().isEmpty());
}

void TNewPrItemDlg::BrowseFolder()
{
    // The picker starts from Folder, so without one there is nothing to browse from.
    if (!Folder)
        return;
    auto *picker = new TFolderDialog(nullptr);
    FreeAfter<TFolderDialog> free{picker};
    picker->SetImages(FImages);
    picker->IncludeOptions = TItemOptions{ioContainer};
    picker->ExcludeOptions = TItemOptions{ioSystem};
    if (ItemClass)
        picker->ItemClassID = ItemClass->ClassID;
    if (picker->BrowseProject(Folder) != mrOk)
        return;
    // Folder and the shown path must change together, since AskNewItem returns Folder while the
    // text is only tested for being blank. When no folder comes back, both keep their values.
    if (TProjectItem *chosen = picker->GetSelectedFolder()) {
        Folder = chosen;
        FEdit->SetText(chosen->GetPath());
    }
}

// ------------------------------------------------------------------ for the main window

TItemFactory *ChooseItemClass(bool ProjectOpen, const QList<QIcon> &LargeImages)
{
    auto *dialog = new TNewItemDlg(nullptr);
    FreeAfter<TNewItemDlg> free{dialog};
    // ProjectOpen and the images have to be set before FillList, which uses them to select the
    // classes and to draw their icons.
    dialog->ProjectOpen = ProjectOpen;
    dialog->SetImages(LargeImages);
    // Filled here too: a scripted answer takes the dialog without showing it.
    dialog->TabControl->SetActivePage(dialog->NewTab);
    dialog->FillList();
    if (ExecuteDialog(dialog) != mrOk)
        return nullptr;
    return dialog->ItemClass;
}

std::optional<TNewProjectAnswer> AskNewProject(TItemFactory *RootClass, const QString &ProjectsDir,
                                               const QString &DefaultScript)
{
    auto *dialog = new TNewProjDlg(nullptr);
    FreeAfter<TNewProjDlg> free{dialog};
    dialog->Prepare(RootClass, ProjectsDir, DefaultScript);
    // A scripted OK still needs what a person's OK needs.
    if (ExecuteDialog(dialog) != mrOk || !dialog->OKBtn->Enabled())
        return std::nullopt;
    // The values go by position, caption before name; AskNewItem passes the name before the
    // caption, so the two calls must not be copied from one another unchanged.
    return TNewProjectAnswer{dialog->CEdit->Text(), dialog->NEdit->Text(), dialog->FEdit->Text(),
                             dialog->LCombo->Text()};
}

QString NewProjectFileName(const QString &Entered, const QString &ProjectsDir, const QString &ExtKey)
{
    QString name = Entered;
    // With the folder "/home/u/Projects" and the key "ABC", "Foo" becomes
    // "/home/u/Projects/Foo.abc". A name that has a folder keeps it, and an extension already
    // typed is replaced: "/tmp/Foo.txt" gives "/tmp/Foo.abc".
    if (ExtractFileDir(name).isEmpty())
        name = IncludeTrailingPathDelimiter(ProjectsDir) + name;
    return ChangeFileExt(name, QLatin1Char('.') + ExtKey.toLower());
}

QString ProjectFileFilter(bool WithAll)
{
    QStringList entries, all;
    if (ProjectItemManager)
        for (int i = 0; i < ProjectItemManager->GetRootFactoryCount(); ++i) {
            const TItemFactory *root = ProjectItemManager->GetRootFactory(i);
            const QString mask = QStringLiteral("*.") + root->ExtKey.toLower();
            // A class with the plural caption "Programs" and the key "ABC" gives "Programs
            // (*.abc)|*.abc". The same "|" separates label from mask and one entry from the next,
            // so the parts must stay in pairs.
            entries << QStringLiteral("%1 (%2)|%2").arg(root->PluralCaption, mask);
            all << mask;
        }
    // The combined entry goes in front, with masks such as "*.abc;*.def", and moves every other
    // entry one place down from the position RootKindIndex returns.
    if (WithAll)
        entries.prepend(QStringLiteral("%1 (%2)|%2").arg(KRConsts::SAllProjects, all.join(QLatin1Char(';'))));
    return entries.join(QLatin1Char('|'));
}

int RootKindIndex(const QString &ExtKey)
{
    // Positions count from 1 as in a dialog's filter index, so a match at i = 2 gives 3. An
    // unknown key, or no manager, gives 1, the first entry.
    if (ProjectItemManager)
        for (int i = 0; i < ProjectItemManager->GetRootFactoryCount(); ++i)
            if (ProjectItemManager->GetRootFactory(i)->ExtKey.compare(ExtKey, Qt::CaseInsensitive) == 0)
                return i + 1;
    return 1;
}

std::optional<TNewItemAnswer> AskNewItem(TItemFactory *Class, TProjectItem *Parent, const QList<QIcon> &SmallImages)
{
    auto *dialog = new TNewPrItemDlg(nullptr);
    FreeAfter<TNewPrItemDlg> free{dialog};
    dialog->SetImages(SmallImages);
    dialog->Prepare(Class, Parent);
    if (ExecuteDialog(dialog) != mrOk || !dialog->OKBtn->Enabled())
        return std::nullopt;
    // Folder is Parent unless BrowseFolder replaced it. The texts are copied into the answer here,
    // before the form is freed.
    return TNewItemAnswer{dialog->NEdit->Text(), dialog->CEdit->Text(), dialog->Folder};
}

} // namespace vel
