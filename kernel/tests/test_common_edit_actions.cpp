// The common edit actions on a running form, the screen manager and tool windows.
#include "kernel/CommonEditActions.h"
#include "platform/forms/Application.h"
#include "platform/forms/Screen.h"
#include "platform/forms/StdCtrls.h"
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTimer>
#include <QPlainTextEdit>
#include "platform/rtl/StringList.h"
#include <gtest/gtest.h>

namespace vel {
namespace {

// A control with its own edit interface, recording what it was asked to do.
class TClipControl : public TWinControl, public IClipboard {
    VEL_CLASS(TClipControl, TWinControl)

public:
    explicit TClipControl(TComponent *owner) : TWinControl(owner) {}
    // Answers for two interfaces with the same pointer. The cast is needed because the class has
    // two bases: the IClipboard part lies at another address than the control, and a void pointer
    // can't be adjusted later. For any other id the result is null and E_NOINTERFACE.
    HRESULT QueryInterface(const TGUID &iid, void **obj) override
    {
        *obj = iid == IID_IClipboard || iid == IID_IUnknown ? static_cast<IClipboard *>(this) : nullptr;
        return *obj ? S_OK : E_NOINTERFACE;
    }
    // Nothing is counted, so releasing the interface can't delete the control. Its lifetime is up
    // to its owner or, for the designer in a later test, to the stack.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // One switch, Can, answers this and the five questions after it. Cut has no question of its
    // own in this interface.
    bool CanRedo() override { return Can; }
    bool CanUndo() override { return Can; }
    bool CanCopy() override { return Can; }
    bool CanPaste() override { return Can; }
    bool CanClear() override { return Can; }
    bool CanSelectAll() override { return Can; }
    // Each command adds its word and a space to Done, so a test can compare both which commands
    // came and in what order.
    void Copy() override { Done += "copy "; }
    void Cut() override { Done += "cut "; }
    void Paste() override { Done += "paste "; }
    void Clear() override { Done += "clear "; }
    void Undo() override { Done += "undo "; }
    void Redo() override { Done += "redo "; }
    void SelectAll() override { Done += "selectall "; }
    bool Can = false;
    std::string Done;
};

}  // namespace
VEL_PUBLISHED(TClipControl) {}
namespace {

// Builds one visible form with a focused edit for each test. The actions are members without an
// owner, so they are destroyed after TearDown has freed the form and its controls.
struct RunningForm : ::testing::Test {
    void SetUp() override
    {
        ASSERT_NE(ScreenManager(), nullptr);  // made when the kernel starts, before any form
        Form = new TForm(nullptr);
        Form->SetName(QStringLiteral("Invoice"));
        // Owned by the form, so freeing the form in TearDown takes the edit along.
        Edit = new TEdit(Form);
        Edit->SetParent(Form);
        Edit->SetText(QStringLiteral("hello world"));
        Form->Show();
        Form->SetActiveControl(Edit);
        // Makes the form active by a direct call, so the actions find their target without waiting
        // for the window system to give it the focus.
        Screen->SetActiveForm(Form);
        ASSERT_NE(Line(), nullptr);
    }
    void TearDown() override { Form->Free(); }
    // Null when the edit has no peer yet or the peer is not a QLineEdit; SetUp checks this once
    // for the tests.
    QLineEdit *Line() const { return qobject_cast<QLineEdit *>(Edit->Peer()); }
    // Updates the action and answers whether it is enabled.
    bool On(TCommonEditAction &a)
    {
        // Enabled holds the answer of the last Update, so asking without it would give the state
        // from before the latest change of selection or clipboard.
        a.Update();
        return a.Enabled();
    }

