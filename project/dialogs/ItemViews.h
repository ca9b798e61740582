#pragma once
// The two views of project items the dialogs show: a tree of nodes (folder trees, the folder
// box) and a list of rows with detail columns. The model is the node and row data, which
// the browser utilities fill and sort; a Qt tree widget shows it on a desktop.
#include "platform/forms/Controls.h"
#include "project/model/ProjectBrowser.h"
#include <QIcon>
#include <functional>
#include <memory>
#include <vector>

namespace vel {

// A node's text as the browser trees show it: the caption of a renamable item, else its
// class's caption.
QString ItemNodeText(const TProjectItem *Item);

class TItemTree : public TWinControl {
    VEL_CLASS(TItemTree, TWinControl)

public:
    class TNode : public TBrowserNode {
    public:
        TNode(TItemTree *Tree, TNode *Parent, const QString &Text, TProjectItem *Data)
            : FTree(Tree), FParent(Parent), FText(Text), FData(Data) {}
        TBrowserNode *AddChild(const QString &Text, TProjectItem *Data) override;
        int ChildCount() const override { return int(FChildren.size()); }
        TBrowserNode *Child(int Index) const override { return FChildren.at(size_t(Index)).get(); }
        TNode *ChildNode(int Index) const { return FChildren.at(size_t(Index)).get(); }
        QString Text() const override { return FText; }
        TProjectItem *Data() const override { return FData; }
        int ImageIndex() const override { return FImage; }
        int SelectedIndex() const { return FSelectedImage; }
        void SetImages(int ImageIndex, int SelectedIndex, int StateIndex) override;
        void BeginUpdate() override { FTree->BeginUpdate(); }
        void EndUpdate() override { FTree->EndUpdate(); }
        TNode *Parent() const { return FParent; }
        bool Expanded() const { return FExpanded; }
        void SetExpanded(bool Value);
        // Sorts the children and their subtrees with the tree sort order.
        void SortChildren();

    private:
        friend class TItemTree;
        TItemTree *FTree;
        TNode *FParent;
        QString FText;
        TProjectItem *FData;
        int FImage = -1, FSelectedImage = -1;
        bool FExpanded = false;
        std::vector<std::unique_ptr<TNode>> FChildren;
    };

    explicit TItemTree(TComponent *AOwner);
    ~TItemTree() override;

    // The holder of the top nodes (never shown itself).
    TNode *Items() { return &FItems; }
    TNode *TopNode() const { return FItems.FChildren.empty() ? nullptr : FItems.ChildNode(0); }
    void Clear();
    TNode *Selected() const { return FSelected; }
    void SetSelected(TNode *Node);
    TNode *FindItem(TProjectItem *Item);
    void FullCollapse();
    bool ShowRoot() const { return FShowRoot; }
    void SetShowRoot(bool Value);
    void SetImages(const QList<QIcon> &Images);
    const QList<QIcon> &Images() const { return FImages; }

    void BeginUpdate() { ++FUpdating; }
    void EndUpdate();

    // Selection changed; Enter or a double click on a node; a click on a node.
    std::function<void()> OnChange;
    std::function<void()> OnActivate;
    std::function<void()> OnClickNode;
    // The mouse moved onto a node, and was released (the drop-down tree follows it).
    std::function<void(TNode *)> OnHover;
    std::function<void()> OnRelease;
    std::function<void()> OnExit;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;

private:
    void Changed();
    TNode FItems{this, nullptr, QString(), nullptr};
    TNode *FSelected = nullptr;
    bool FShowRoot = true;
    int FUpdating = 0;
    QList<QIcon> FImages;
};

VEL_ENUM(TViewStyle, vsIcon, vsSmallIcon, vsList, vsReport)

// The list view: rows of captioned icons. vsIcon shows them as a grid of large icons that a
// Qt list in icon mode arranges to its width; the other styles as a list, vsReport with its
// columns.
class TItemList : public TWinControl {
    VEL_CLASS(TItemList, TWinControl)

public:
    class TRow : public TBrowserListItem {
    public:
        TRow(const QString &Caption, TProjectItem *Data, int Image) : FCaption(Caption), FData(Data), FImage(Image) {}
        QString Caption() const override { return FCaption; }
        TProjectItem *Data() const override { return FData; }
        int ImageIndex() const override { return FImage; }
        void SetSubItems(const QStringList &Columns) override { FSubItems = Columns; }
        const QStringList &SubItems() const { return FSubItems; }

    private:
        QString FCaption;
        TProjectItem *FData;
        int FImage;
        QStringList FSubItems;
    };
    struct TColumn {
        QString Caption;
        int Width;
        bool RightAligned;
    };

    explicit TItemList(TComponent *AOwner);
    ~TItemList() override;

    void SetColumns(const QList<TColumn> &Columns);
    const QList<TColumn> &Columns() const { return FColumns; }
    int Count() const { return int(FRows.size()); }
    TRow *Row(int Index) const { return FRows.at(size_t(Index)).get(); }
    TRow *AddRow(const QString &Caption, TProjectItem *Data, int Image);
    void Clear();
    // Sorts the rows with the list sort order of SortType.
    void Sort(TItemSortType SortType);
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Index);
    TRow *Selected() const { return FItemIndex >= 0 ? Row(FItemIndex) : nullptr; }
    int IndexOf(TProjectItem *Item) const;
    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle Value);
    void SetImages(const QList<QIcon> &Images);

    std::function<void()> OnChange;
    std::function<void()> OnActivate;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;

private:
    void Changed();
    QWidget *CreateIconGrid(QWidget *ParentWidget);
    void UpdateIconGrid();
    QList<TColumn> FColumns;
    std::vector<std::unique_ptr<TRow>> FRows;
    int FItemIndex = -1;
    TViewStyle FViewStyle = vsList;
    QList<QIcon> FImages;
};

} // namespace vel
