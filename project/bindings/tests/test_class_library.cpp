// The class library as scripts of a project see it: a form script fills a list box
// from an embedded Firebird data set; string lists, collections, routines and
// dialogs answer from DelphiScript; every unit leaves the registry as it found it.
#include "engine/pascal/DelphiRunner.h"
#include "engine/scripter/DCScripter.h"
#include "platform/db/FIBDataSet.h"
#include "platform/db/testing/TestDatabase.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "project/bindings/ClassLibraryImp.h"
#include "project/bindings/tests/ScriptBodyFixture.h"
#include "project/model/FormItems.h"
#include "project/model/tests/ProjectFixture.h"
#include "project/forms/MainFrm.h"
#include "project/run/VelStdInit.h"
#include <QCoreApplication>
#include <QKeyEvent>

using namespace vel;
using namespace vel::test;

namespace {

// Runs scripts against the bound class library and checks what they did to real components. Tests
// on this fixture build a project, store it, load it again and let its script work on a form, a
// Firebird database or window messages. Tests on ScriptBodyFixture need no project: they run a
// function body and compare the text it returns. Message boxes go to a dialog service shared by
// the whole process, so the fixture clears its answers and records before each test.
class ClassLibrary : public ProjectFixture {
protected:
    static void SetUpTestSuite() { InitVelStd(); }
    void SetUp() override
    {
        // The base fixture is set up first; the dialog service is then cleared, since a box
        // recorded by an earlier test would upset the checks on Asked().
        ProjectFixture::SetUp();
        TDialogService::Instance().ClearAnswers();
        TDialogService::Instance().ClearAsked();
    }
};

// The names Database1, Transaction1, Goods, ListBox1 and Label1 must match those the test gives
// its components. The script counts the rows in N itself and asks the list box for its own count,
// so the label and the message check two separate paths.
const char *const GoodsScript = "var N;\r\n"
                                "begin\r\n"
                                "  Database1.Open;\r\n"
                                "  Transaction1.StartTransaction;\r\n"
                                "  Goods.Open;\r\n"
                                "  N := 0;\r\n"
                                "  while not Goods.Eof do\r\n"
                                "  begin\r\n"
                                "    ListBox1.Items.Add(Goods.FieldByName('NAME').AsString + ' ' +\r\n"
                                "      FormatFloat('0.00', Goods.FieldByName('PRICE').AsFloat));\r\n"
                                "    N := N + 1;\r\n"
                                "    Goods.Next;\r\n"
                                "  end;\r\n"
                                "  Label1.Caption := IntToStr(N);\r\n"
                                "  ShowMessage('Товаров: ' + IntToStr(ListBox1.Items.Count));\r\n"
                                "  Goods.Close;\r\n"
                                "  Transaction1.Commit;\r\n"
                                "end.";

TEST_F(ClassLibrary, AFormScriptFillsAListBoxFromAFirebirdDataSet)
{
    dbtest::TTestDatabase db;
    // The prices have one, no and two decimals, so the pattern 0.00 has to pad the first two: 32.5
    // becomes 32.50 and 79 becomes 79.00.
    db.Execute({"CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), PRICE NUMERIC(10,2))",
                "INSERT INTO GOODS VALUES (1, 'Хлеб', 32.5)", "INSERT INTO GOODS VALUES (2, 'Молоко', 79)",
                "INSERT INTO GOODS VALUES (3, 'Sugar', 101.25)"});
    // Declared outside the block because it is all that is carried on from it; the design-time
    // pointers inside go out of scope there.
    TFormItem *shown = nullptr;
    {
        TRootItem *root = NewProject();
        auto *item = NewItem(root, ITEMID_FORM, "Товары", "GoodsForm");
        // The item is loaded before its VCLObject is taken as the form that will own the
        // components.
        ASSERT_EQ(item->Load(), S_OK);
        auto *form = static_cast<TCustomForm *>(item->VCLObject());
        auto *list = new TListBox(form);
        list->SetName("ListBox1");
        list->SetParent(form);
        auto *label = new TLabel(form);
        label->SetName("Label1");
        label->SetParent(form);
        auto *database = new TpFIBDatabase(form);
        database->SetName("Database1");
        database->SetDBName(db.Name());
        // Sets the connection's character set to Cyrillic, which the names in the table need.
        database->DBParams()->SetText("lc_ctype=WIN1251");
        auto *transaction = new TpFIBTransaction(form);
        transaction->SetName("Transaction1");
        // The data components are linked by pointer here, and the script relies on these links
        // being there again after storing and loading.
        transaction->SetDefaultDatabase(database);
        auto *goods = new TpFIBDataSet(form);
        goods->SetName("Goods");
        goods->SetDatabase(database);
        goods->SetTransaction(transaction);
        // ORDER BY fixes the row order, which the list comparison below depends on.
        goods->SelectSQL()->SetText("SELECT NAME, PRICE FROM GOODS ORDER BY ID");
        // As the loader opens it: the form and its data components come back from the stream.
        shown = StoreAndShow(item, GoodsScript);
    }
    ASSERT_NE(shown, nullptr);
    auto *form = static_cast<TCustomForm *>(shown->VCLObject());
    ASSERT_NE(form, nullptr);
    // Components are looked up by name in the shown form, as the ones created above belong to the
    // design-time form.
    auto *list = static_cast<TListBox *>(form->FindComponent("ListBox1"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Items()->ToStringList(), QStringList({"Хлеб 32.50", "Молоко 79.00", "Sugar 101.25"}));
    // The label holds N after three passes of the loop.
    EXPECT_EQ(static_cast<TLabel *>(form->FindComponent("Label1"))->Caption(), "3");
    // Exactly one box may have been asked; an additional one, whatever its text, fails the test.
    ASSERT_EQ(TDialogService::Instance().Asked().size(), 1);
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Text, "Товаров: 3");
}

} // namespace