    TForm *Form = nullptr;
    TEdit *Edit = nullptr;
    TCommonEditCopy Copy{nullptr};
    TCommonEditCut Cut{nullptr};
    TCommonEditPaste Paste{nullptr};
    TCommonEditSelectAll SelectAll{nullptr};
    TCommonEditDelete Delete{nullptr};
    TCommonEditUndo Undo{nullptr};
    TCommonEditRedo Redo{nullptr};
};

TEST_F(RunningForm, NothingSelectedDisablesCopyCutAndDeleteButNotSelectAll)
{
    // Whatever the focus may have selected is dropped first, so the test starts from a known
    // state.
    Line()->deselect();
    EXPECT_FALSE(On(Copy));
    EXPECT_FALSE(On(Cut));
    EXPECT_FALSE(On(Delete));
    EXPECT_TRUE(On(SelectAll));
    // The same answer when asked again about the same control.
    EXPECT_FALSE(On(Copy));
    EXPECT_TRUE(On(SelectAll));
    // Update also leaves behind the control it found and the kind of target it is.
    EXPECT_EQ(Copy.Control(), Edit);
    EXPECT_EQ(Copy.Kind(), ekEdit);
    // Select All depends on there being text, not on a selection, so it goes off only when the
    // edit is empty.
    Edit->SetText(QString());
    EXPECT_FALSE(On(SelectAll));
}

TEST_F(RunningForm, TheSevenActionsWorkOnTheFocusedEdit)
{
    // The clipboard is shared beyond this test, so it is emptied before Paste is expected to be
    // off.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(On(Paste));

    Line()->setSelection(0, 5);  // "hello"
    EXPECT_TRUE(Copy.Execute());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
    EXPECT_TRUE(On(Paste));

    EXPECT_TRUE(Cut.Execute());
    EXPECT_EQ(Edit->Text(), QStringLiteral(" world"));

    // Position 6 is the end of \" world\", so the pasted \"hello\" is added there.
    Line()->setCursorPosition(6);
    EXPECT_TRUE(Paste.Execute());
    EXPECT_EQ(Edit->Text(), QStringLiteral(" worldhello"));

    EXPECT_TRUE(SelectAll.Execute());
    EXPECT_EQ(Line()->selectedText(), QStringLiteral(" worldhello"));
    // The first six characters of \" worldhello\" are \" world\"; deleting them leaves \"hello\".
    // That deletion is the step that Undo takes back and Redo repeats below.
    Line()->setSelection(0, 6);
    EXPECT_TRUE(Delete.Execute());
    EXPECT_EQ(Edit->Text(), QStringLiteral("hello"));

    EXPECT_TRUE(On(Undo));
    EXPECT_TRUE(Undo.Execute());
    EXPECT_EQ(Edit->Text(), QStringLiteral(" worldhello"));
    EXPECT_TRUE(On(Redo));
    EXPECT_TRUE(Redo.Execute());
    EXPECT_EQ(Edit->Text(), QStringLiteral("hello"));
}

TEST_F(RunningForm, AMemoIsAnEditToo)
{
    auto *memo = new TMemo(Form);
    memo->SetParent(Form);
    memo->SetText(QStringLiteral("first line\nsecond"));
    Form->SetActiveControl(memo);
    auto *box = qobject_cast<QPlainTextEdit *>(memo->Peer());
    ASSERT_NE(box, nullptr);
    // textCursor returns a copy: the selection made on it has no effect on the memo until
    // setTextCursor puts it back.
    QTextCursor c = box->textCursor();
    c.setPosition(0);
    // The first setPosition puts the anchor at 0, and KeepAnchor leaves it there while the cursor
    // moves to 6, which selects the characters between.
    c.setPosition(6, QTextCursor::KeepAnchor);  // "first "
    box->setTextCursor(c);
    EXPECT_TRUE(Cut.Execute());
    EXPECT_EQ(memo->Lines()->Strings(0), QStringLiteral("line"));
    EXPECT_TRUE(Undo.Execute());
    EXPECT_EQ(memo->Lines()->Strings(0), QStringLiteral("first line"));
    EXPECT_TRUE(Redo.Execute());
    EXPECT_EQ(memo->Lines()->Strings(0), QStringLiteral("line"));
    EXPECT_TRUE(SelectAll.Execute());
    EXPECT_TRUE(Delete.Execute());
    // A memo without text counts as having no lines, not one empty line.
    EXPECT_EQ(memo->Lines()->Count(), 0);
}

TEST_F(RunningForm, AContextActionTakesTheRememberedFormsControl)
{
    TCustomContextAction context(nullptr);
    // Called by hand to make the manager take note of the active form, which the context action
    // then looks to for its control.
    ScreenManager()->ActiveFormChange(nullptr);
    EXPECT_TRUE(context.HandlesTarget(nullptr));
    EXPECT_EQ(context.Control(), Edit);
    Edit->Free();
    // The pointer is cleared because the edit is gone; TearDown frees only the form and doesn't
    // touch it. The action must answer null and not keep the old address.
    Edit = nullptr;
    EXPECT_EQ(context.Control(), nullptr);
}

TEST_F(RunningForm, AControlWithTheEditInterfaceIsAskedAndDriven)
{
    auto *clip = new TClipControl(Form);
    clip->SetParent(Form);
    Form->SetActiveControl(clip);
    // The action is off because the control says no, yet Kind already tells that the answer came
    // through the interface.
    EXPECT_FALSE(On(Copy));
    EXPECT_EQ(Copy.Kind(), ekInterface);
    clip->Can = true;
    // The order of this list is the order expected in Done. Delete reaches the control as Clear,
    // which is why the fourth word is \"clear\".
    for (TCommonEditAction *a : std::initializer_list<TCommonEditAction *>{&Copy, &Cut, &Paste, &Delete, &SelectAll, &Undo, &Redo})
        EXPECT_TRUE(a->Execute());
    EXPECT_EQ(clip->Done, "copy cut paste clear selectall undo redo ");
    // Done is compared before this line, as the record goes away with the control.
    clip->Free();
    EXPECT_EQ(Copy.Control(), nullptr) << "the freed control is forgotten";
}

TEST_F(RunningForm, AFormDesignerWithTheInterfaceIsTheTargetOfItsForm)
{
    TClipControl designer(nullptr);
    designer.Can = true;
    // The function captures the local designer by reference, so it has to be removed again before
    // the test ends, as the last line does. It answers for this one form and gives null for
    // others.
    SetFormDesignerClipboard([&](TCustomForm *f) -> IClipboard * { return f == Form ? &designer : nullptr; });
    auto *button = new TButton(Form);
    button->SetParent(Form);
    Form->SetActiveControl(button);  // a button has no edit: the form's designer takes the command
    EXPECT_TRUE(Paste.Execute());
    EXPECT_EQ(Paste.Kind(), ekDesigner);
    EXPECT_EQ(designer.Done, "paste ");
    SetFormDesignerClipboard(nullptr);
}

TEST_F(RunningForm, AToolWindowLeavesTheRememberedFormAlone)
{
    TScreenManager *mgr = ScreenManager();
    ASSERT_NE(mgr, nullptr);
    // Has the form remembered before the tool window takes over; the rest of the test depends on
    // it.
    mgr->ActiveFormChange(nullptr);
    EXPECT_EQ(mgr->GetActiveForm(), Form);

    auto *tool = new TToolForm(nullptr);
    tool->Show();
    // The tool window is now the screen's active form, yet the manager still names Form and its
    // edit, so Copy works on text in a window without the focus.
    Screen->SetActiveForm(tool);  // the tool window has the focus now
    EXPECT_EQ(mgr->RememberedForm(), Form);
    EXPECT_EQ(mgr->GetActiveControl(), Edit);
    Line()->setSelection(0, 5);
    EXPECT_TRUE(Copy.Execute()) << "the command still reaches the application form's edit";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
    tool->Free();

    Form->Hide();
    // A hidden form is no longer given as the active one; the application's main form is the
    // answer instead.
    EXPECT_EQ(mgr->GetActiveForm(), Application->MainForm());
}

TEST(ToolForm, ShowModalMarksTheModalLoop)
{
    TToolForm tool(nullptr);
    bool modalInside = false;
    // The timer is set before ShowModal, which doesn't return until the form is closed. It fires
    // inside the modal loop, reads the flag there, and sets the result that ends the loop.
    QTimer::singleShot(0, [&] {
        modalInside = tool.InModal();
        tool.SetModalResult(mrOk);
    });
    EXPECT_EQ(tool.ShowModal(), mrOk);
    EXPECT_TRUE(modalInside);
    EXPECT_FALSE(tool.InModal());
}

TEST(ToolForm, AdjustPositionKeepsTheFormOnTheDesktop)
{
    TToolForm tool(nullptr);
    tool.SetBounds(0, 0, 200, 100);
    const int w = Screen->Width(), h = Screen->Height();
    // The form is 200 wide, and the cases at the right edge need a screen wider than that.
    ASSERT_GT(w, 200);
    // Each case gives the position asked for and the one expected. On a screen 1920 wide, asking
    // for w - 150 = 1770 would put the right edge at 1970, so the form is moved back to 1720.
    // Negative positions become 0, and a position that fits is kept.
    const struct {
        int X, Y, Left, Top;
    } cases[] = {{10, 20, 10, 20}, {-50, -5, 0, 0}, {w, h, w - 200, h - 100}, {w - 150, 3, w - 200, 3}};
    for (const auto &c : cases) {
        tool.AdjustPosition(c.X, c.Y);
        EXPECT_EQ(tool.Left(), c.Left) << c.X;
        EXPECT_EQ(tool.Top(), c.Top) << c.Y;
    }
}

} // namespace
} // namespace vel
