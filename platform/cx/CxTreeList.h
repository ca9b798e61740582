#pragma once
// Tree lists: nodes with a text per column, children, a focused node, hidden columns and
// sorting by column, shown as a Qt tree widget. TcxDBTreeList builds its nodes from a data
// set's key and parent fields and follows its cursor; TdxTreeList / TdxDBTreeList are the
// older suite's names for the same. cxFillTreeViewByFiles fills a tree with a folder tree.
#include "platform/cx/CxGrid.h"
#include "platform/forms/Controls.h"
#include <QStringList>
#include <memory>
#include <vector>

namespace vel {

class TcxTreeList;

// A node is a persistent object so that event handlers in scripts get it as an object of
// its own (its script wrappers let go of it when it is freed).
class TcxTreeListNode : public TPersistent {
    VEL_CLASS(TcxTreeListNode, TPersistent)
public:
    TcxTreeListNode(TcxTreeList *Tree, TcxTreeListNode *Parent) : FTree(Tree), FParent(Parent) {}

    TcxTreeList *TreeList() const { return FTree; }
    // The parent node; the top-level nodes' parent is the tree's root node, whose is nullptr.
    TcxTreeListNode *Parent() const { return FParent; }
    int Count() const { return int(FChildren.size()); }
    TcxTreeListNode *Items(int Index) const;
    TcxTreeListNode *AddChild();
    // Removes and frees the node with its children.
    void Delete();
    void DeleteChildren();
    int Index() const;
    // 0 for a top-level node (the root node is -1).
    int Level() const { return FParent ? FParent->Level() + 1 : -1; }

    QString Texts(int Column) const { return FTexts.value(Column); }
    void SetTexts(int Column, const QString &Text);
    Variant Values(int Column) const { return Variant(Texts(Column)); }
    bool HasChildren() const { return FHasChildren || !FChildren.empty(); }
    void SetHasChildren(bool v);
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool v);
    void Expand(bool Recurse);
    void Collapse(bool Recurse);
    bool Focused() const;
    void SetFocused(bool v);
    void MakeVisible();
    int ImageIndex = -1;
    // What the node stands for (a data-set row for the DB tree).
    Variant Data;

private:
    friend class TcxTreeList;
    friend class TcxDBTreeList;
    TcxTreeList *FTree;
    TcxTreeListNode *FParent;
    std::vector<std::unique_ptr<TcxTreeListNode>> FChildren;
    QStringList FTexts;
    QString FKey; // a DB tree's node: its row's key, which outlives the row's place
    bool FHasChildren = false;
    bool FExpanded = false;
};

class TcxTreeListColumn : public TComponent {
    VEL_CLASS(TcxTreeListColumn, TComponent)
public:
    explicit TcxTreeListColumn(TComponent *AOwner);
    ~TcxTreeListColumn() override;
    TcxTreeList *TreeList() const { return FTree; }
    void SetTreeList(TcxTreeList *Value);
    int ItemIndex() const;
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    qint32 Width() const { return FWidth; }
    void SetWidth(qint32 v);
    TcxDataSortOrder SortOrder() const { return FSortOrder; }
    void SetSortOrder(TcxDataSortOrder v);
    // The field a DB tree shows in this column.
    TcxGridItemDataBinding *DataBinding() const { return FDataBinding; }
    void SetDataBinding(TcxGridItemDataBinding *v) { FDataBinding->Assign(v); }

    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *Value) override;

private:
    friend class TcxTreeList;
    void Changed();
    QPointer<TcxTreeList> FTree;
    QString FCaption;
    bool FVisible = true;
    qint32 FWidth = 100;
    TcxDataSortOrder FSortOrder = soNone;
    TcxGridItemDataBinding *FDataBinding;
};

class TcxTreeListOptions : public TPersistent {
    VEL_CLASS(TcxTreeListOptions, TPersistent)
public:
    bool Editing = true;     // in-place rename of a node's text
    bool Headers = true;     // column headers
    bool IncSearch = false;
    bool MultiSelect = false;
    bool ImmediatePost = false; // DB tree: an edited text posts when the editor closes
    void Assign(TPersistent *Source) override;
};

// Orders two nodes for the sorted column: Compare < 0 puts Node1 first.
VEL_EVENT(TcxTreeListCompareEvent,
          void(TObject *Sender, TcxTreeListNode *Node1, TcxTreeListNode *Node2, int &Compare))

class TcxTreeList : public TWinControl {
    VEL_CLASS(TcxTreeList, TWinControl)
public:
    explicit TcxTreeList(TComponent *AOwner);
    ~TcxTreeList() override;

    // ---- columns ----
    int ColumnCount() const { return int(FColumns.size()); }
    TcxTreeListColumn *Columns(int Index) const { return FColumns.value(Index); }
    TcxTreeListColumn *CreateColumn();
    // Columns made up to Count (owned by the tree's owner); the ones beyond go.
    void SetColumnCount(int Count);
    void SetColumnVisible(int Column, bool Visible);

    // ---- nodes ----
    TcxTreeListNode *Root() { return &FRoot; }
    int TopCount() const { return FRoot.Count(); }
    TcxTreeListNode *TopNodes(int Index) const { return FRoot.Items(Index); }
    TcxTreeListNode *AddNode(TcxTreeListNode *Parent = nullptr);
    // Every node, parents before children, in tree order.
    std::vector<TcxTreeListNode *> AllNodes() const;
    void Clear();
    TcxTreeListNode *FocusedNode() const { return FFocusedNode; }
    void SetFocusedNode(TcxTreeListNode *Node);
    int SelectionCount() const { return int(FSelection.size()); }
    TcxTreeListNode *Selections(int Index) const { return FSelection.value(Index); }
    // Sorts the children of every node by the sorted column (nodes that compare equal keep
    // their order); OnCompare, when assigned, decides the order instead of the column's texts.
    void Sort();
    void BeginUpdate() { ++FLockUpdate; }
    void EndUpdate();
    void FullExpand();
    // Opens the in-place editor on the focused node's first column (on a desktop).
    void ShowEditor();
    // Renames a node as the in-place editor does (the DB tree writes the data set).
    virtual void SetNodeText(TcxTreeListNode *Node, int Column, const QString &Text);

