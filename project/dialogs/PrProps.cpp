// TProjectPropsForm ("Свойства проекта"): title, help file, main item, start-up flags, version
// texts and the project's packages.
#include "project/dialogs/PrProps.h"
#include "platform/com/HResult.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "project/app/KRApp.h"
#include "project/app/PackageConfig.h"
#include "project/model/PasswordHash.h"
#include "project/model/RootItem.h"
#include <QCoreApplication>
#include <QFileInfo>

namespace vel {

// Edits a project's settings in a three-page dialog and writes them back on OK. EditItemProps
// drives one session: Fill copies the root item into the controls, the modal dialog runs, and
// Apply copies the controls back and saves. Packages are edited in a working list, FPackages,
// whose entries carry heap-allocated TPackageInfo records and match the rows of PListBox index for
// index. Handlers that change this list rebuild the rows through ShowPackages.
TProjectPropsForm *ProjectPropsForm = nullptr;
// Shown in the password box in place of a stored hash. Apply compares against the same constant to
// see whether the box was touched.
const QString PasswordPlaceholder = QStringLiteral("********");

VEL_PUBLISHED(TProjectPropsForm) {}

namespace {

// The version fields and the meta-information each shows.
struct TMetaField {
    const char *Name;
    // A pointer to member, so one constant table serves any form object; it is resolved with
    // this->* at the point of use.
    TEdit *TProjectPropsForm::*Edit;
};
// Fill and Apply both walk this table, so a field added here is read and written alike.
constexpr TMetaField MetaFields[] = {
    {"Company", &TProjectPropsForm::CompanyEdit},   {"ProductName", &TProjectPropsForm::ProductEdit},
    {"Author", &TProjectPropsForm::AuthorEdit},     {"Version", &TProjectPropsForm::VersionEdit},
    {"ReleaseYear", &TProjectPropsForm::DateEdit},
};
// Kept out of the table because its control is a memo, not a TEdit.
constexpr const char *InfoMeta = "ProductInfo";

TTabSheet *AddSheet(TPageControl *Pages, const QString &Name, const QString &Caption)
{
    // The sheet belongs to the owner of the page control, here the form; SetPageControl is what
    // places it among the pages.
    auto *sheet = new TTabSheet(Pages->Owner());
    sheet->SetName(Name);
    sheet->SetPageControl(Pages);
    sheet->SetCaption(Caption);
    return sheet;
}

// Does no range check of its own: callers must pass an index below the list's count.
TPackageInfo *InfoAt(TStrings *List, int Index)
{
    return static_cast<TPackageInfo *>(List->Objects(Index));
}

QString ExecutableFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace

TProjectPropsForm::TProjectPropsForm(TComponent *AOwner) : TForm(AOwner)
{
    SetName(QStringLiteral("ProjectPropsForm"));
    SetCaption(QStringLiteral("Свойства проекта"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(420);
    SetClientHeight(380);
    PageControl = new TPageControl(this);
    PageControl->SetName(QStringLiteral("PageControl"));
    PageControl->SetParent(this);
    PageControl->SetBounds(8, 8, 404, 330);

    GeneralSheet = AddSheet(PageControl, QStringLiteral("GeneralSheet"), QStringLiteral("Общие"));
    AddLabel(GeneralSheet, QStringLiteral("Название:"), 12, 14);
    TitleEdit = AddEdit(GeneralSheet, QStringLiteral("TitleEdit"), 170, 10, 216);
    AddLabel(GeneralSheet, QStringLiteral("Файл справки:"), 12, 42);
    HelpFileEdit = AddEdit(GeneralSheet, QStringLiteral("HelpFileEdit"), 170, 38, 190);
    HelpFileButton = AddButton(GeneralSheet, QStringLiteral("HelpFileButton"), QStringLiteral("..."), 362, 38);
    // Shrinks the button to fit beside the edit. The edit ends at 170 + 190 = 360 and the button
    // spans 362 to 386, the same right edge as the title box (170 + 216).
    HelpFileButton->SetBounds(362, 38, 24, 21);
    HelpFileButton->OnClick = TNotifyEvent::FromFunction([this](TObject *) { HelpFileClick(); });
    AddLabel(GeneralSheet, QStringLiteral("Имя главного элемента:"), 12, 70);
    NameEdit = AddEdit(GeneralSheet, QStringLiteral("NameEdit"), 170, 66, 216);
    SplashCheckBox = AddCheck(GeneralSheet, QStringLiteral("SplashCheckBox"),
                              QStringLiteral("Показывать AboutBox во время загрузки"), 12, 100, 370);
    ProtectCheckBox = AddCheck(GeneralSheet, QStringLiteral("ProtectCheckBox"), QStringLiteral("Установить защиту"),
                               12, 126, 370);
    AddLabel(GeneralSheet, QStringLiteral("Пароль:"), 12, 156);
    PassEdit = AddEdit(GeneralSheet, QStringLiteral("PassEdit"), 170, 152, 216);
    PassEdit->SetPasswordChar(QLatin1Char('*'));
    TrayCheckBox = AddCheck(GeneralSheet, QStringLiteral("TrayCheckBox"), QStringLiteral("Показывать в Tray"), 12,
                            186, 370);
    HideMainCheckBox = AddCheck(GeneralSheet, QStringLiteral("HideMainCheckBox"),
                                QStringLiteral("Скрывать главное окно"), 12, 212, 370);

    VersionSheet = AddSheet(PageControl, QStringLiteral("VersionSheet"), QStringLiteral("Версия"));
    const char16_t *versionLabels[] = {u"Название продукта:", u"Организация:", u"Разработчик:", u"Версия:",
                                       u"Год выпуска:"};
    // The three arrays run in parallel, so a new row needs an entry in each, and the loop bound
    // must grow with them. Their order sets the layout and may differ from MetaFields, which binds
    // each edit by member.
    TEdit **versionEdits[] = {&ProductEdit, &CompanyEdit, &AuthorEdit, &VersionEdit, &DateEdit};
    const char *versionNames[] = {"ProductEdit", "CompanyEdit", "AuthorEdit", "VersionEdit", "DateEdit"};
    for (int i = 0; i < 5; ++i) {
        // Rows are 28 apart and the label sits 4 below its edit's top: for i = 2 the label is at
        // 70 and the edit at 66.
        AddLabel(VersionSheet, QString::fromUtf16(versionLabels[i]), 12, 14 + 28 * i);
        *versionEdits[i] = AddEdit(VersionSheet, QString::fromLatin1(versionNames[i]), 150, 10 + 28 * i, 236);
    }
    AddLabel(VersionSheet, QStringLiteral("Дополнительные сведения:"), 12, 156);
    Info = new TMemo(this);
    Info->SetName(QStringLiteral("Info"));
    Info->SetParent(VersionSheet);
    Info->SetBounds(12, 174, 374, 120);
    Info->Lines()->Clear();

    PackagesSheet = AddSheet(PageControl, QStringLiteral("PackagesSheet"), QStringLiteral("Пакеты"));
    AddLabel(PackagesSheet, QStringLiteral("Пакеты времени выполнения:"), 12, 10);
    PListBox = new TCheckListBox(this);
    PListBox->SetName(QStringLiteral("PListBox"));
    PListBox->SetParent(PackagesSheet);
    PListBox->SetBounds(12, 28, 280, 230);
    // The click handler keeps the selection and path text current, and the check handler copies
    // the box into the package record.
    PListBox->OnClickEntry = [this](int index) { PackageClick(index); };
    PListBox->OnClickCheck = [this](int index) { PackageCheck(index); };
    AddPackageBtn = AddButton(PackagesSheet, QStringLiteral("AddPackageBtn"), QStringLiteral("Добавить..."), 302, 28);
    AddPackageBtn->SetWidth(86);
    AddPackageBtn->OnClick = TNotifyEvent::FromFunction([this](TObject *) { AddPackageClick(); });
    DelPackageBtn = AddButton(PackagesSheet, QStringLiteral("DelPackageBtn"), QStringLiteral("Удалить"), 302, 60);
    DelPackageBtn->SetWidth(86);
    // Stays disabled until PackageClick selects a row.
    DelPackageBtn->SetEnabled(false);
    DelPackageBtn->OnClick = TNotifyEvent::FromFunction([this](TObject *) { DelPackageClick(); });
    DefaultBtn = AddButton(PackagesSheet, QStringLiteral("DefaultBtn"), QStringLiteral("По умолчанию"), 302, 92);
    DefaultBtn->SetWidth(86);
    DefaultBtn->OnClick = TNotifyEvent::FromFunction([this](TObject *) { DefaultClick(); });
    PText = AddLabel(PackagesSheet, {}, 12, 270);
    PText->SetName(QStringLiteral("PText"));
    PText->SetWidth(376);
    PText->SetCaption(QString());

    // EditItemProps saves for the mrOk result alone.
    OKButton = AddButton(this, QStringLiteral("OKButton"), QStringLiteral("OK"), 256, 348, mrOk);
    OKButton->SetDefault(true);
    CancelButton = AddButton(this, QStringLiteral("CancelButton"), QStringLiteral("Отмена"), 337, 348, mrCancel);
    CancelButton->SetCancel(true);
}

TProjectPropsForm::~TProjectPropsForm()
{
    // The list holds plain pointers, so the records have to be released explicitly.
    ClearPackageInfo(&FPackages);
}

void TProjectPropsForm::ShowPackages()
{
    // Rows are rebuilt from scratch in list order, which keeps row i equal to entry i. A caller
    // that wants a row selected must select it afterwards, as DelPackageClick does.
    PListBox->ClearEntries();
    for (int i = 0; i < FPackages.Count(); ++i) {
        PListBox->Items()->Add(FPackages.Strings(i));
        PListBox->SetChecked(i, InfoAt(&FPackages, i)->Loaded);
    }
}

void TProjectPropsForm::Fill(TRootItem *Root)
{
    // OleCheck raises an exception on a failure code, so no control is filled when the storage
    // cannot be opened.
    OleCheck(Root->EnsureStorage());
    Root->LoadAttributes();
    TitleEdit->SetText(Root->Title);
    NameEdit->SetText(Root->Name());
    HelpFileEdit->SetText(Root->HelpFile);
    SplashCheckBox->SetChecked(Root->ShowSplash);
    ProtectCheckBox->SetChecked(Root->ProjectProtect);
    // The tray box is kept in the field named HideTraceProtect; Apply uses the same pairing, and
    // the two must stay matched.
    TrayCheckBox->SetChecked(Root->HideTraceProtect);
    HideMainCheckBox->SetChecked(Root->HideMainCheckBox);
    // The box learns just that a password exists; the hash itself is never put into it.
    PassEdit->SetText(Root->PasswordProtect.isEmpty() ? QString() : PasswordPlaceholder);
    for (const TMetaField &f : MetaFields)
        if (TMetaInfo *info = Root->GetMetaInfos(Variant(QString::fromLatin1(f.Name))))
            (this->*f.Edit)->SetText(VarToStr(info->Value()));
    if (TMetaInfo *info = Root->GetMetaInfos(Variant(QString::fromLatin1(InfoMeta))))
        Info->SetText(VarToStr(info->Value()));
    PText->SetCaption(QString());
    // Fills the working list, so it has to come before ShowPackages, which draws the rows from it.
    LoadProjectConfig(Root->IniFileName(), &FPackages);
    ShowPackages();
}

void TProjectPropsForm::Apply(TRootItem *Root)
{
    Root->Title = TitleEdit->Text();
    Root->HelpFile = HelpFileEdit->Text();
    // An unchanged name is not set again, so SetName runs for a real rename only.
    if (NameEdit->Text() != Root->Name())
        Root->SetName(NameEdit->Text());
    Root->ShowSplash = SplashCheckBox->Checked();
    for (const TMetaField &f : MetaFields)
        if (TMetaInfo *info = Root->GetMetaInfos(Variant(QString::fromLatin1(f.Name))))
            info->SetValue(Variant((this->*f.Edit)->Text()));
    if (TMetaInfo *info = Root->GetMetaInfos(Variant(QString::fromLatin1(InfoMeta))))
        info->SetValue(Variant(Info->Text()));
    Root->ProjectProtect = ProtectCheckBox->Checked();
    Root->HideTraceProtect = TrayCheckBox->Checked();
    // The placeholder untouched keeps the stored hash; anything typed is hashed here, so
    // that no typed text is taken for a hash.
    const QString typed = PassEdit->Text();
    // An emptied box removes the password. The placeholder counts as untouched only while a hash
    // is stored; with none stored, Fill left the box empty, so eight typed asterisks are a real
    // password and get hashed.
    if (typed.isEmpty())
        Root->PasswordProtect.clear();
    else if (typed != PasswordPlaceholder || Root->PasswordProtect.isEmpty())
        Root->PasswordProtect = HashPassword(typed);
    Root->HideMainCheckBox = HideMainCheckBox->Checked();
    // Root's fields are set by now, and WriteAttributes needs the storage open. A failed check
    // throws before SaveProjectConfig, so the package list is then not saved either.
    OleCheck(Root->EnsureStorage());
    Root->WriteAttributes();
    OleCheck(Root->UnlockProject());
    SaveProjectConfig(Root->IniFileName(), &FPackages);
}

void TProjectPropsForm::EditItemProps(TRootItem *Root)
{
    TUnlockGuard unlock(Root);
    // Declared after the unlock guard and therefore run before it: the package records are gone by
    // the time that guard ends. It also covers an exception from Fill or Apply.
    auto clear = qScopeGuard([this] { ClearPackageInfo(&FPackages); });
    Fill(Root);
    // Any result other than OK skips Apply, so edits in the controls and in the working list are
    // dropped.
    if (ExecuteDialog(this) == mrOk)
        Apply(Root);
}

void ShowProjectProps(TRootItem *Root)
{
    EditPropsOnce(ProjectPropsForm, Root);
}

void TProjectPropsForm::HelpFileClick()
{
    // The current text seeds the dialog and its start folder. A bare name such as "help.hlp" has
    // the path ".", the current folder.
    QString name = HelpFileEdit->Text();
    if (PromptForFileName(name, QStringLiteral("Windows Help (*.hlp)|*.hlp|HTML Help (*.chm)|*.chm|Все (*.*)|*.*"),
                          {}, {}, QFileInfo(name).path()))
        HelpFileEdit->SetText(name);
}

void TProjectPropsForm::AddPackageClick()
{
    // Browsing starts in the program's own folder, where AddPackageFile shortens a chosen path to
    // the bare file name.
    QString name;
    if (PromptForFileName(name, QStringLiteral("Пакеты (*.so)|*.so|Все (*.*)|*.*"), {}, QStringLiteral("Packages"),
                          ExecutableFolder()))
        AddPackageFile(name);
}

void TProjectPropsForm::AddPackageFile(const QString &FileName)
{
    const QFileInfo file(FileName);
    QString path = FileName;
    // Both folders are compared in upper case, so letter case makes no difference. With the
    // program in /opt/app, /opt/app/Foo.so is kept as "Foo.so", while a file from elsewhere keeps
    // the path as given.
    if (file.absolutePath().toUpper() == QFileInfo(ExecutableFolder()).absoluteFilePath().toUpper())
        path = file.fileName();
    QString registered;
    // Loaded by its full name: a bare name would be looked for in the current folder.
    if (!PackageLoader->IsPackageRegistered(path, registered))
        PackageLoader->RegisterPackage(file.absoluteFilePath(), true);
    // The description and load state come from the loader's own entry. It is matched by file name
    // without folder or case, since a registered path may be full or bare. With no match the list
    // stays as it was.
    for (int i = 0; i < PackageLoader->GetPackageCount(); ++i) {
        if (QFileInfo(PackageLoader->GetPackagePath(i)).fileName().compare(file.fileName(), Qt::CaseInsensitive) != 0)
            continue;
        auto *info = new TPackageInfo{PackageLoader->GetPackageDesc(i), path, PackageLoader->GetPackageLoaded(i)};
        // The list entry now carries the record, which lives until DelPackageClick or
        // ClearPackageInfo releases it. The description becomes the visible row text.
        FPackages.AddObject(info->Description, info);
        ShowPackages();
        return;
    }
}

void TProjectPropsForm::DelPackageClick()
{
    // The index is negative when no row is selected.
    const int index = PListBox->ItemIndex();
    if (index < 0 || index >= FPackages.Count())
        return;
    // The record goes first: once the entry is deleted, the next package moves to this index and
    // its record would be freed instead.
    delete InfoAt(&FPackages, index);
    FPackages.Delete(index);
    ShowPackages();
    if (FPackages.Count() == 0) {
        DelPackageBtn->SetEnabled(false);
        PText->SetCaption(QString());
        return;
    }
    // The same index now holds the following package. After deleting the last of three, index 2 is
    // clamped to min(2, 1) = 1, the new last row.
    const int selected = std::min(index, FPackages.Count() - 1);
    PListBox->SetItemIndex(selected);
    PText->SetCaption(InfoAt(&FPackages, selected)->Path);
}

void TProjectPropsForm::DefaultClick()
{
    // Works on the list in memory. The project's configuration file changes only when Apply saves
    // it.
    InitProjectConfig(&FPackages);
    ShowPackages();
}

void TProjectPropsForm::PackageClick(int Index)
{
    if (Index < 0 || Index >= FPackages.Count())
        return;
    // Selects the clicked row explicitly, because DelPackageClick later takes its target from
    // ItemIndex.
    PListBox->SetItemIndex(Index);
    DelPackageBtn->SetEnabled(true);
    PText->SetCaption(InfoAt(&FPackages, Index)->Path);
}

void TProjectPropsForm::PackageCheck(int Index)
{
    // The record has to follow the box, since Apply saves the records and ShowPackages redraws the
    // boxes from them.
    if (Index >= 0 && Index < FPackages.Count())
        InfoAt(&FPackages, Index)->Loaded = PListBox->Checked(Index);
}

} // namespace vel