namespace {

using ClassLibraryScript = ScriptBodyFixture;

// A string list written to a stream and read back from where the stream stands: the text is
// the 8-bit text the scripts' other streams hold (Cyrillic one byte a letter), and a text that
// page cannot hold comes back whole too.
TEST_F(ClassLibraryScript, AStringListGoesThroughAStream)
{
    // The size 15 is 4 bytes for 'head', 4 for 'один', 2 for the line break, 3 for 'two' and 2 for
    // the closing line break. Setting Position to 4 skips the head, so reading gives the 2 lines.
    // The two final ones are comparisons turned into numbers: first the string stream's text, then
    // the text with characters outside the Cyrillic page.
    EXPECT_EQ(RunBody("L, M, T, R", "  L := TStringList.Create;\r\n"
                                    "  L.Text := 'один' + #13#10 + 'two';\r\n"
                                    "  M := TMemoryStream.Create;\r\n"
                                    "  M.Write('head', 4);\r\n"
                                    "  L.SaveToStream(M);\r\n"
                                    "  R := IntToStr(M.Size);\r\n"
                                    "  M.Position := 4;\r\n"
                                    "  T := TStringList.Create;\r\n"
                                    "  T.LoadFromStream(M);\r\n"
                                    "  R := R + ' ' + IntToStr(T.Count) + ' ' + T[0] + ' ' + T[1];\r\n"
                                    "  T.Clear;\r\n"
                                    "  M.Free;\r\n"
                                    "  M := TStringStream.Create('');\r\n"
                                    "  L.SaveToStream(M);\r\n"
                                    "  R := R + ' ' + IntToStr(Ord(M.DataString = L.Text));\r\n"
                                    "  M.Free;\r\n"
                                    "  L.Text := 'ünï ' + Chr(8364) + ' ' + Chr(20013);\r\n"
                                    "  M := TMemoryStream.Create;\r\n"
                                    "  L.SaveToStream(M);\r\n"
                                    "  M.Position := 0;\r\n"
                                    "  T.LoadFromStream(M);\r\n"
                                    "  R := R + ' ' + IntToStr(Ord(T.Text = L.Text));\r\n"
                                    "  M.Free; T.Free; L.Free;\r\n"
                                    "  Result := R;"),
              "15 2 один two 1 1");
}

// The names of the values of enumerations that bound properties and events take are known to
// scripts, with the class library's ordinals.
TEST_F(ClassLibraryScript, EnumerationsOfBoundPropertiesAndEventsAreConstants)
{
    // Each string lists one enumeration, and a name's place in it is the ordinal expected of it,
    // so order matters when editing.
    const struct {
        const char *Names; // in declaration order, from 0
    } types[] = {
        {"caNone caHide caFree caMinimize"},                                        // TCloseEvent's Action
        {"alNone alTop alBottom alLeft alRight alClient alCustom"},                 // Align
        {"taLeftJustify taRightJustify taCenter"},                                  // Alignment
        {"bsNone bsSingle bsSizeable bsDialog bsToolWindow bsSizeToolWin"},         // BorderStyle
        {"wsNormal wsMinimized wsMaximized"},                                       // WindowState
        {"poDesigned poDefault poDefaultPosOnly poDefaultSizeOnly poScreenCenter"}, // Position
        {"ssShift ssAlt ssCtrl ssLeft ssRight ssMiddle ssDouble"},                  // a mouse event's Shift
    };
    // One script per enumeration joins the value of every name, and the expected text is built
    // alongside: the four close actions must give "0 1 2 3 " with the trailing space.
    for (const auto &t : types) {
        const QStringList names = QString(t.Names).split(' ');
        QString body = "  R := '';\r\n";
        QString expected;
        for (int i = 0; i < names.size(); ++i) {
            body += "  R := R + IntToStr(" + names[i] + ") + ' ';\r\n";
            expected += QString::number(i) + ' ';
        }
        QString result;
        // The fixture makes script errors raise. Caught here, an unknown name becomes the compared
        // text, so the failure shows the message and the remaining enumerations are still checked.
        try {
            result = RunBody("R", body + "  Result := R;");
        } catch (const Exception &e) {
            result = e.Message();
        }
        EXPECT_EQ(result.toStdString(), expected.toStdString()) << t.Names;
    }
}

// A script reaches its form's window, the main window and its edit controls by their handles.
TEST_F(ClassLibrary, ScriptsSendMessagesToTheirWindowsByHandle)
{
    TRootItem *root = CreateNewProject(ITEMID_MAINFORM, Path("win.vapp"), "DelphiScript", "MainForm", "Окна");
    auto *main = static_cast<TMainForm *>(root->VCLObject());
    auto *edit = static_cast<TEdit *>(TEdit::StaticClass()->CreateComponent(main));
    edit->SetName("Edit1");
    edit->SetParent(main);
    auto *memo = static_cast<TMemo *>(TMemo::StaticClass()->CreateComponent(main));
    memo->SetName("Memo1");
    memo->SetParent(main);
    memo->SetTop(40);
    memo->SetText("ab\r\ncde");
    auto *label = static_cast<TLabel *>(TLabel::StaticClass()->CreateComponent(main));
    label->SetName("Label1");
    label->SetParent(main);
    // The event is bound by name only; the script text set below must define a procedure of
    // exactly this name.
    main->OnRefreshData = NamedMethod("MainFormRefresh", main);
    root->Designer()->SetScriptText(
        "procedure MainFormRefresh(Sender);\r\nbegin\r\n  Label1.Caption := 'refreshed';\r\nend;\r\n\r\n"
        "begin\r\nend.");
    root->SetModified(true);
    ASSERT_EQ(root->Save(), S_OK);
    // Closing and loading again means the script works on components read back from the file. The
    // pointers taken before this belong to the closed project, so root, main and edit are all
    // fetched anew.
    CloseProjects();
    root = LoadProject(Path("win.vapp"));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->Run(), 0);
    main = static_cast<TMainForm *>(root->VCLObject());
    // A box shown during the run fails the test and its text is printed.
    EXPECT_TRUE(TDialogService::Instance().Asked().isEmpty())
        << TDialogService::Instance().LastAsked().Request.Text.toStdString();
    edit = static_cast<TEdit *>(main->FindComponent("Edit1"));
    // The key events below are sent to this widget, so the test cannot go on without it.
    ASSERT_NE(edit->Peer(), nullptr);
    // typed, as a keyboard sends it
    for (const char *c : {"x", "y"}) {
        // The key code is counted from Key_X, so "y" gives Key_X + 1, which is Key_Y. Typing
        // through events instead of SetText gives the edit control something to undo later.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X + (c[0] - 'x'), Qt::NoModifier, QString::fromLatin1(c));
        QCoreApplication::sendEvent(edit->Peer(), &press);
    }
    ASSERT_EQ(edit->Text(), "xy");

