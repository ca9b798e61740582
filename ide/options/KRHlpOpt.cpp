// The help contents files merged into the IDE's one, the list of added files, and their options
// page TKRHlpOptForm.
#include "ide/options/KRHlpOpt.h"
#include "ide/options/HelpViewer.h"
#include "platform/forms/Application.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "project/app/KRApp.h"
#include <QDir>
#include <QFileInfo>

namespace vel {

// Edits the text lines of one help contents file so that further help files appear in it, and
// gives the user a page to manage that list. AddContentsEntry and RemoveContentsEntry each load,
// change and save the file on their own, so no lines are held between calls. The page keeps two
// lists: FStored, the entries last written, and FRows, the ones shown and edited. ApplyPage takes
// FStored out of the contents file, puts FRows in and then writes the settings. KRHlpOptInitialize
// has to run first, because names without a folder are resolved against HelpDir.
QString HelpDir;
QList<QIcon> TKRHlpOptForm::Images;

VEL_PUBLISHED(TKRHlpOptForm) {}

namespace {

const QString SIndex = QStringLiteral(":Index ");
const QString SInclude = QStringLiteral(":include");
const QString SHelpSection = QStringLiteral("HELP");
constexpr int RowImage = 16;

// Both sides go through upper case, so "My.cnt" and "MY.CNT" count as the same file.
bool SameName(const QString &A, const QString &B)
{
    return A.toUpper() == B.toUpper();
}

// The position after the first block of lines that begin with Prefix, found after the
// lines that do not contain it; the end when no line contains it.
int BlockEnd(const TStringList &Lines, const QString &Contained, const QString &Prefix)
{
    // With SIndex for both arguments and the lines ":Base a.hlp", ":Index A =a.hlp", ":Index B
    // =b.hlp", "1 Start", the first loop stops at 1 and the second at 3, so an insert lands right
    // after B. Without such a line the first loop runs to Count() and the insert becomes an
    // append.
    int at = 0;
    while (at < Lines.Count() && !Lines.Strings(at).contains(Contained))
        ++at;
    while (at < Lines.Count() && Lines.Strings(at).startsWith(Prefix))
        ++at;
    return at;
}

} // namespace

void KRHlpOptInitialize(const QString &ExecutablePath)
{
    // For "/opt/vel/bin/ide" this cleans "/opt/vel/bin/../Help" to "/opt/vel/Help" and then adds
    // the closing "/". That "/" matters: file names are appended to HelpDir directly, and AddFile
    // compares whole folders with it.
    HelpDir = IncludeTrailingPathDelimiter(
        QDir::cleanPath(IncludeTrailingPathDelimiter(ExtractFileDir(ExecutablePath)) + QStringLiteral("../Help")));
    HelpManager().SetHelpDir(HelpDir);
    RegisterOptionsPage(8, QStringLiteral("Справка"), [](TComponent *Owner) { return new TKRHlpOptForm(Owner); });
}

void KRHlpOptFinalize()
{
    UnregisterOptionsPage(8);
    HelpManager().Quit();
    HelpDir.clear();
}

QString ContentsFile()
{
    // Backslashes become "/" first so that "C:\Help\Foo.hlp" is cut to "Foo.hlp". The folder in
    // the application's setting is dropped; the result is HelpDir + "Foo.cnt".
    QString help = TApplicationRef::Exists() ? ExtractFileName(QString(Application->HelpFile()).replace('\\', '/'))
                                             : QString();
    if (help.isEmpty())
        help = QStringLiteral("VelmoraIDE.hlp");
    return HelpDir + ChangeFileExt(help, QStringLiteral(".cnt"));
}

QString ReadContentsValue(const QString &FileName, const QString &Key)
{
    // A missing file counts as a missing value, so callers fall back to their defaults.
    if (!QFileInfo(FileName).isFile())
        return {};
    TStringList lines;
    lines.LoadFromFile(FileName);
    const QString key = Key.toUpper();
    for (int i = 0; i < lines.Count(); ++i) {
        const QString line = lines.Strings(i);
        // For the key ":Title" (6 characters) the line ":Title My help" is cut from position 7,
        // which gives "My help"; a bare ":Title" gives an empty string.
        if (line.toUpper().startsWith(key))
            return line.mid(Key.size() + 1);
    }
    return {};
}

QString ContentsEntryFullName(const QString &FileName)
{
    return ExtractFileDir(FileName).isEmpty() ? HelpDir + FileName : FileName;
}

QString ContentsEntryBase(const QString &FileName)
{
    const QString base = ReadContentsValue(ContentsEntryFullName(FileName), QStringLiteral(":Base"));
    // The fallback works on the name as stored: "my.cnt" gives "my.hlp", and a full path keeps its
    // folder. Adding and removing both take the base from here, so they look for the same index
    // line.
    return base.isEmpty() ? ChangeFileExt(FileName, QStringLiteral(".hlp")) : base;
}

void RemoveContentsEntry(const QString &FileName, const QString &ContentsFileName)
{
    TStringList lines;
    lines.LoadFromFile(ContentsFileName);
    // The whole line is compared, ignoring case, so this text must stay the same as the one
    // AddContentsEntry inserts, single space included.
    const QString include = QStringLiteral(":include ") + FileName;
    for (int i = 0; i < lines.Count(); ++i)
        if (SameName(lines.Strings(i), include)) {
            lines.Delete(i);
            break;
        }
    // The index line names the base help file, as AddContentsEntry wrote it.
    const QString value = QStringLiteral(" =") + ContentsEntryBase(FileName);
    // The title in the line is not looked at, so an entry is found whatever title it was written
    // with. The " =" in front keeps "a.hlp" from matching a line that ends in " =data.hlp".
    for (int i = 0; i < lines.Count(); ++i)
        if (lines.Strings(i).startsWith(SIndex) && lines.Strings(i).endsWith(value)) {
            lines.Delete(i);
            break;
        }
    lines.SaveToFile(ContentsFileName);
}

void AddContentsEntry(const QString &FileName, const QString &ContentsFileName)
{
    const QString fullName = ContentsEntryFullName(FileName);
    const QString base = ContentsEntryBase(FileName);
    QString title = ReadContentsValue(fullName, QStringLiteral(":Title"));
    if (title.isEmpty())
        title = FileName;
    // Removing first keeps a repeated add from leaving two copies. The call saves the file itself,
    // so the lines must be loaded after it.
    RemoveContentsEntry(FileName, ContentsFileName);
    TStringList lines;
    lines.LoadFromFile(ContentsFileName);
    // Each position is worked out just before its insert. The second search runs on the list that
    // already holds the new index line, so it is right even when the include block lies further
    // down.
    lines.Insert(BlockEnd(lines, SIndex, SIndex), SIndex + title + QStringLiteral(" =") + base);
    lines.Insert(BlockEnd(lines, SInclude, SInclude), QStringLiteral(":include ") + FileName);
    lines.SaveToFile(ContentsFileName);
}

// ------------------------------------------------------------------ the page

TKRHlpOptForm::TKRHlpOptForm(TComponent *AOwner, TMemIniFile *Settings)
    : TOptionsPage(AOwner), FSettings(Settings ? Settings : KRIniFile)
{
    // When neither the caller nor KRIniFile supplies a settings file, FSettings is null; the list
    // then starts empty and ApplyPage writes the contents file only.
    SetName(QStringLiteral("KRHlpOptForm"));
    SetCaption(QStringLiteral("Help Options"));
    SetBounds(0, 0, 440, 310);
    HelpGroup = new TGroupBox(this);
    HelpGroup->SetName(QStringLiteral("HelpGroup"));
    HelpGroup->SetParent(this);
    HelpGroup->SetCaption(QStringLiteral("Файлы справки"));
    HelpGroup->SetBounds(8, 4, 424, 300);
    const auto button = [this](const QString &Name, const QString &Caption, int Left, void (TKRHlpOptForm::*Click)()) {
        auto *b = new TButton(this);
        b->SetName(Name);
        b->SetParent(HelpGroup);
        b->SetCaption(Caption);
        b->SetBounds(Left, 268, 90, 25);
        // Click is copied into the handler because the parameter is gone by the time the button is
        // pressed.
        b->OnClick = TNotifyEvent::FromFunction([this, Click](TObject *) { (this->*Click)(); });
        return b;
    };
    AddBtn = button(QStringLiteral("AddBtn"), QStringLiteral("Добавить..."), 226, &TKRHlpOptForm::AddClick);
    DelBtn = button(QStringLiteral("DelBtn"), QStringLiteral("Удалить"), 322, &TKRHlpOptForm::DeleteClick);
    DelBtn->SetEnabled(false);

    PopupMenu = new TPopupMenu(this);
    PopupMenu->SetName(QStringLiteral("PopupMenu"));
    const auto item = [this](const QString &Caption, void (TKRHlpOptForm::*Click)()) {
        auto *m = new TMenuItem(this);
        m->SetCaption(Caption);
        // The separator passes nullptr and gets no handler, as a null member pointer must not be
        // called.
        if (Click)
            m->OnClick = TNotifyEvent::FromFunction([this, Click](TObject *) { (this->*Click)(); });
        PopupMenu->Items()->Add(m);
        return m;
    };
    AddItem = item(QStringLiteral("Добавить..."), &TKRHlpOptForm::AddClick);
    DelItem = item(QStringLiteral("Удалить"), &TKRHlpOptForm::DeleteClick);
    item(QStringLiteral("-"), nullptr);
    EditItem = item(QStringLiteral("Редактировать"), &TKRHlpOptForm::EditClick);
    PopupMenu->OnPopup = TNotifyEvent::FromFunction([this](TObject *) { PopupMenuPopup(); });

    HelpList = new TItemList(this);
    HelpList->SetName(QStringLiteral("HelpList"));
    HelpList->SetParent(HelpGroup);
    HelpList->SetBounds(10, 18, 404, 242);
    HelpList->SetViewStyle(vsReport);
    HelpList->SetColumns({{QStringLiteral("Заголовок"), 120, false}, {QStringLiteral("Файл"), 200, false}});
    HelpList->SetImages(Images);
    HelpList->SetPopupMenu(PopupMenu);
    HelpList->OnChange = [this] { DelBtn->SetEnabled(Selected() >= 0); };

    OpenDialog = new TOpenDialog(this);
    OpenDialog->SetTitle(QStringLiteral("Help-файлы"));
    OpenDialog->SetFilter(QStringLiteral("Файлы оглавлений (*.cnt)|*.cnt|Все (*.*)|*.*"));
    OpenDialog->SetInitialDir(HelpDir.isEmpty() ? QStringLiteral("../Help") : HelpDir);

    FContentsFile = ContentsFile();
    if (FSettings) {
        TStringList values;
        FSettings->ReadSectionValues(SHelpSection, values);
        // In "My help=my.cnt" the name has 7 characters, so the file starts at position 8, just
        // past the "=".
        for (int i = 0; i < values.Count(); ++i)
            FStored << TEntry{values.Names(i), values.Strings(i).mid(values.Names(i).size() + 1)};
    }
    // Edits touch FRows only, so leaving the page without ApplyPage changes neither the contents
    // file nor the settings.
    FRows = FStored;
    FillList();
}

void TKRHlpOptForm::FillList()
{
    // Read before Clear so that the same row can be selected again after the rebuild; an index
    // beyond a shortened list is not restored.
    const int selected = Selected();
    HelpList->Clear();
    for (const TEntry &row : FRows)
        HelpList->AddRow(row.Title, nullptr, RowImage)->SetSubItems({row.File});
    if (selected >= 0 && selected < FRows.size())
        HelpList->SetItemIndex(selected);
    DelBtn->SetEnabled(Selected() >= 0);
}

void TKRHlpOptForm::SelectRow(int Index)
{
    HelpList->SetItemIndex(Index);
    DelBtn->SetEnabled(Selected() >= 0);
}

void TKRHlpOptForm::AddClick()
{
    if (OpenDialog->Execute())
        AddFile(OpenDialog->FileName());
}

void TKRHlpOptForm::AddFile(const QString &FileName)
{
    const QString fullName = QFileInfo(FileName).absoluteFilePath();
    // The contents file is refused as an entry, since it would then include itself.
    if (SameName(fullName, QFileInfo(FContentsFile).absoluteFilePath()))
        return;
    const QString folder = IncludeTrailingPathDelimiter(ExtractFileDir(fullName));
    // With HelpDir "/opt/vel/Help/", the file "/opt/vel/Help/my.cnt" is stored as "my.cnt", while
    // "/home/docs/my.cnt" keeps its full path. ContentsEntryFullName reverses the shortening.
    const QString stored = SameName(folder, HelpDir) ? ExtractFileName(fullName) : fullName;
    QString title = ReadContentsValue(fullName, QStringLiteral(":Title"));
    if (title.isEmpty())
        title = stored;
    FRows << TEntry{title, stored};
    FillList();
}

void TKRHlpOptForm::DeleteClick()
{
    const int index = Selected();
    if (index < 0)
        return;
    FRows.removeAt(index);
    // Deselecting comes before the refill, because FillList would otherwise select the row that
    // moved up: deleting row 1 of three would leave the former row 2 selected.
    HelpList->SetItemIndex(-1);
    FillList();
}

void TKRHlpOptForm::EditClick()
{
    const int index = Selected();
    if (index < 0)
        return;
    QString title = FRows.at(index).Title;
    if (InputQuery(QStringLiteral("Заголовок"), QStringLiteral("Заголовок:"), title))
        SetTitle(index, title);
}

void TKRHlpOptForm::SetTitle(int Index, const QString &Title)
{
    // An empty title changes nothing; the title is the key under which ApplyPage writes the row to
    // the settings.
    if (Index < 0 || Index >= FRows.size() || Title.isEmpty())
        return;
    FRows[Index].Title = Title;
    FillList();
}

void TKRHlpOptForm::PopupMenuPopup()
{
    // Worked out each time the menu opens, as selection changes update only DelBtn.
    const bool selected = Selected() >= 0;
    DelItem->SetEnabled(selected);
    EditItem->SetEnabled(selected);
}

void TKRHlpOptForm::ApplyPage()
{
    // The help manager is told to quit before the first write and to reload after the last one, so
    // it does not read a half-changed contents file in between.
    HelpManager().Quit();
    // All old entries go before any row is added. Deleted rows thus disappear, and since each add
    // goes to the end of its block, the kept and new ones follow the order of FRows.
    for (const TEntry &entry : FStored)
        RemoveContentsEntry(entry.File, FContentsFile);
    for (const TEntry &row : FRows)
        AddContentsEntry(row.File, FContentsFile);
    // What the file holds now is what the next apply takes away.
    FStored = FRows;
    if (FSettings) {
        // Erased first, or the keys of deleted and renamed rows would stay in the section.
        FSettings->EraseSection(SHelpSection);
        for (const TEntry &row : FRows)
            FSettings->WriteString(SHelpSection, row.Title, row.File);
        FSettings->UpdateFile();
    }
    HelpManager().Reload();
}

} // namespace vel