    // ---- flat rows: the top-level nodes as a list ----
    int Count() const { return TopCount(); }
    int AddRow(const QStringList &Texts);
    void SetRow(int Row, const QStringList &Texts);
    void DeleteRow(int Row);
    QString Text(int Row, int Column) const;
    int FocusedRow() const { return FFocusedNode && FFocusedNode->Parent() == &FRoot ? FFocusedNode->Index() : -1; }
    void SetFocusedRow(int Row);
    // The application list shows its first column bold and the third as a navy preview line.
    bool ListLook = false;

    TcxTreeListOptions *Options() const { return FOptions; }
    void SetOptions(TcxTreeListOptions *v) { FOptions->Assign(v); }
    TMethod OnFocusedNodeChanged, OnExpanding, OnCompare;

    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;

protected:
    friend class TcxTreeListNode;
    friend class TcxTreeListColumn;
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;
    void Changed();
    virtual void FocusedNodeChanged();
    // Before a node opens (Allow false keeps it closed): fires OnExpanding.
    virtual void NodeExpanding(TcxTreeListNode *Node, bool &Allow);
    void NodeRemoved(TcxTreeListNode *Node);
    void CheckRow(int Row) const;

    QList<QPointer<TcxTreeListColumn>> FColumns;
    TcxTreeListNode FRoot{this, nullptr};
    TcxTreeListNode *FFocusedNode = nullptr;
    QList<TcxTreeListNode *> FSelection;
    TcxTreeListOptions *FOptions;
    int FLockUpdate = 0;
};

// The DB tree's link to its data: key and parent fields, and the parent value of the roots.
class TcxDBTreeList;
class TcxDBTreeListDataController : public TPersistent, private TDataLink {
    VEL_CLASS(TcxDBTreeListDataController, TPersistent)
public:
    explicit TcxDBTreeListDataController(TcxDBTreeList *Tree) : FTree(Tree) {}
    ~TcxDBTreeListDataController() override;
    TDataSource *DataSource() const { return TDataLink::DataSource(); }
    void SetDataSource(TDataSource *Value);
    TDataSet *DataSet() const { return TDataLink::DataSet(); }
    QString KeyField() const { return FKeyField; }
    void SetKeyField(const QString &v);
    QString ParentField() const { return FParentField; }
    void SetParentField(const QString &v);
    QString ImageIndexField() const { return FImageIndexField; }
    void SetImageIndexField(const QString &v) { FImageIndexField = v; }
    void Assign(TPersistent *Source) override;
    TPersistent *GetOwner() const override;

private:
    friend class TcxDBTreeList;
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled() override;
    void RecordChanged(TField *Field) override;
    TcxDBTreeList *FTree;
    QString FKeyField, FParentField, FImageIndexField;
};

class TcxDBTreeList : public TcxTreeList {
    VEL_CLASS(TcxDBTreeList, TcxTreeList)
public:
    explicit TcxDBTreeList(TComponent *AOwner);
    ~TcxDBTreeList() override;
    TcxDBTreeListDataController *DataController() const { return FDataController; }
    void SetDataController(TcxDBTreeListDataController *v) { FDataController->Assign(v); }
    // The parent value of the top-level rows (a row whose parent is not among the keys is one too).
    qint32 RootValue() const { return FRootValue; }
    void SetRootValue(qint32 v);
    // Reads the nodes again from the data set.
    void RefreshNodes();
    // The node of the data set's current row.
    TcxTreeListNode *NodeOfCurrentRow() const;
    void SetNodeText(TcxTreeListNode *Node, int Column, const QString &Text) override;
    void Loaded() override;

protected:
    friend class TcxDBTreeListDataController;
    void FocusedNodeChanged() override;
    void FollowCursor();
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    // The node data of the row being inserted (the other nodes hold their row's index).
    static constexpr int InsertedRow = -1;
    TcxDBTreeListDataController *FDataController;
    qint32 FRootValue = -1;
    int FSyncing = 0;
};

class TdxTreeList : public TcxTreeList {
    VEL_CLASS(TdxTreeList, TcxTreeList)
public:
    explicit TdxTreeList(TComponent *AOwner) : TcxTreeList(AOwner) {}
};

class TdxDBTreeList : public TcxDBTreeList {
    VEL_CLASS(TdxDBTreeList, TcxDBTreeList)
public:
    explicit TdxDBTreeList(TComponent *AOwner) : TcxDBTreeList(AOwner) {}
};

// Fills a tree list with the folder tree under Folder: files whose names match "*." + Ext,
// folders always (read at once, children marked). Each column index may be -1 to leave that
// value out: the name, "Folder" or "File", the size as "###,###,##0" + "KB", the full path.
void cxFillTreeViewByFiles(TcxTreeList *TreeList, const QString &Folder, const QString &Ext, int NameCol,
                           int TypeCol, int SizeCol, int PathCol);
void dxFillTreeViewByFiles(TdxTreeList *TreeList, const QString &Folder, const QString &Ext, int NameCol,
                           int TypeCol, int SizeCol, int PathCol);

void RegisterCxTreeListClasses();

} // namespace vel