    const int handle = int(main->Handle());
    EXPECT_NE(handle, 0);
    // The bare name, Self and the form's name must all lead to the same window.
    EXPECT_EQ(root->EvaluateScript("Handle"), handle);
    EXPECT_EQ(root->EvaluateScript("Self.Handle"), handle);
    EXPECT_EQ(root->EvaluateScript("MainForm.Handle"), handle);
    // The message has to reach the OnRefreshData handler, whose script sets the caption checked
    // next.
    root->EvaluateScript("SendMessage(Handle, 1125, 0, 0)");
    EXPECT_EQ(static_cast<TLabel *>(main->FindComponent("Label1"))->Caption(), "refreshed")
        << "the private refresh message";
    EXPECT_NE(root->EvaluateScript("LOCKWINDOWUPDATE(Handle)"), 0);
    // Handle 0 releases the lock taken by the call before, so the order of the two matters.
    EXPECT_NE(root->EvaluateScript("LOCKWINDOWUPDATE(0)"), 0);

    // Asked before the undo, while the typed text can still be taken back.
    EXPECT_EQ(root->EvaluateScript("SendMessage(Edit1.Handle, EM_CANUNDO, 0, 0)"), 1);
    // A single undo must remove both typed characters, not just the last.
    root->EvaluateScript("SendMessage(Edit1.Handle, EM_UNDO, 0, 0)");
    EXPECT_EQ(edit->Text(), "") << "what was typed is undone";
    // "ab", a line break, "cde": the second line starts at 4, character 5 is on it.
    EXPECT_EQ(root->EvaluateScript("SendMessage(Memo1.Handle, EM_LINEINDEX, 1, 0)"), 4);
    EXPECT_EQ(root->EvaluateScript("SendMessage(Memo1.Handle, EM_LINEINDEX, 2, 0)"), -1);
    EXPECT_EQ(root->EvaluateScript("SendMessage(Memo1.Handle, EM_EXLINEFROMCHAR, 0, 5)"), 1);
    EXPECT_EQ(root->EvaluateScript("SendMessage(Memo1.Handle, EM_EXLINEFROMCHAR, 0, 1)"), 0);
    CloseProjects();
}

} // namespace
