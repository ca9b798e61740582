// TProjectDialogForm ("Обзор"): the folder box with its tree, the folder's items filtered by
// class, and the chosen or new name.
#include "project/dialogs/ProjectDlg.h"
#include "project/dialogs/ProjectImages.h"
#include "project/app/KRConsts.h"
#include "project/model/ItemFactory.h"
#include "project/model/ProjectItem.h"

namespace vel {

TProjectDialogForm *ProjectDialogForm = nullptr;

// Registers the form class with an empty published list, so it names no members there.
VEL_PUBLISHED(TProjectDialogForm) {}

namespace {

// Space around the list: 8 pixels on each side make 16 across, and its top at 38 plus 8 below make
// 46 down. With a 480 by 320 client area and the 74-pixel panel, Resize gives 464 by 200, the size
// set in the constructor.
constexpr int ListWidthMargin = 16;
constexpr int ListHeightMargin = 46;

// Enter and Escape in the name edit and the folder box.
TMethod KeyHandler(TProjectDialogForm *Form)
{
    // Key is a reference and is zeroed before the action runs, so the caller gets back 0 and does
    // not handle the same Enter or Escape again.
    return TKeyEvent::FromFunction([Form](TObject *, Word &Key, TShiftState) {
        if (Key == 13) {
            Key = 0;
            Form->ChooseEntry();
        } else if (Key == 27) {
            Key = 0;
            Form->CancelKey();
        }
    });
}

} // namespace

TProjectDialogForm::TProjectDialogForm(TComponent *AOwner) : TForm(AOwner)
{
    SetName(QStringLiteral("ProjectDialogForm"));
    SetCaption(QStringLiteral("Обзор"));
    SetPosition(poScreenCenter);
    SetClientWidth(480);
    SetClientHeight(320);

    SelView = new TItemTree(this);
    SelView->SetName(QStringLiteral("SelView"));
    SelView->SetParent(this);
    SelView->SetBounds(8, 8, 250, 22);
    SelView->SetShowRoot(false);
    SelView->OnActivate = [this] { ChooseEntry(); };
    SelView->OnClickNode = [this] { DropDown(); };
    SelView->OnKeyDown = KeyHandler(this);
    DropButton = AddButton(this, QStringLiteral("DropButton"), QStringLiteral("▼"), 258, 8);
    // The drop button sits flush against the folder box, whose right edge is at 8 + 250 = 258.
    DropButton->SetBounds(258, 8, 20, 22);
    DropButton->OnClick = TNotifyEvent::FromFunction([this](TObject *) { DropDown(); });

    // One row per button of the top line. Button says which field receives the new control, and a
    // null Click marks a button that gets its handler after the loop or has none.
    struct TSpeed {
        TButton *TProjectDialogForm::*Button;
        const char *Name;
        const char16_t *Caption;
        void (TProjectDialogForm::*Click)();
    };
    const TSpeed speeds[] = {
        {&TProjectDialogForm::UpperButton, "UpperButton", u"Верхний уровень", &TProjectDialogForm::UpperClick},
        {&TProjectDialogForm::RootButton, "RootButton", u"Проект", &TProjectDialogForm::RootClick},
        {&TProjectDialogForm::NewFolderButton, "NewFolderButton", u"Создать папку", nullptr},
        {&TProjectDialogForm::ListButton, "ListButton", u"Список", nullptr},
        {&TProjectDialogForm::TableButton, "TableButton", u"Таблица", nullptr},
    };
    int left = 286;
    for (const TSpeed &s : speeds) {
        TButton *button = AddButton(this, QString::fromLatin1(s.Name), QString::fromUtf16(s.Caption), left, 8);
        // The width follows the caption, so each button's place depends on those before it; the
        // row starts at 286, which is 8 past the drop button.
        button->SetBounds(left, 8, TextButtonWidth(button), 22);
        button->SetHint(QString::fromUtf16(s.Caption));
        button->SetShowHint(true);
        if (s.Click)
            button->OnClick = TNotifyEvent::FromFunction([this, click = s.Click](TObject *) { (this->*click)(); });
        this->*s.Button = button;
        left += button->Width() + 2;
    }
    // The window is as wide as its row of buttons.
    SetClientWidth(std::max(ClientWidth(), left + 6));
    NewFolderButton->SetEnabled(false);
    ListButton->OnClick = TNotifyEvent::FromFunction([this](TObject *) { SetReportView(false); });
    TableButton->OnClick = TNotifyEvent::FromFunction([this](TObject *) { SetReportView(true); });

    List = new TItemList(this);
    List->SetName(QStringLiteral("List"));
    List->SetParent(this);
    List->SetBounds(8, 38, 464, 200);
    List->SetColumns({{QStringLiteral("Элемент"), 160, false},
                      {QStringLiteral("Имя"), 90, false},
                      {QStringLiteral("Размер"), 60, true},
                      {QStringLiteral("Изменён"), 80, false}});
    List->OnChange = [this] { ListSelect(List->ItemIndex()); };
    List->OnActivate = [this] { ChooseEntry(); };
    List->OnKeyDown = KeyHandler(this);

    DropDownTree = new TItemTree(this);
    DropDownTree->SetName(QStringLiteral("DropDownTree"));
    DropDownTree->SetParent(this);
    DropDownTree->SetBounds(8, 30, 270, 200);
    DropDownTree->SetVisible(false);
    // The drop-down tree works in two steps: a release marks the node and hides the tree, and the
    // exit moves to the marked folder. Activation runs both in that order, because DropTreeExit
    // changes the folder only when DropTreeRelease has set FMarked.
    DropDownTree->OnHover = [this](TItemTree::TNode *node) { DropTreeHover(node); };
    DropDownTree->OnRelease = [this] { DropTreeRelease(); };
    DropDownTree->OnActivate = [this] {
        DropTreeRelease();
        DropTreeExit();
    };
    DropDownTree->OnExit = [this] { DropTreeExit(); };

    BottomPanel = new TPanel(this);
    BottomPanel->SetName(QStringLiteral("BottomPanel"));
    BottomPanel->SetParent(this);
    BottomPanel->SetAlign(alBottom);
    BottomPanel->SetHeight(74);
    BottomPanel->SetCaption(QString());
    BottomPanel->SetBevelOuter(bvNone);
    // The controls come before their labels: a label shows its mnemonic through a control already there.
    NameEdit = AddEdit(BottomPanel, QStringLiteral("NameEdit"), 72, 8, 300);
    NameEdit->OnKeyDown = KeyHandler(this);
    TypeCombo = new TComboBox(this);
    TypeCombo->SetName(QStringLiteral("TypeCombo"));
    TypeCombo->SetParent(BottomPanel);
    TypeCombo->SetBounds(72, 38, 300, 21);
    TypeCombo->SetStyle(csDropDownList);
    TypeCombo->OnChange = TNotifyEvent::FromFunction([this](TObject *) { TypeChange(TypeCombo->ItemIndex()); });
    AddLabel(BottomPanel, QStringLiteral("&Элемент:"), 8, 12)->SetFocusControl(NameEdit);
    AddLabel(BottomPanel, QStringLiteral("&Тип:"), 8, 42)->SetFocusControl(TypeCombo);
    OpenButton = AddButton(BottomPanel, QStringLiteral("OpenButton"), QStringLiteral("&OK"), 392, 6);
    OpenButton->SetDefault(true);
    OpenButton->OnClick = TNotifyEvent::FromFunction([this](TObject *) { ChooseEntry(); });
    CancelBtn = AddButton(BottomPanel, QStringLiteral("CancelBtn"), QStringLiteral("Отмена"), 392, 38, mrCancel);
    CancelBtn->SetCancel(true);
    SetImages(ProjectImages().SmallImages());
    // Lays out the list again, since the row of buttons may have widened the window after the base
    // size was set.
    Resize();
}

void TProjectDialogForm::Resize()
{
    TForm::Resize();
    // The minimum size of the window.
    if (Width() < 450 || Height() < 280) {
        SetBounds(Left(), Top(), std::max(450, Width()), std::max(280, Height()));
        return;
    }
    // Both are still null if a resize arrives before the constructor has made them.
    if (List && BottomPanel)
        List->SetBounds(List->Left(), List->Top(), ClientWidth() - ListWidthMargin,
                        ClientHeight() - ListHeightMargin - BottomPanel->Height());
}

void TProjectDialogForm::SetImages(const QList<QIcon> &Images)
{
    SelView->SetImages(Images);
    DropDownTree->SetImages(Images);
    List->SetImages(Images);
}

void TProjectDialogForm::FillTypeCombo()
{
    // FTypeClasses and the combo box are filled side by side: combo entry 0 is "all", and entry i
    // + 1 belongs to FTypeClasses[i]. Root classes and classes that cannot be opened are left out
    // of both. The factories stay owned by the manager.
    FTypeClasses.clear();
    TypeCombo->Items()->Clear();
    TypeCombo->Items()->Add(KRConsts::SAll);
    for (int i = 0; i < ProjectItemManager->GetFactoryCount(); ++i) {
        TItemFactory *factory = ProjectItemManager->GetFactory(i);
        if (factory->Options.Contains(ioCanOpen) && !factory->GetIsRoot()) {
            FTypeClasses << factory;
            TypeCombo->Items()->Add(factory->PluralCaption);
        }
    }
}

int TProjectDialogForm::BrowseProject(TProjectItem *Item)
{
    // Cleared first, because SetSelectedItem below may fill it again. Item must not be null.
    NameEdit->SetText(QString());
    FillTypeCombo();
    // A FilterIndex of -1 shows entry 0 and 2 shows entry 3. An index beyond the list shows entry
    // 0, which agrees with FillList, where such an index filters nothing.
    TypeCombo->SetItemIndex(FilterIndex + 1 < TypeCombo->Items()->Count() ? FilterIndex + 1 : 0);
    FRoot = Item->GetRoot();
    DropDownTree->Clear();
    // Each node carries its item as data; DropDown finds the current folder by it and DropTreeExit
    // reads the chosen one from it.
    auto *top = DropDownTree->Items()->AddChild(ItemNodeText(FRoot), FRoot);
    top->SetImages(FRoot->ImageIndex(), FRoot->ImageIndex(), -1);
    FillNode(FRoot, top, IncludeOptions, ExcludeOptions);
    DropDownTree->Items()->SortChildren();
    static_cast<TItemTree::TNode *>(top)->SetExpanded(true);
    // An ordinary item opens its parent folder with the item selected. An item without a parent
    // becomes the folder itself. The folder must be set first, because SetSelectedItem looks the
    // item up among the rows that FillList has just made.
    if (Item->Parent()) {
        SetSelectedFolder(Item->Parent());
        SetSelectedItem(Item);
    } else {
        SetSelectedFolder(Item);
    }
    return ExecuteDialog(this);
}

void TProjectDialogForm::SetFilterForItemClass(TProjectItem *Item)
{
    // The type list is rebuilt first so that the index found refers to the current classes. A
    // class not in that list, such as a root class, leaves -1 and so no filter. The rows change
    // only with the next FillList, which BrowseProject brings about.
    FillTypeCombo();
    FilterIndex = -1;
    for (int i = 0; i < FTypeClasses.size(); ++i)
        if (FTypeClasses.at(i)->ClassID == Item->ClassID()) {
            FilterIndex = i;
            break;
        }
}

TProjectItem *TProjectDialogForm::GetSelectedItem() const
{
    const TItemList::TRow *row = List->Selected();
    return row ? row->Data() : nullptr;
}

void TProjectDialogForm::SetSelectedFolder(TProjectItem *Item)
{
    // FFolder has to be set before FillList reads it. The folder box is a tree holding just this
    // one node; a null Item empties both the box and the list.
    FFolder = Item;
    SelView->Clear();
    if (Item) {
        auto *node = SelView->Items()->AddChild(ItemNodeText(Item), Item);
        node->SetImages(Item->ImageIndex(), Item->ImageIndex(), -1);
        SelView->SetSelected(static_cast<TItemTree::TNode *>(node));
    }
    FillList();
}

void TProjectDialogForm::SetSelectedItem(TProjectItem *Item)
{
    NameEdit->SetText(Item->Caption());
    List->SetItemIndex(List->IndexOf(Item));
    // BrowseProject calls this before the dialog is shown, when the list cannot take the focus
    // yet.
    if (Visible())
        List->SetFocus();
}

void TProjectDialogForm::FillList()
{
    List->Clear();
    if (!FFolder)
        return;
    // An index outside the type list, -1 included, means no filter. With three classes, 0 to 2
    // pick one and 3 shows every child.
    const TItemFactory *only = FilterIndex >= 0 && FilterIndex < FTypeClasses.size() ? FTypeClasses.at(FilterIndex)
                                                                                      : nullptr;
    for (TProjectItem *child : FFolder->Children()) {
        if (only && child->ClassID() != only->ClassID)
            continue;
        TItemList::TRow *row = List->AddRow(child->Caption(), child, child->ImageIndex());
        FillSubItems(row, child);
    }
    List->Sort(psType);
}

void TProjectDialogForm::TypeChange(int Index)
{
    // Entry 0 gives -1, no filter, and entry 3 gives class 2. No selection (-1) gives -2, which
    // FillList also treats as no filter.
    FilterIndex = Index - 1;
    FillList();
}

void TProjectDialogForm::ListSelect(int Index)
{
    // When the selection goes away the index is out of range, and the name edit keeps its text.
    if (Index >= 0 && Index < List->Count())
        NameEdit->SetText(List->Row(Index)->Caption());
}

void TProjectDialogForm::ChooseEntry()
{
    // The selected row decides, not the text in the name edit; without a selection nothing
    // happens.
    TProjectItem *item = GetSelectedItem();
    if (!item)
        return;
    // Being openable is tested first, so an item that is both openable and a container closes the
    // dialog with OK. A plain container becomes the current folder and the dialog stays open.
    // Other items are ignored.
    if (item->Options().Contains(ioCanOpen))
        SetModalResult(mrOk);
    else if (item->Options().Contains(ioContainer))
        SetSelectedFolder(item);
}

void TProjectDialogForm::CancelKey()
{
    SetModalResult(mrCancel);
}

void TProjectDialogForm::DropDown()
{
    if (DropDownTree->Visible())
        return;
    // Collapsing first leaves just the path to the current folder open. FindItem may find nothing,
    // for instance when the options kept the folder out of the tree; then the tree opens without a
    // new selection.
    DropDownTree->FullCollapse();
    if (TItemTree::TNode *node = DropDownTree->FindItem(FFolder)) {
        DropDownTree->SetSelected(node);
        node->SetExpanded(true);
    }
    DropDownTree->SetVisible(true);
    DropDownTree->BringToFront();
    if (Visible())
        DropDownTree->SetFocus();
}

void TProjectDialogForm::DropTreeHover(TItemTree::TNode *Node)
{
    // A null Node, with the pointer over no entry, keeps the last selection.
    if (Node)
        DropDownTree->SetSelected(Node);
}

void TProjectDialogForm::DropTreeRelease()
{
    // The node is only remembered here; DropTreeExit changes the folder.
    FMarked = DropDownTree->Selected();
    DropDownTree->SetVisible(false);
}

void TProjectDialogForm::DropTreeExit()
{
    // Without a mark the tree was left without a choice, and the folder stays. The mark is cleared
    // before the folder changes, so a second exit does not apply it again.
    if (FMarked) {
        TProjectItem *item = FMarked->Data();
        FMarked = nullptr;
        SetSelectedFolder(item);
    }
    DropDownTree->SetVisible(false);
    if (Visible())
        SelView->SetFocus();
}

void TProjectDialogForm::UpperClick()
{
    DropDownTree->SetVisible(false);
    // The root has no parent, so at the top the folder stays as it is.
    if (FFolder && FFolder->Parent())
        SetSelectedFolder(FFolder->Parent());
}

void TProjectDialogForm::RootClick()
{
    DropDownTree->SetVisible(false);
    if (FRoot)
        SetSelectedFolder(FRoot);
}

void TProjectDialogForm::SetReportView(bool Report)
{
    List->SetViewStyle(Report ? vsReport : vsList);
}

} // namespace vel
