// The item tree: path rules, positions, names for scripts and the browser helpers.
#include "project/model/ProjectBrowser.h"
#include "project/model/tests/ProjectFixture.h"

using namespace vel;
using namespace vel::test;

namespace {

// A tree in memory only: root R with A (holding X and Y), B, and a child captioned "ROOT".
class ItemTree : public ::testing::Test {
public:
    // Parents are made before their children because Make attaches at once. The caption X is used
    // twice, under A and under B, so a lookup that ignores the path and takes the first X is
    // caught.
    void SetUp() override
    {
        Root = Make(nullptr, ITEMID_MAINUNIT, "R", "Lib");
        A = Make(Root, ITEMID_FOLDER, "A", "FolderA");
        B = Make(Root, ITEMID_FOLDER, "B", "FolderB");
        X = Make(A, ITEMID_UNIT, "X", "UnitX");
        Y = Make(A, ITEMID_UNIT, "Y", "UnitY");
        BX = Make(B, ITEMID_UNIT, "X", "UnitBX");
    }
    // Only the root is deleted; items attached below it, including those a test adds, are left to
    // it.
    void TearDown() override { delete Root; }
    // A null Parent makes the root. Caption and Name are kept different on purpose: paths are
    // matched against captions, while GetItems and scripts look for names.
    TProjectItem *Make(TProjectItem *Parent, const TGUID &ID, const QString &Caption, const QString &Name)
    {
        TProjectItem *item = ProjectItemManager->GetItemFactory(ID)->CreateItem();
        item->SetParent(Parent);
        item->SetCaption(Caption);
        item->SetName(Name);
        return item;
    }

