// TfrmReportDlg and TReportDirTree: the report chooser's folder tree, descriptions and commands.
#include "stdforms/UfrmReportDlg.h"
#include "kernel/KREnvironment.h"
#include "platform/forms/PlaceControl.h"
#include "platform/cx/DxBars.h"
#include "platform/forms/Menus.h"
#include "platform/forms/Dialogs.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "platform/rtl/SysUtils.h"
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>

namespace vel {

// Shows a report folder as a tree in which the user can pick, create, rename or delete entries,
// and reports the choice through Mode and the focused node's path. FillFolder turns the disk into
// nodes and FullPath turns a node back into a path, so node names must stay equal to the names on
// disk. The tree control hands renames, expansion and focus changes to the dialog.
// ShowDlgReportDir sets language and extensions before the folder, then runs the dialog modally.
// FillMenu builds menu items from such a folder without the dialog.
VEL_PUBLISHED(TReportDirTree) {}
VEL_PUBLISHED(TfrmReportDlg) {}

namespace {

// These must follow the order in which the constructor creates the columns. The type and size
// columns are hidden and serve as per-node storage.
constexpr int colNameIndex = 0, colTypeIndex = 1, colSizeIndex = 2;
const QString stFile = QStringLiteral("File");

QString WithSlash(const QString &Dir)
{
    return Dir.endsWith(QLatin1Char('/')) ? Dir : Dir + QLatin1Char('/');
}

// Entries of a folder in the order the file system lists them, without "." and "..".
QFileInfoList Entries(const QString &Dir)
{
    // Hidden and system entries are listed too. The tree sorts its nodes afterwards, while the
    // menus keep this order as it comes.
    return QDir(Dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Unsorted);
}

// A folder link is shown nowhere: following it could loop or leave the report folder.
bool IsRealFolder(const QFileInfo &Info)
{
    return Info.isDir() && !Info.isSymLink();
}

bool PlatformMaskMatches(const QString &Name, const QString &Ext)
{
    return QDir::match(QStringLiteral("*.") + Ext, Name);
}

QString DescriptionText(const QString &Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

// Compares in upper case, so letter case does not matter. For Ext "fr3" and "rep.fr3" the star
// moves j over R, E and P until the dot equals the next mask character; the remaining four
// characters are then compared one by one.
bool ReportNameMatches(const QString &Name, const QString &Ext)
{
    const QString mask = (QStringLiteral("*.") + Ext).toUpper(), name = Name.toUpper();
    const qsizetype m = mask.size(), n = name.size();
    qsizetype i = 0, j = 0; // 0-based here
    auto at = [&](qsizetype k) { return k < n ? name[k] : QChar(); };
    while (i < m) {
        const QChar c = mask[i];
        if (c == QLatin1Char('*')) {
            // A star that ends the mask accepts whatever is left, even nothing. With Ext "*" the
            // mask is "*.*", so "a.b" passes here while a name without a dot has already failed.
            if (i == m - 1)
                return true;
            if (j < n && mask[i + 1] == name[j])
                ++i;
            else if (j >= n - 1)
                return false;
            else
                ++j;
        } else if (c == QLatin1Char('?')) {
            ++i;
            ++j;
        } else {
            if (j >= n || c != at(j))
                return false;
            ++i;
            ++j;
        }
    }
    return true;
}

QString ReportSizeText(qint64 Bytes)
{
    // The division drops the remainder: 1023 bytes give "0KB", 1536 give "1KB", and 5000000 give
    // 4882 with a thousands separator. Negative sizes count as zero.
    return FormatFloat(QStringLiteral("###,###,##0"), double(qMax<qint64>(0, Bytes / 1024))) + QStringLiteral("KB");
}

// Accepts only a name that stays inside its folder: separators would reach another one, and "."
// and ".." are folders themselves. The test is made on the trimmed text, so callers must also trim
// before using the name.
bool IsPlainEntryName(const QString &Name)
{
    const QString t = Name.trimmed();
    return !t.isEmpty() && t != QLatin1String(".") && t != QLatin1String("..") && !t.contains(QLatin1Char('/')) &&
           !t.contains(QLatin1Char('\\')) && !t.contains(QChar(0));
}

// ------------------------------------------------------------------ TReportDirTree

void TReportDirTree::SetNodeText(TcxTreeListNode *Node, int Column, const QString &Text)
{
    // An edit of the name column has to rename the entry on disk as well, so it goes to
    // RenameNode, which writes the text on the node itself and does not come back here.
    if (Dialog && Column == colNameIndex) {
        Dialog->RenameNode(Node, Text);
        return;
    }
    TcxTreeList::SetNodeText(Node, Column, Text);
}

void TReportDirTree::NodeExpanding(TcxTreeListNode *Node, bool &Allow)
{
    // The dialog goes first so that an empty folder gets its children before the base class
    // expands it.
    if (Dialog)
        Dialog->TLDirTreeExpanding(this, Node, Allow);
    if (Allow)
        TcxTreeList::NodeExpanding(Node, Allow);
}

void TReportDirTree::FocusedNodeChanged()
{
    TcxTreeList::FocusedNodeChanged();
    // The previous node is not known here; null is enough because the handler does not use that
    // argument.
    if (Dialog)
        Dialog->TLDirTreeChangeNode(this, nullptr, FocusedNode());
}

// ------------------------------------------------------------------ TfrmReportDlg

namespace {
TAction *MakeAction(TActionList *List, const char *Name)
{
    // Owned by the list's owner, here the dialog, so the actions are freed along with it.
    auto *a = new TAction(List->Owner());
    a->SetName(QString::fromLatin1(Name));
    a->SetActionList(List);
    return a;
}
} // namespace

TfrmReportDlg::TfrmReportDlg(TComponent *AOwner) : TForm(AOwner)
{
    SetName(QStringLiteral("frmReportDlg"));
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    cxImage1 = PlaceControl<TcxImage>(this, "cxImage1", 8, 8, 48, 48);
    cxImage1->Picture()->SetImage(SvgImage(QStringLiteral(":/stdforms/pictures/reports.svg"), 48));
    cxLabel1 = PlaceControl<TcxLabel>(this, "cxLabel1", 64, 8, 380, 48);
    cxLabel1->SetWordWrap(true);
    TLDirTree = PlaceControl<TReportDirTree>(this, "TLDirTree", 8, 64, 436, 260);
    // The tree's overrides reach the dialog through this pointer and fall back to plain tree
    // behaviour while it is null.
    TLDirTree->Dialog = this;
    TLDirTree->Options()->Headers = false;
    TLDirTree->Options()->Editing = true;
    colName = TLDirTree->CreateColumn();
    // Bound before the sort order is set, so that sorting uses the dialog's own comparison from
    // the start.
    TLDirTree->OnCompare = TcxTreeListCompareEvent::Bind<&TfrmReportDlg::TLDirTreeCompare>(this);
    colName->SetSortOrder(soAscending);
    colType = TLDirTree->CreateColumn();
    colType->SetVisible(false);
    colSize = TLDirTree->CreateColumn();
    colSize->SetVisible(false);
    cxMemo1 = PlaceControl<TcxMemo>(this, "cxMemo1", 8, 330, 436, 60);
    cxMemo1->SetReadOnly(true);
    // OK gets no modal result of its own, unlike Cancel, because BtnOKClick must first check that
    // a file is focused.
    BtnOK = PlaceControl<TButton>(this, "BtnOK", 284, 398, 76, 25);
    BtnOK->SetDefault(true);
    BtnCancel = PlaceControl<TButton>(this, "BtnCancel", 368, 398, 76, 25);
    BtnCancel->SetModalResult(mrCancel);
    BtnCancel->SetCancel(true);
    ActionList1 = new TActionList(this);
    ActionList1->SetName(QStringLiteral("ActionList1"));
    AddRootDir = MakeAction(ActionList1, "AddRootDir");
    AddFile = MakeAction(ActionList1, "AddFile");
    EditReport = MakeAction(ActionList1, "EditReport");
    DeleteFileA = MakeAction(ActionList1, "DeleteFileA");
    AddRootDir->OnExecute = TNotifyEvent::Bind<&TfrmReportDlg::AddRootDirExecute>(this);
    AddFile->OnExecute = TNotifyEvent::Bind<&TfrmReportDlg::AddFileExecute>(this);
    EditReport->OnExecute = TNotifyEvent::Bind<&TfrmReportDlg::EditReportExecute>(this);
    DeleteFileA->OnExecute = TNotifyEvent::Bind<&TfrmReportDlg::DeleteFileAExecute>(this);
    BtnOK->OnClick = TNotifyEvent::Bind<&TfrmReportDlg::BtnOKClick>(this);
    TLDirTree->OnDblClick = TNotifyEvent::Bind<&TfrmReportDlg::TLDirTreeDblClick>(this);
    TAction *const commands[] = {AddRootDir, AddFile, EditReport, DeleteFileA};
    dxBarManager1 = new TdxBarManager(this);
    dxBarManager1->SetName(QStringLiteral("dxBarManager1"));
    TdxBar *bar = dxBarManager1->AddBar(QString());
    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
    // The toolbar button and the menu item share one action, so caption, enabled state and
    // visibility need setting only once per command.
    for (TAction *command : commands) {
        auto *button = new TdxBarButton(this);
        button->SetAction(command);
        bar->AddItemLink(button);
        auto *item = new TMenuItem(this);
        item->SetAction(command);
        PopupMenu1->Items()->Add(item);
    }
    TLDirTree->SetPopupMenu(PopupMenu1);
    SetClientWidth(452);
    SetClientHeight(432);
    // The bar runs along the top; what was laid out below it moves down by its height.
    DockBars(this);
    if (TdxBarDockControl *dock = dxBarManager1->Dock(); dock && dock->Visible()) {
        // With a dock 28 high, the buttons move from 398 to 426 and the client height grows from
        // 432 to 460, which keeps the same margin at the bottom. The dock itself must stay where
        // it is.
        for (TControl *c : ControlList())
            if (c != dock)
                c->SetTop(c->Top() + dock->Height());
        SetClientHeight(ClientHeight() + dock->Height());
    }
    // Comes last because SetLang writes to the bar, the actions and the buttons, which must all
    // exist by then.
    LDFormCreate(this);
}

void TfrmReportDlg::LDFormCreate(TObject *)
{
    SetLang(FLang);
    UpdateActions();
}

void TfrmReportDlg::SetLang(int Lang)
{
    FLang = Lang;
    const QString title = FormLanguageText(Lang, "Отчеты", "Звіти", "Reports");
    // SetReportFolder later replaces this caption with the folder path; a language change after
    // that brings the title back.
    SetCaption(title);
    dxBarManager1->Bar(0)->SetCaption(title);
    cxLabel1->SetCaption(FormLanguageText(
        Lang,
        "Выберите файл для печати и нажмите ОК. Для изменения  формы отчета испоьзуйте команду "
        "\"Изменить отчет\" на панели инструментов.",
        "Виберіть файл для друку і натисніть ОК. Для зміни форми звіту скористайтеся командою "
        "\"Змінити звіт\" на панелі інструментів.",
        "Select file and press Ok. Use \"Edit Report\" command on the toolbar to design report form."));
    AddRootDir->SetCaption(FormLanguageText(Lang, "Создать папку", "Створити теку", "New folder"));
    AddFile->SetCaption(FormLanguageText(Lang, "Создать отчет", "Створити звіт", "New report"));
    EditReport->SetCaption(FormLanguageText(Lang, "Изменить отчет", "Змінити звіт", "Designer"));
    DeleteFileA->SetCaption(FormLanguageText(Lang, "Удалить", "Вилучити", "Delete"));
    BtnOK->SetCaption(FormLanguageText(Lang, "ОК", "ОК", "OK"));
    BtnCancel->SetCaption(FormLanguageText(Lang, "Отмена", "Скасувати", "Cancel"));
}

namespace {

// What the person reads when a folder of reports cannot be made, in the dialog's language.
QString FolderNotMade(int Lang, const QString &Folder)
{
    return FormLanguageText(Lang, "Не удалось создать папку %1", "Не вдалося створити теку %1",
                            "Cannot create the folder %1")
        .arg(Folder);
}

} // namespace

// Ext and DescExt must be set before this call, since filling the tree filters by the first and
// showing a description needs the second.
void TfrmReportDlg::SetReportFolder(const QString &Dir)
{
    SetCaption(Dir);
    // FullPath and AddRootDirExecute append names directly to FRoot, so it must end in a slash.
    FRoot = WithSlash(Dir);
    // An existing folder counts as success, so only a folder that cannot be created raises the
    // error.
    if (!QDir().mkpath(FRoot))
        throw EInOutError(FolderNotMade(FLang, Dir), errno);
    BuildTree(nullptr);
    if (TLDirTree->FocusedNode())
        TLDirTreeChangeNode(TLDirTree, nullptr, TLDirTree->FocusedNode());
}

// A null Parent reloads the whole tree and focuses its first node; any other Parent gets its
// entries added below it and the focus stays put.
void TfrmReportDlg::BuildTree(TcxTreeListNode *Parent)
{
    TLDirTree->BeginUpdate();
    // The guard ends the update even if reading the folder throws; otherwise the tree would stay
    // locked.
    auto end = qScopeGuard([this] { TLDirTree->EndUpdate(); });
    if (!Parent)
        TLDirTree->Clear();
    FillFolder(Parent);
    TLDirTree->Sort();
    if (!Parent && TLDirTree->TopCount() > 0) {
        TLDirTree->SetFocusedNode(TLDirTree->TopNodes(0));
        TLDirTree->TopNodes(0)->MakeVisible();
    }
    UpdateActions();
}

void TfrmReportDlg::FillFolder(TcxTreeListNode *Parent)
{
    for (const QFileInfo &info : Entries(Parent ? FullPath(Parent) : FRoot)) {
        // Real folders are kept even when they hold no reports; files must match Ext. Dropping
        // folder links also keeps the recursion below from going round in circles.
        if (info.isDir() ? !IsRealFolder(info) : !ReportNameMatches(info.fileName(), Ext))
            continue;
        TcxTreeListNode *node = TLDirTree->AddNode(Parent);
        node->SetTexts(colNameIndex, info.fileName());
        if (info.isDir()) {
            // The type must be set before the recursive call, because FullPath looks at it when it
            // adds the slash that the next level's path is built on.
            node->SetTexts(colTypeIndex, stFolder);
            node->SetHasChildren(true);
            FillFolder(node);
        } else {
            node->SetTexts(colTypeIndex, stFile);
            node->SetTexts(colSizeIndex, ReportSizeText(info.size()));
        }
    }
}

bool TfrmReportDlg::IsFile(TcxTreeListNode *Node) const
{
    return Node && Node->Texts(colTypeIndex) == stFile;
}

// Climbs to the tree's invisible root, which has no parent and adds nothing. With FRoot "/r/", a
// file "a.fr3" in "sub" gives "/r/sub/a.fr3", the folder itself gives "/r/sub/", and a null node
// gives "/r/".
QString TfrmReportDlg::FullPath(TcxTreeListNode *Node) const
{
    QString path;
    for (TcxTreeListNode *n = Node; n && n->Parent(); n = n->Parent())
        path = n->Texts(colNameIndex) + (n->HasChildren() || n->Texts(colTypeIndex) == stFolder ? QStringLiteral("/") : QString()) + path;
    return FRoot + path;
}

QString TfrmReportDlg::GetSelectedFile() const
{
    TcxTreeListNode *n = TLDirTree->FocusedNode();
    // A focused folder gives an empty string here, whereas ShowDlgReportDir returns the path of
    // whatever node is focused.
    return IsFile(n) ? FullPath(n) : QString();
}

QString TfrmReportDlg::DescriptionPath(const QString &Path) const
{
    const QFileInfo info(Path);
    // Only the last extension is replaced: with DescExt "txt", "/r/a.b.fr3" becomes "/r/a.b.txt".
    // A folder path ending in a slash, "/r/sub/", gives "/r/sub/.txt".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + DescExt;
}

void TfrmReportDlg::UpdateActions()
{
    EditReportUpdate(this);
    DeleteFileAUpdate(this);
}

void TfrmReportDlg::TLDirTreeChangeNode(TObject *, TcxTreeListNode *, TcxTreeListNode *New)
{
    // Cleared first so that a node without a description does not keep showing the previous one's
    // text. An empty DescExt turns descriptions off.
    cxMemo1->Lines()->Clear();
    if (New && !DescExt.isEmpty()) {
        const QString desc = DescriptionPath(FullPath(New));
        if (QFileInfo(desc).isFile())
            cxMemo1->Lines()->SetText(DescriptionText(desc));
    }
    UpdateActions();
}

void TfrmReportDlg::TLDirTreeCompare(TObject *, TcxTreeListNode *Node1, TcxTreeListNode *Node2, int &Compare)
{
    if (!Node1 || !Node2) {
        // A missing node sorts before an existing one, and two missing nodes are equal.
        Compare = Node1 ? 1 : Node2 ? -1 : 0;
        return;
    }
    const bool f1 = Node1->Texts(colTypeIndex) == stFolder, f2 = Node2->Texts(colTypeIndex) == stFolder;
    // Folders come before files; within a kind the names are compared case-sensitively, so "Z"
    // precedes "a". The result is limited to -1, 0 or 1.
    if (f1 != f2)
        Compare = f1 ? -1 : 1;
    else
        Compare = qBound(-1, Node1->Texts(colNameIndex).compare(Node2->Texts(colNameIndex), Qt::CaseSensitive), 1);
}

void TfrmReportDlg::TLDirTreeExpanding(TObject *, TcxTreeListNode *Node, bool &Allow)
{
    Allow = true;
    // Only a folder without child nodes is read again, such as one just made by AddRootDirExecute;
    // a folder already filled is not refreshed by expanding it.
    if (Node && Node->Count() == 0)
        BuildTree(Node);
}

void TfrmReportDlg::TLDirTreeGetImageIndex(TObject *, TcxTreeListNode *Node, int &Index)
{
    if (!Node)
        return;
    Index = Node->Expanded() ? 1 : IsFile(Node) ? 2 : 0;
}

void TfrmReportDlg::TLDirTreeGetSelectedIndex(TObject *Sender, TcxTreeListNode *Node, int &Index)
{
    TLDirTreeGetImageIndex(Sender, Node, Index);
}

void TfrmReportDlg::EditReportUpdate(TObject *)
{
    EditReport->SetEnabled(IsFile(TLDirTree->FocusedNode()));
}

void TfrmReportDlg::DeleteFileAUpdate(TObject *)
{
    // Folders can be deleted too, so any focused node will do, while editing needs a file.
    DeleteFileA->SetEnabled(TLDirTree->FocusedNode() != nullptr);
}

void TfrmReportDlg::EditReportExecute(TObject *)
{
    if (!IsFile(TLDirTree->FocusedNode()))
        return;
    // Mode tells the caller what was asked for: 1 for the chosen file, 2 for editing, 3 for a new
    // report, 0 for cancel. It is set before the modal result, since FormCloseQuery fills it in
    // only while it is still -1.
    Mode = 2;
    SetModalResult(mrOk);
}

void TfrmReportDlg::AddFileExecute(TObject *)
{
    // Needs no focused file and creates nothing here; the caller acts on the mode.
    Mode = 3;
    SetModalResult(mrOk);
}

void TfrmReportDlg::BtnOKClick(TObject *)
{
    // With a folder or nothing focused, the click or double click does nothing and the dialog
    // stays open.
    if (!IsFile(TLDirTree->FocusedNode()))
        return;
    Mode = 1;
    SetModalResult(mrOk);
}

void TfrmReportDlg::TLDirTreeDblClick(TObject *Sender)
{
    BtnOKClick(Sender);
}

// Never vetoes the close. Cancel overrides any mode set earlier, and a second call with the same
// result leaves Mode as it is.
void TfrmReportDlg::FormCloseQuery(TObject *, bool &)
{
    if (ModalResult() == mrCancel)
        Mode = 0;
    else if (ModalResult() == mrOk && Mode == -1)
        Mode = 1;
}

bool TfrmReportDlg::CloseQuery()
{
    bool can = TForm::CloseQuery();
    if (can)
        FormCloseQuery(this, can);
    return can;
}

void TfrmReportDlg::AddRootDirExecute(TObject *)
{
    if (FLang < 0 || FLang > 2)
        return;
    TcxTreeListNode *focused = TLDirTree->FocusedNode();
    // The folder is made beside the focused node, not inside it: with "/r/sub/a.fr3" focused it
    // goes into "/r/sub/", and with a top-level node or none it goes into the root.
    TcxTreeListNode *parent = focused && focused->Level() > 0 ? focused->Parent() : nullptr;
    const QString base = parent ? FullPath(parent) : FRoot;
    QString name;
    if (!InputQuery(FormLanguageText(FLang, "Создание папки", "Створення", "New folder"),
                    FormLanguageText(FLang, "Название папки", "Назва", "Folder name"), name))
        return;
    name = name.trimmed();
    // An unusable name or an already existing folder ends the command without a message.
    if (!IsPlainEntryName(name) || QFileInfo(base + name).isDir())
        return;
    if (!QDir().mkpath(base + name))
        throw EInOutError(FolderNotMade(FLang, name), errno);
    TcxTreeListNode *node = TLDirTree->AddNode(parent);
    node->SetTexts(colNameIndex, name);
    node->SetTexts(colTypeIndex, stFolder);
    // Marks the new node as expandable although it has no child nodes yet; expanding it then reads
    // the folder from disk.
    node->SetHasChildren(true);
    TLDirTree->Sort();
}

void TfrmReportDlg::DeleteFileAExecute(TObject *)
{
    TcxTreeListNode *node = TLDirTree->FocusedNode();
    if (!node || FLang < 0 || FLang > 2)
        return;
    const QString name = node->Texts(colNameIndex);
    const QString question = FormLanguageText(FLang, "Удалить объект %s? Вы уверены?",
                                              "Вилучити об`єкт %s? Ви впевнені?", "Delete %s? Are you sure?");
    if (MessageDlg(QString(question).replace(QLatin1String("%s"), name), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    const QString path = FullPath(node);
    // rmdir removes only an empty folder, so one that still holds anything, including files the
    // tree does not list, ends in the error message below.
    const bool removed = IsFile(node) ? QFile::remove(path) : QDir().rmdir(path);
    if (!removed) {
        const QString failed = FormLanguageText(FLang, "Ошибка при удалении объекта %s",
                                                "Помилка при вилучені об`єкту %s?", "Can not delete object %s");
        MessageDlg(QString(failed).replace(QLatin1String("%s"), name), mtError, {mbOK});
        return;
    }
    node->Delete();
    // The focus has moved off the deleted node, so the description and the enabled commands are
    // brought up to date.
    TLDirTreeChangeNode(TLDirTree, nullptr, TLDirTree->FocusedNode());
}

void TfrmReportDlg::TLDirTreeEditing(TObject *, TcxTreeListNode *Node, bool &Allow)
{
    Allow = Node != nullptr;
    // The path must be taken before the node's text changes, because FullPath reads the name from
    // the node.
    FOldPath = Node ? FullPath(Node) : QString();
}

void TfrmReportDlg::TLDirTreeEdited(TObject *, TcxTreeListNode *Node)
{
    if (!Node)
        return;
    FNewPath = FullPath(Node);
    // Folder paths end in a slash, which is cut off so that the rename and the description path
    // work on the entry itself.
    auto chop = [](QString p) { return p.endsWith(QLatin1Char('/')) ? p.chopped(1) : p; };
    const QString from = chop(FOldPath), to = chop(FNewPath);
    if (from.isEmpty() || from == to || !QFile::rename(from, to))
        return;
    if (DescExt.isEmpty())
        return;
    // The description follows its report: renaming "a.fr3" to "b.fr3" with DescExt "txt" also
    // renames "a.txt" to "b.txt".
    const QString oldDesc = DescriptionPath(from);
    if (QFileInfo(oldDesc).isFile())
        QFile::rename(oldDesc, DescriptionPath(to));
}

bool TfrmReportDlg::RenameNode(TcxTreeListNode *Node, const QString &NewName)
{
    if (!Node || !IsPlainEntryName(NewName))
        return false;
    bool allow = true;
    // The order matters: TLDirTreeEditing stores the old path, SetTexts changes the name, and
    // TLDirTreeEdited derives the new path and renames on disk.
    TLDirTreeEditing(TLDirTree, Node, allow);
    if (!allow)
        return false;
    const QString old = Node->Texts(colNameIndex);
    Node->SetTexts(colNameIndex, NewName.trimmed());
    TLDirTreeEdited(TLDirTree, Node);
    auto chop = [](QString p) { return p.endsWith(QLatin1Char('/')) ? p.chopped(1) : p; };
    if (!QFileInfo::exists(chop(FNewPath))) {
        Node->SetTexts(colNameIndex, old);
        return false;
    }
    TLDirTree->Sort();
    return true;
}

// ------------------------------------------------------------------ routines

QString ShowDlgReportDir(int Lang, const QString &Folder, bool HideReportCommands, const QString &Ext,
                         const QString &DescExt, int &Mode, QString &FileName)
{
    auto *dlg = new TfrmReportDlg(nullptr);
    // The dialog has no owner, so the guard frees it on each way out, including an exception from
    // SetReportFolder.
    auto free = qScopeGuard([dlg] { dlg->Free(); });
    dlg->SetLang(Lang);
    dlg->Ext = Ext;
    dlg->DescExt = DescExt;
    dlg->cxMemo1->SetVisible(!DescExt.isEmpty());
    dlg->SetReportFolder(WithSlash(Folder));
    // Hiding the actions removes these commands from both the toolbar and the popup menu; creating
    // folders stays available.
    dlg->AddFile->SetVisible(!HideReportCommands);
    dlg->EditReport->SetVisible(!HideReportCommands);
    dlg->DeleteFileA->SetVisible(!HideReportCommands);
    const TModalResult result = ExecuteDialogForm(dlg);
    // A scripted answer skips the close question: ask it here (asking twice changes nothing).
    dlg->SetModalResult(result == mrOk ? mrOk : mrCancel);
    bool can = true;
    dlg->FormCloseQuery(dlg, can);
    Mode = dlg->Mode;
    TcxTreeListNode *node = dlg->TLDirTree->FocusedNode();
    // Filled in whatever the answer was, and possibly with a folder, so callers have to look at
    // Mode first.
    FileName = node ? dlg->FullPath(node) : QString();
    return {};
}

namespace {

TdxBarButton *ReportButton(TdxBarSubItem *SubItem, const QFileInfo &Info, const QString &Folder,
                           const QString &DescExt, TBasicAction *Action, int FileImage)
{
    auto *b = new TdxBarButton(SubItem->Owner());
    b->Category = 9;
    b->SetCaption(Info.fileName());
    b->Description = SubItem->Description.isEmpty() ? WithSlash(Folder) + Info.fileName()
                                                      : SubItem->Description + QLatin1Char('/') + Info.fileName();
    // Without a description extension the hint is a fixed word; with one it is the description
    // file's text, or stays unset if there is no such file.
    if (DescExt.isEmpty()) {
        b->Hint = QStringLiteral("Comment");
    } else {
        const QString desc = Info.path() + QLatin1Char('/') + Info.completeBaseName() + QLatin1Char('.') + DescExt;
        if (QFileInfo(desc).isFile())
            b->Hint = DescriptionText(desc);
    }
    // Copies the handler instead of attaching the action, so the button keeps the file name as its
    // caption. The action's OnExecute must therefore be set before the menu is built.
    if (Action)
        b->OnClick = Action->OnExecute;
    b->ImageIndex = FileImage;
    SubItem->ItemLinks()->Add(b);
    return b;
}

// With Nested, each folder becomes a submenu holding its own files. Without it, a folder adds a
// captioned separator and its files go into the same SubItem, so "a.fr3" and "sub/b.fr3" give
// a.fr3, the heading sub, then b.fr3.
void FillMenu(TdxBarSubItem *SubItem, const QString &Folder, const QString &Ext, const QString &DescExt,
              TBasicAction *Action, int FolderImage, int FileImage, bool Nested)
{
    for (const QFileInfo &info : Entries(Folder)) {
        if (!info.isDir()) {
            if (PlatformMaskMatches(info.fileName(), Ext))
                ReportButton(SubItem, info, Folder, DescExt, Action, FileImage);
            continue;
        }
        if (!IsRealFolder(info))
            continue;
        // Tag is raised by one for each real folder met; in the flat form, folders at deeper
        // levels add to the same item's count.
        SubItem->SetTag(SubItem->Tag() + 1);
        SubItem->Description = Folder;
        const QString path = WithSlash(Folder) + info.fileName();
        if (Nested) {
            auto *sub = new TdxBarSubItem(SubItem->Owner());
            sub->SetCaption(info.fileName());
            sub->Description = path;
            sub->ImageIndex = FolderImage;
            sub->Category = 9;
            SubItem->ItemLinks()->Add(sub);
            FillMenu(sub, path, Ext, DescExt, Action, FolderImage, FileImage, true);
        } else {
            auto *sep = new TdxBarSeparator(SubItem->Owner());
            sep->SetCaption(info.fileName());
            sep->Description = path;
            sep->ImageIndex = FolderImage;
            sep->Category = 9;
            SubItem->ItemLinks()->Add(sep);
            FillMenu(SubItem, path, Ext, DescExt, Action, FolderImage, FileImage, false);
        }
    }
}

} // namespace

// Items are only added, never cleared, so a second call on the same SubItem appends to what it
// already holds.
void MakeItemsByFiles(TdxBarSubItem *SubItem, const QString &Folder, const QString &Ext, const QString &DescExt,
                      TBasicAction *Action, int FolderImage, int FileImage)
{
    FillMenu(SubItem, Folder, Ext, DescExt, Action, FolderImage, FileImage, true);
}

void MakeItemswithSeparatorByFiles(TdxBarSubItem *SubItem, const QString &Folder, const QString &Ext,
                                   const QString &DescExt, TBasicAction *Action, int FolderImage, int FileImage)
{
    FillMenu(SubItem, Folder, Ext, DescExt, Action, FolderImage, FileImage, false);
}

} // namespace vel
