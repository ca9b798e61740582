#pragma once
// The report chooser: a tree of the report folder (folders first, then the report files with
// their sizes), the description of the focused report, and the commands new folder, new
// report, design report, delete and rename. Also the menu builders that offer a folder of
// reports as menu commands (the tree fillers are cxFillTreeViewByFiles in platform/cx).
#include "platform/cx/CxEditors.h"
#include "platform/cx/CxTreeList.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

namespace vel {

class TdxBarManager;
class TdxBarSubItem;
class TPopupMenu;

// The type text of folder nodes.
inline const QString stFolder = QStringLiteral("Folder");

// Whether Name matches "*." + Ext under the chooser's own rule: the part after the first dot
// must begin with Ext (any case).
bool ReportNameMatches(const QString &Name, const QString &Ext);
// A file size as the tree shows it: whole kilobytes with thousands separators, then "KB".
QString ReportSizeText(qint64 Bytes);
// A name a person typed for a file or folder: no separators, not "." or "..", not blank.
bool IsPlainEntryName(const QString &Name);

class TfrmReportDlg;

// The dialog's tree: tells the dialog when the focus moves, a node expands or a name is edited.
class TReportDirTree : public TcxTreeList {
    VEL_CLASS(TReportDirTree, TcxTreeList)
public:
    explicit TReportDirTree(TComponent *AOwner) : TcxTreeList(AOwner) {}
    void SetNodeText(TcxTreeListNode *Node, int Column, const QString &Text) override;
    TfrmReportDlg *Dialog = nullptr;

protected:
    void FocusedNodeChanged() override;
    void NodeExpanding(TcxTreeListNode *Node, bool &Allow) override;
};

class TfrmReportDlg : public TForm {
    VEL_CLASS(TfrmReportDlg, TForm)
public:
    explicit TfrmReportDlg(TComponent *AOwner);

    TReportDirTree *TLDirTree;
    TcxTreeListColumn *colName, *colType, *colSize;
    TcxMemo *cxMemo1;
    TcxLabel *cxLabel1;
    TcxImage *cxImage1;
    TButton *BtnOK, *BtnCancel;
    TActionList *ActionList1;
    TAction *AddRootDir, *AddFile, *EditReport, *DeleteFileA;
    // The commands on the tool bar and in the tree's pop-up menu.
    TdxBarManager *dxBarManager1;
    TPopupMenu *PopupMenu1;

    QString Ext, DescExt;
    int Mode = -1;

    void SetLang(int Lang);
    int Lang() const { return FLang; }
    void SetReportFolder(const QString &Dir);
    QString RootFolder() const { return FRoot; }
    QString GetSelectedFile() const;
    // The node's path: folders end with a separator.
    QString FullPath(TcxTreeListNode *Node) const;

    void TLDirTreeChangeNode(TObject *Sender, TcxTreeListNode *Old, TcxTreeListNode *New);
    // Folders first, then names in ordinal order.
    void TLDirTreeCompare(TObject *Sender, TcxTreeListNode *Node1, TcxTreeListNode *Node2, int &Compare);
    void TLDirTreeExpanding(TObject *Sender, TcxTreeListNode *Node, bool &Allow);
    void TLDirTreeGetImageIndex(TObject *Sender, TcxTreeListNode *Node, int &Index);
    void TLDirTreeGetSelectedIndex(TObject *Sender, TcxTreeListNode *Node, int &Index);
    void LDFormCreate(TObject *Sender);
    void EditReportUpdate(TObject *Sender);
    void DeleteFileAUpdate(TObject *Sender);
    void EditReportExecute(TObject *Sender);
    void AddRootDirExecute(TObject *Sender);
    void AddFileExecute(TObject *Sender);
    void TLDirTreeEditing(TObject *Sender, TcxTreeListNode *Node, bool &Allow);
    void TLDirTreeEdited(TObject *Sender, TcxTreeListNode *Node);
    void DeleteFileAExecute(TObject *Sender);
    void TLDirTreeDblClick(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void BtnOKClick(TObject *Sender);
    void TLDirTreeEditValidate(TObject *Sender, QString &Text, bool &Accept) {}

    bool CloseQuery() override;
    // Renames a node on disk (its description file moves with it); false when refused or failed.
    bool RenameNode(TcxTreeListNode *Node, const QString &NewName);

private:
    void BuildTree(TcxTreeListNode *Parent);
    void FillFolder(TcxTreeListNode *Parent);
    bool IsFile(TcxTreeListNode *Node) const;
    void UpdateActions();
    QString DescriptionPath(const QString &Path) const;
    int FLang = 2;
    QString FRoot, FOldPath, FNewPath;
};

// Shows the chooser modally; Mode 0 cancelled, 1 chosen, 2 design, 3 new report; FileName the
// focused node's path (empty when none). The result is always empty.
QString ShowDlgReportDir(int Lang, const QString &Folder, bool HideReportCommands, const QString &Ext,
                         const QString &DescExt, int &Mode, QString &FileName);

// Fill a sub-menu with the report files of a folder: nested sub-menus for folders, or headed
// separators in one flat menu.
void MakeItemsByFiles(TdxBarSubItem *SubItem, const QString &Folder, const QString &Ext, const QString &DescExt,
                      TBasicAction *Action, int FolderImage, int FileImage);
void MakeItemswithSeparatorByFiles(TdxBarSubItem *SubItem, const QString &Folder, const QString &Ext,
                                   const QString &DescExt, TBasicAction *Action, int FolderImage, int FileImage);

} // namespace vel