    TProjectItem *Root, *A, *B, *X, *Y, *BX;
};

// From X, "..\\..\\B" climbs to A, then to the root, and goes down to B. A bare ".." or "ROOT"
// gives no item; these heads count only with something after them, whereas "A\\" still finds A.
// Captions match without regard to case.
TEST_F(ItemTree, PathResolution)
{
    const struct {
        TProjectItem *ItemTree::*From;
        const char *Path;
        TProjectItem *ItemTree::*Expected;  // nullptr member: no item
    } cases[] = {
        {&ItemTree::A, "X", &ItemTree::X},
        {&ItemTree::A, "x", &ItemTree::X},
        {&ItemTree::X, "..\\Y", &ItemTree::Y},
        {&ItemTree::X, "PARENT\\Y", &ItemTree::Y},
        {&ItemTree::X, "parent\\Y", &ItemTree::Y},
        {&ItemTree::X, "ROOT\\B\\X", &ItemTree::BX},
        {&ItemTree::Root, "A\\X", &ItemTree::X},
        {&ItemTree::Root, "A\\", &ItemTree::A},
        {&ItemTree::X, "..", nullptr},
        {&ItemTree::X, "ROOT", nullptr},
        {&ItemTree::A, "Z", nullptr},
        {&ItemTree::Root, "A\\Z", nullptr},
        {&ItemTree::X, "..\\..\\B", &ItemTree::B},
    };
    for (const auto &c : cases) {
        TProjectItem *found = (this->*c.From)->GetItem(c.Path, false);
        EXPECT_EQ(found, c.Expected ? this->*c.Expected : nullptr) << c.Path;
    }
    // A child captioned ROOT wins over the root for the head ROOT.
    TProjectItem *rootChild = Make(A, ITEMID_FOLDER, "ROOT", "Decoy");
    TProjectItem *inDecoy = Make(rootChild, ITEMID_UNIT, "B", "InDecoy");
    // A has a child captioned ROOT, so the path goes into it; X has none, so the same text starts
    // at the top and reaches the folder B.
    EXPECT_EQ(A->GetItem("ROOT\\B", false), inDecoy);
    EXPECT_EQ(X->GetItem("ROOT\\B", false), B);
}

TEST_F(ItemTree, PathsPositionsAndNames)
{
    EXPECT_EQ(A->GetPath(), "A");
    EXPECT_EQ(X->GetPath(), "A\\X");
    EXPECT_EQ(Root->GetPath(), "R");
    EXPECT_EQ(X->GetRoot(), Root);
    EXPECT_EQ(Root->GetRoot(), Root);
    TProjectItem *Z = Make(A, ITEMID_UNIT, "Z", "UnitZ");
    // Positions are clamped to the list: 99 moves Y to the end, giving X, Z, Y, and -4 brings it
    // to the front, giving Y, X, Z. The lookups by number below depend on this last order.
    Y->SetIndex(99);
    EXPECT_EQ(A->Children(), (QList<TProjectItem *>{X, Z, Y}));
    EXPECT_EQ(Y->Index(), 2);
    Y->SetIndex(-4);
    EXPECT_EQ(Y->GetIndex(), 0);
    // The root has no siblings, so setting a position has no effect and its index stays -1.
    Root->SetIndex(3);
    EXPECT_EQ(Root->GetIndex(), -1);
    EXPECT_EQ(A->GetItems(Variant::FromSmallint(1)), X);
    EXPECT_EQ(A->GetItems(Variant::FromShortInt(2)), Z);
    // An empty Variant picks position 0, which is Y by now; a number past the end, such as 7,
    // gives null.
    EXPECT_EQ(A->GetItems(Variant()), Y);
    EXPECT_EQ(A->GetItems(Variant("UnitZ")), Z);
    EXPECT_EQ(A->GetItems(Variant("unitz")), nullptr) << "names are exact";
    EXPECT_EQ(A->GetItems(Variant(7)), nullptr);
    EXPECT_EQ(A->GetItemCount(), 3);
    EXPECT_EQ(A->ItemByNameDisp("UnitX"), X->Dispatch());

    QStringList renamed;
    // The handler reads the name from the item, so the expected "Calc" also shows that the event
    // comes after the change.
    X->Events.OnItemRenamed = [&](TProjectItem *i) { renamed << i->Name(); };
    X->SetName("Calc");
    EXPECT_EQ(renamed, QStringList{"Calc"});
    X->DebugLock();
    X->DebugUnlock();
    // One unlock more than there were locks: the count has to stop at 0 and not go negative.
    X->DebugUnlock();
    EXPECT_EQ(X->DebugLockCount(), 0);
}

TEST_F(ItemTree, ScriptNamesReachMembersAndChildrenOfTheirOwnSource)
{
    // The raw pointer outlives the temporary holder because an item is not freed when its
    // reference count is zero; X below is alive with a count of 0.
    IDispatch *a = A->Dispatch().Get();
    const auto id = [&](const QString &name) {
        DISPID d = DISPID_UNKNOWN;
        const HRESULT hr = a->GetIDsOfNames(GUID_NULL, &name, 1, 0, &d);
        return std::pair{hr, d};
    };
    const auto [hrChild, child] = id("UnitY");
    ASSERT_EQ(hrChild, S_OK);
    Variant result;
    DISPPARAMS none;
    ASSERT_EQ(a->Invoke(child, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.AsDispatch(), Y->Dispatch());
    EXPECT_EQ(id("UnitY").second, child) << "an id is handed out once";
    EXPECT_EQ(id("Nobody").first, DISP_E_UNKNOWNNAME);
    // The child id is the position; it carries its source, so no other source answers it.
    EXPECT_NE(child, 1);
    EXPECT_NE(a->Invoke(1, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
    // Starts at 9 so that the 0 proves the call writes the count even though it returns E_NOTIMPL.
    uint32_t count = 9;
    EXPECT_EQ(a->GetTypeInfoCount(&count), E_NOTIMPL);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(X->RefCount(), 0u);
    ComPtr<IDispatch> held = X->Dispatch();
    EXPECT_EQ(X->RefCount(), 1u);
}

// A tree node and list row as a browser would give them.
struct Node : TBrowserNode {
    QString text;
    TProjectItem *data = nullptr;
    int image = -1, selected = -1, state = 0;
    // Held by pointer so that the address AddChild returns stays valid when the vector grows and
    // moves its elements.
    std::vector<std::unique_ptr<Node>> children;
    // Goes up in BeginUpdate and down in EndUpdate, so 0 after a fill means the calls were paired.
    int updates = 0;
    TBrowserNode *AddChild(const QString &Text, TProjectItem *Data) override
    {
        auto n = std::make_unique<Node>();
        n->text = Text;
        n->data = Data;
        children.push_back(std::move(n));
        return children.back().get();
    }
    int ChildCount() const override { return int(children.size()); }
    TBrowserNode *Child(int i) const override { return children[i].get(); }
    QString Text() const override { return text; }
    TProjectItem *Data() const override { return data; }
    int ImageIndex() const override { return image; }
    void SetImages(int i, int s, int State) override { image = i, selected = s, state = State; }
    void BeginUpdate() override { ++updates; }
    void EndUpdate() override { --updates; }
    // Leaves out the node's own text and lists what is below it: children A with X and Y, and B
    // with X, give "A(X,Y),B(X)". A leaf gets no brackets.
    QString Dump() const
    {
        QStringList parts;
        for (const auto &c : children)
            parts << c->text + (c->children.empty() ? QString() : "(" + c->Dump() + ")");
        return parts.join(',');
    }
};

TEST_F(ItemTree, FillNodeFiltersByOptionsAndFindNodeSearchesDepthFirst)
{
    // An item that fails the filter takes its whole branch with it. Asking for ioCanOpen gives
    // nothing, since the folders are refused before their units are reached; excluding ioContainer
    // ends the same way. Excluding ioCanOpen drops the units and keeps the bare folders.
    const struct {
        TItemOptions Include, Exclude;
        const char *Tree;
    } cases[] = {
        {{}, {}, "A(X,Y),B(X)"},
        {{ioCanOpen}, {}, ""},
        {{ioContainer}, {}, "A,B"},
        {{}, {ioContainer}, ""},
        {{}, {ioCanOpen}, "A,B"},
    };
    for (const auto &c : cases) {
        Node top;
        FillNode(Root, &top, c.Include, c.Exclude);
        EXPECT_EQ(top.Dump(), c.Tree);
        EXPECT_EQ(top.updates, 0);
    }
    Node top;
    FillNode(Root, &top, {}, {});
    EXPECT_EQ(FindNode(&top, Y)->Text(), "Y");
    // FillNode adds the children of the root and not the root itself, so there is no node to find
    // for it.
    EXPECT_EQ(FindNode(&top, Root), nullptr);
    EXPECT_EQ(static_cast<Node *>(FindNode(&top, X))->selected, X->ImageIndex());
    Node ex;
    FillNodeEx(Root, &ex, ITEMID_FORM);
    EXPECT_EQ(ex.Dump(), "A(X,Y),B(X)");
}

// Trailing digits are dropped before a free number is sought: "Form1" becomes "Form", which is
// taken, as is "form1" in another case, so "Form2" results. "Unit7" turns into "Unit1" although it
// was free. Copies get a prefix first and a number only when the prefixed caption is taken too.
TEST_F(ItemTree, UniqueCaptionsNamesAndCopies)
{
    TProjectItem *parent = Make(Root, ITEMID_FOLDER, "P", "P");
    Make(parent, ITEMID_FORM, "Form", "Form");
    Make(parent, ITEMID_FORM, "form1", "Unit");
    Make(parent, ITEMID_FORM, "Копия Unit", "Other");
    EXPECT_EQ(GetItemCaption(parent, "Form1"), "Form2");
    EXPECT_EQ(GetItemCaption(parent, "Folder"), "Folder");
    EXPECT_EQ(GetItemName(parent, "Unit7"), "Unit1");
    EXPECT_EQ(GetCopyCaption(parent, "Новое"), "Новое");
    EXPECT_EQ(GetCopyCaption(parent, "Form"), "Копия Form");
    Make(parent, ITEMID_FORM, "Unit", "U");
    EXPECT_EQ(GetCopyCaption(parent, "Unit"), "Копия Unit (2)");
}

TEST(ProjectBrowser, SizesAndSorting)
{
    // Below 1024 the size stays in bytes, 1536 is one and a half K and shows as 2 K, and M is the
    // largest unit, so 3 * 1024 M is not shortened further.
    const struct {
        qint64 Size;
        const char *Text;
    } sizes[] = {{0, "0 B"}, {1023, "1023 B"}, {1024, "1 K"}, {1536, "2 K"}, {5 * 1024 * 1024, "5 M"},
                 {3LL * 1024 * 1024 * 1024, "3072 M"}};
    for (const auto &s : sizes)
        EXPECT_EQ(SizeToStr(s.Size), s.Text);

    Node zero, two, twoB, twoLower;
    zero.image = 0, zero.text = "Z";
    two.image = 2, two.text = "A";
    twoB.image = 2, twoB.text = "b";
    twoLower.image = 2, twoLower.text = "a";
    // Not a possible result, so a comparison that fails to set it is noticed. The first pair shows
    // that the image index decides before the text: "Z" with image 0 precedes "A" with image 2.
    int compare = 9;
    SortNodes(&zero, &two, 0, compare);
    EXPECT_EQ(compare, -1);
    SortNodes(&two, &zero, 0, compare);
    EXPECT_EQ(compare, 1);
    SortNodes(&two, &twoB, 0, compare);
    EXPECT_EQ(compare, -1);
    SortNodes(&two, &two, 0, compare);
    EXPECT_EQ(compare, 0);
    SortNodes(&two, &twoLower, 0, compare);
    EXPECT_NE(compare, 0) << "only exactly equal texts tie";
}

TEST_F(ItemTree, SortItemsPutsFoldersFirstAndTiesGiveZero)
{
    struct Row : TBrowserListItem {
        QString caption;
        TProjectItem *data;
        int image;
        Row(QString c, TProjectItem *d, int i) : caption(std::move(c)), data(d), image(i) {}
        QString Caption() const override { return caption; }
        TProjectItem *Data() const override { return data; }
        int ImageIndex() const override { return image; }
        void SetSubItems(const QStringList &) override {}
    };
    // The folder has the last caption, so only the folder rule can put it first. The row "same"
    // wraps the same item as x, which makes index and name tie and has to give 0.
    Row x("X", X, 5), y("Y", Y, 5), folder("Z", A, 1), same("X", X, 5);
    const struct {
        const Row *A, *B;
        TItemSortType Type;
        int Expected;
    } cases[] = {
        {&x, &y, psIndex, -1}, {&y, &x, psIndex, 1}, {&x, &same, psIndex, 0}, {&x, &y, psName, -1},
        {&x, &same, psName, 0}, {&y, &x, psType, 1}, {&x, &folder, psName, 1}, {&folder, &x, psDate, -1},
    };
    for (const auto &c : cases) {
        int compare = 9;
        SortItems(c.A, c.B, c.Type, compare);
        EXPECT_EQ(compare, c.Expected) << c.A->caption.toStdString() << " " << int(c.Type);
    }
}

} // namespace
