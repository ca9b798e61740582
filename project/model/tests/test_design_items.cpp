// Designing a form item from empty through its designer: the palette places, the designer
// moves, sizes and aligns, the inspector sets properties of every kind, edits a string list
// and a collection and makes, renames and binds handlers in the item's script; clipboard,
// undo and redo; then the item is saved, opened again, compared property by property and
// run with its handlers bound.
#include "engine/pascal/DelphiRunner.h"
#include "engine/registry/NativeThunks.h"
#include "platform/db/DataSource.h"
#include "platform/db/FIBDataSet.h"
#include "platform/designer/ComponentPalette.h"
#include "platform/designer/ObjectInspector.h"
#include "platform/designer/PropertyText.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/Timer.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include "project/storage/Stgutils.h"
#include "project/forms/KRFrm.h"
#include "project/model/ItemDesigner.h"
#include "project/model/Projects.h"
#include "project/model/tests/ProjectFixture.h"
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QDeadlineTimer>
#include <QCoreApplication>

using namespace vel;
using namespace vel::test;

namespace {

// Calls noted by scripts. The native routine is a plain function with no fixture to write to, so
// the list is static and outlives a test; SetUp clears it.
QStringList &Probed()
{
    static QStringList calls;
    return calls;
}

// Reached from scripts by the name DesignProbe; its text tells a test which handler ran and for
// which sender.
void DesignProbe(const QString &What) { Probed() << What; }

// Adds a component palette and a probe callable from scripts to the project fixture. Tests put
// components on a form with Place, as a developer would with the mouse, and read Probed() to see
// which handlers ran.
class DesignItems : public ProjectFixture {
protected:
    // A form Form1 of Root's with the new module's script.
    TProjectItem *NewForm1(TRootItem *Root)
    {
        TProjectItem *item = NewItem(Root, ITEMID_FORM, QStringLiteral("Форма"), QStringLiteral("Form1"));
        // The script starts from the designer's own module template, so the handlers made later
        // are written into a module of the usual shape.
        item->Designer()->SetScriptText(item->Designer()->ModuleTemplate(QStringLiteral("Form1")));
        return item;
    }
    void SetUp() override
    {
        ProjectFixture::SetUp();
        Probed().clear();
        // A static initialiser runs once per process, while SetUp runs for each test. The palette
        // entries below are made anew each time because TearDown removes them.
        static const bool Registered = [] {
            RegisterNativeReservedProc<&DesignProbe>(TDelphiRunner::StaticClass(), "DesignProbe");
            RegisterNativeEvent<TNotifyEvent>();
            RegisterClasses<TDataSource, TTimer, TStatusBar, TPanel, TMemo>();
            return true;
        }();
        (void)Registered;
        // Components registered while this scope lives belong to the named package, and TearDown
        // unregisters them by that same name.
        TDesignPackageScope scope(QStringLiteral("DesignItemsTest"));
        RegisterComponents(QStringLiteral("Standard"),
                           {TPanel::StaticClass(), TButton::StaticClass(), TEdit::StaticClass(), TMemo::StaticClass()});
        RegisterComponents(QStringLiteral("Data Access"), {TDataSource::StaticClass()});
        RegisterComponents(QStringLiteral("System"), {TTimer::StaticClass(), TStatusBar::StaticClass()});
    }
    void TearDown() override
    {
        UnregisterDesignPackage(QStringLiteral("DesignItemsTest"));
        ProjectFixture::TearDown();
    }
    TComponent *Place(TFormDesigner *d, const char *ClassName, QPoint At, QSize Size = {})
    {
        // Selecting the class and placing it are two steps, as in the real palette. With an empty
        // Size, as for the button, the component takes its default size.
        Palette.SelectByName(QString::fromLatin1(ClassName));
        TComponent *c = Palette.PlaceSelected(d, At, Size);
        EXPECT_TRUE(c) << ClassName;
        return c;
    }
    TComponentPalette Palette;
};


// One form goes through its whole life: placed, arranged, given properties and handlers, cut and
// pasted, saved, reopened, compared and run. The steps build on each other, so component names
// such as Button1 and the script text carry over from one block to the next.
TEST_F(DesignItems, AFormDesignedFromEmptyIsSavedReadBackAndRunsWithItsHandlers)
{
    TRootItem *root = NewProject(QStringLiteral("design.vapp"));
    TProjectItem *item = NewForm1(root);
    // Cleared so that the check after placing proves it was the designer that marked the item.
    item->SetModified(false);
    EXPECT_EQ(item->Designer()->FormDesigner(), nullptr);
    item->ShowDesigner();
    TFormDesigner *d = item->Designer()->FormDesigner();
    ASSERT_TRUE(d);
    // The designer works on the item's own component, not on a copy, so its edits are at once
    // those of the item.
    EXPECT_EQ(d->Root(), item->VCLObject());
    EXPECT_TRUE(item->VCLObject()->ComponentState().Contains(csDesigning));
    TObjectInspector inspector(d);

    // Placed from the palette: a panel, a button on it, an edit, a memo, a status bar,
    // a data source and a timer.
    auto *panel = static_cast<TPanel *>(Place(d, "TPanel", QPoint(8, 8), QSize(240, 120)));
    // Points are given on the form. (24, 24) lies inside the panel, which spans 8 to 248 across
    // and 8 to 128 down, so the panel becomes the button's parent. The edit and the memo start at
    // 264, to the right of it.
    auto *button = static_cast<TButton *>(Place(d, "TButton", QPoint(24, 24)));
    auto *edit = static_cast<TEdit *>(Place(d, "TEdit", QPoint(264, 16)));
    auto *memo = static_cast<TMemo *>(Place(d, "TMemo", QPoint(264, 56), QSize(120, 64)));
    Place(d, "TStatusBar", QPoint(8, 200));
    // A component without a window has no place that matters here, so an empty point will do.
    auto *source = static_cast<TDataSource *>(Place(d, "TDataSource", QPoint()));
    auto *timer = static_cast<TTimer *>(Place(d, "TTimer", QPoint()));
    ASSERT_EQ(button->Parent(), panel);
    EXPECT_TRUE(item->Modified()) << "the designer's changes mark the item";

    // Moved, resized, aligned.
    d->Select(button);
    d->DragSelection(16, 8);
    // With Shift the arrow key sizes instead of moving: the left edge stays at 32 and the width
    // grows from the default 75 to 76.
    d->KeyDown(VK_RIGHT, TShiftState{ssShift});
    EXPECT_EQ(button->BoundsRect(), QRect(32, 24, 76, 25));  // (16, 16) on the panel, moved by (16, 8)
    d->SetSelection({edit, memo});
    // Only the shared right edge is checked, not which of the two controls moved.
    ExecuteAlignment(d, QStringLiteral("AlignRights"));
    EXPECT_EQ(memo->Left() + memo->Width(), edit->Left() + edit->Width());

    // Properties of every kind.
    d->Select(button);
    inspector.SetValue(QStringLiteral("Caption"), QStringLiteral("Оплата"));
    // The dotted name goes through the Font object to its Style set, which is given in Pascal set
    // notation.
    inspector.SetValue(QStringLiteral("Font.Style"), QStringLiteral("[fsBold,fsItalic]"));
    inspector.SetValue(QStringLiteral("Cursor"), QStringLiteral("crHandPoint"));
    inspector.SetValue(QStringLiteral("Default"), QStringLiteral("True"));
    d->Select(edit);
    inspector.SetValue(QStringLiteral("Color"), QStringLiteral("clInfoBk"));
    inspector.SetValue(QStringLiteral("PasswordChar"), QStringLiteral("*"));
    inspector.SetValue(QStringLiteral("Anchors"), QStringLiteral("[akLeft,akTop,akRight]"));
    // Pascal's hexadecimal notation is accepted: $10 is 16. Text that is no number raises, as the
    // next check shows.
    inspector.SetValue(QStringLiteral("MaxLength"), QStringLiteral("$10"));
    EXPECT_THROW(inspector.SetValue(QStringLiteral("MaxLength"), QStringLiteral("many")), EPropertyValueError);
    d->Select(timer);
    inspector.SetValue(QStringLiteral("Interval"), QStringLiteral("250"));
    d->Select(source);
    inspector.SetValue(QStringLiteral("AutoEdit"), QStringLiteral("False"));
    d->Select(memo);
    inspector.SetStrings(QStringLiteral("Lines"), {QStringLiteral("первая"), QStringLiteral("second")});
    // An empty text clears a reference to another component.
    inspector.SetValue(QStringLiteral("PopupMenu"), QString());
    d->Select(d->Root()->FindComponent(QStringLiteral("StatusBar1")));
    // Two panels are added before either is set; the indices in the property names count from 0,
    // so Panels[1] is the second.
    inspector.AddCollectionItem(QStringLiteral("Panels"));
    inspector.AddCollectionItem(QStringLiteral("Panels"));
    inspector.SetValue(QStringLiteral("Panels[1].Text"), QStringLiteral("Готово"));
    inspector.SetValue(QStringLiteral("Panels[0].Width"), QStringLiteral("90"));
    d->Select(d->Root());
    inspector.SetValue(QStringLiteral("Hint"), QStringLiteral("Касса"));

    // Handlers: a new one through the code designer, renamed; an existing routine bound.
    d->Select(timer);
    // The new handler's name is the component's name and the event's name without "On": Timer1 and
    // Timer give Timer1Timer.
    EXPECT_EQ(inspector.EventDoubleClick(QStringLiteral("OnTimer")), "Timer1Timer");
    EXPECT_TRUE(item->Designer()->ScriptText().contains("Timer1Timer(Sender: TObject);"))
        << item->Designer()->ScriptText().toStdString();
    // Typing another name renames the routine in the script instead of adding a second one, so the
    // old name must be gone from the text.
    inspector.SetEventValue(QStringLiteral("OnTimer"), QStringLiteral("Tick"));
    EXPECT_TRUE(item->Designer()->ScriptText().contains("Tick(Sender: TObject);"));
    EXPECT_FALSE(item->Designer()->ScriptText().contains("Timer1Timer"));
    d->Select(button);
    EXPECT_EQ(inspector.EventDoubleClick(QStringLiteral("OnClick")), "Button1Click");
    inspector.SetEventValue(QStringLiteral("OnClick"), QStringLiteral("Clicked"));
    // The routine gets a body, as the developer would write it.
    QString code = item->Designer()->ScriptText();
    // The header stands in the text twice, first in the declaration and last in the
    // implementation; the body belongs to the last.
    const int header = int(code.lastIndexOf(QStringLiteral("Clicked(Sender: TObject);")));
    ASSERT_GE(header, 0) << code.toStdString();
    // "begin" has five letters, so the new statement goes in right behind the word. The search
    // starts at the header and so finds this routine's own begin.
    const int body = int(code.indexOf(QStringLiteral("begin"), header)) + 5;
    code.insert(body, QStringLiteral("\r\n  DesignProbe('clicked ' + Sender.Name);"));
    item->Designer()->SetScriptText(code);
    // Another event bound to the existing routine.
    d->Select(edit);
    EXPECT_TRUE(inspector.EventMethods(QStringLiteral("OnClick")).contains("Clicked"));
    // The edit shares the button's handler. The count of 2 is the declaration and the
    // implementation; a third hit would mean that a second routine had been written.
    inspector.SetEventValue(QStringLiteral("OnClick"), QStringLiteral("Clicked"));
    EXPECT_EQ(item->Designer()->ScriptText().count("Clicked(Sender"), 2) << "declared and written once";

    // Cut, paste, undo, redo.
    d->Select(edit);
    // The cut returns the components as text, which is handed straight to Paste. From here on the
    // pointer edit must not be used: the pasted Edit1 is another object and is looked up by name.
    const QString clip = d->CutSelection();
    EXPECT_FALSE(d->Root()->FindComponent(QStringLiteral("Edit1")));
    d->Paste(clip, static_cast<TWinControl *>(d->Root()));
    ASSERT_TRUE(d->Root()->FindComponent(QStringLiteral("Edit1")));
    // Takes back the paste alone, not the cut before it, so Edit1 is missing until Redo brings it
    // back.
    d->Undo();
    EXPECT_FALSE(d->Root()->FindComponent(QStringLiteral("Edit1")));
    d->Redo();
    ASSERT_TRUE(d->Root()->FindComponent(QStringLiteral("Edit1")));
    d->Select(d->Root()->FindComponent(QStringLiteral("Edit1")));
    // The colour set before the cut has come through the clipboard text and the redo.
    EXPECT_EQ(inspector.Value(QStringLiteral("Color")), "clInfoBk");

    // Form and script are kept from before the save, to be compared with what the file holds after
    // reopening.
    const QByteArray designed = item->Designer()->WriteRoot();
    const QString script = item->Designer()->ScriptText();
    ASSERT_EQ(item->Save(), S_OK);
    root->Unlock();
    // Closing the designer leaves the component alive but takes it out of design state.
    item->CloseDesigner();
    EXPECT_EQ(item->Designer()->FormDesigner(), nullptr);
    EXPECT_FALSE(item->VCLObject()->ComponentState().Contains(csDesigning));
    // Only when the variable is set is the form also written to the file it names, outside the
    // temporary folder.
    if (const QByteArray out = qgetenv("VELMORA_DESIGNED_FORM_OUT"); !out.isEmpty()) {
        QFile f(QString::fromLocal8Bit(out));
        if (f.open(QIODevice::WriteOnly))
            f.write(ComponentToBytes(item->VCLObject()));
    }
    // Frees root, item and the whole form; the pointers taken above are dead after this.
    CloseProjects();

    // Opened again: the same form, property by property, and its handlers run.
    TRootItem *again = LoadProject(Path(QStringLiteral("design.vapp")));
    ASSERT_TRUE(again);
    TProjectItem *form = again->ItemByName(QStringLiteral("Form1"));
    ASSERT_TRUE(form);
    ASSERT_EQ(form->Load(), S_OK);
    QByteArray stored;
    // The stream is read directly from the storage, so the comparison is with the bytes in the
    // file and not with a form written out again.
    ASSERT_EQ(form->EnsureStorage(), S_OK);
    {
        // The stream is opened for exclusive use; the block releases it before the project is
        // unlocked.
        ComPtr<IStream> stream;
        ASSERT_TRUE(Succeeded(form->Storage()->OpenStream(QStringLiteral("RCDATA"), STGM_READ | STGM_SHARE_EXCLUSIVE, stream.Put())));
        StgReadAll(stream.Get(), stored);
    }
    form->UnlockProject();
    // Both are compared as text, so a mismatch prints as readable properties instead of bytes.
    EXPECT_EQ(ObjectBinaryToText(stored).toStdString(), ObjectBinaryToText(designed).toStdString());
    // Read back, the live form has what was designed.
    TComponent *live = form->VCLObject();
    struct Expect {
        const char *Component, *Property, *Value;
    } expected[] = {{"Button1", "Font.Style", "[fsBold,fsItalic]"}, {"Button1", "Cursor", "crHandPoint"},
                    {"Edit1", "Color", "clInfoBk"},          {"Edit1", "PasswordChar", "*"},
                    {"Edit1", "Anchors", "[akLeft,akTop,akRight]"}, {"Timer1", "Interval", "250"},
                    {"DataSource1", "AutoEdit", "False"},    {"Button1", "Parent", "Panel1"}};
    for (const Expect &e : expected) {
        TComponent *c = live->FindComponent(QString::fromLatin1(e.Component));
        ASSERT_TRUE(c) << e.Component;
        TPersistent *owner = c;
        QString prop = QString::fromLatin1(e.Property);
        // A dotted name is split at its first dot: for "Font.Style" the owner becomes the button's
        // Font and the property "Style".
        if (prop.contains(QLatin1Char('.'))) {
            owner = SubObjectOf(c, GetPropInfo(c, prop.section(QLatin1Char('.'), 0, 0)));
            prop = prop.section(QLatin1Char('.'), 1);
        }
        // Parent is asked of the control itself, not looked up by property name like the others.
        // Here it shows that the button came back on the panel.
        if (prop == QLatin1String("Parent"))
            EXPECT_EQ(static_cast<TControl *>(c)->Parent()->Name(), QString::fromLatin1(e.Value));
        else
            EXPECT_EQ(GetPropText(owner, GetPropInfo(owner, prop)), QString::fromLatin1(e.Value)) << e.Property;
    }
    EXPECT_EQ(static_cast<TMemo *>(live->FindComponent(QStringLiteral("Memo1")))->Lines()->Count(), 2);
    EXPECT_EQ(static_cast<TStatusBar *>(live->FindComponent(QStringLiteral("StatusBar1")))->Panels()->Count(), 2);
    EXPECT_EQ(form->Designer()->ScriptText(), script);
    ASSERT_EQ(form->RunScript(), 0);
    auto *pay = static_cast<TButton *>(form->VCLObject()->FindComponent(QStringLiteral("Button1")));
    ASSERT_TRUE(pay);
    EXPECT_EQ(form->State(), isRunning);
    // A script that fails may ask through a dialog instead of returning an error, so each dialog
    // asked is reported with its text.
    for (const auto &asked : TDialogService::Instance().Asked())
        ADD_FAILURE() << asked.Request.Text.toStdString();
    pay->Click();
    // One entry with the sender's name proves that the stored event was bound to the renamed
    // routine and ran once.
    EXPECT_EQ(Probed(), QStringList{"clicked Button1"}) << script.toStdString();
}

} // namespace

namespace {

QByteArray DataFile(const QString &Name)
{
    // The data is found through the source folder named in the environment. A file that cannot be
    // opened gives an empty array, which the caller's first checks turn into a failure.
    QFile f(qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/project/model/tests/data/") + Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The stream the test above saves, as Free Pascal's ObjectBinaryToText prints it
// (data/make_golden.sh makes both files): the class library reads what the designer wrote,
// and we read it back to the same bytes.
TEST(DesignedFormStream, FreePascalReadsTheDesignersStream)
{
    const QByteArray stream = DataFile(QStringLiteral("designed_form.bin"));
    QByteArray golden = DataFile(QStringLiteral("designed_form.fpc.txt"));
    ASSERT_FALSE(stream.isEmpty());
    ASSERT_FALSE(golden.isEmpty());
    // The golden file may have either kind of line end; both texts are brought to "\n" before
    // lines are counted and compared.
    golden.replace("\r\n", "\n");
    // Free Pascal closes a list on a line of its own; the class library after the last item.
    golden = QString::fromLatin1(golden).replace(QRegularExpression(QStringLiteral("\n *\\)\n")), QStringLiteral(")\n")).toLatin1();
    QString ours = ObjectBinaryToText(stream);
    ours.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Free Pascal writes the 8-bit strings as they stand; ours shows them as characters.
    EXPECT_EQ(ours.toUtf8().count('\n'), golden.count('\n'));
    const QStringList ourLines = ours.split(QLatin1Char('\n'));
    const QList<QByteArray> fpcLines = golden.split('\n');
    // Free Pascal leaves spaces after some lines.
    const auto trimmed = [](QString line) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        return line.toStdString();
    };
    // The loop stops at the shorter text; a difference in length is caught by the line count
    // above.
    for (int i = 0; i < ourLines.size() && i < fpcLines.size(); ++i) {
        // Lines with "#" in either text hold character codes, which the two sides print
        // differently, so they are left out of the comparison.
        if (!fpcLines.at(i).contains('#') && !ourLines.at(i).contains(QLatin1Char('#'))) {
            EXPECT_EQ(trimmed(ourLines.at(i)), trimmed(QString::fromLatin1(fpcLines.at(i)))) << "line " << i + 1;
        }
    }

    // The reader makes components from the class names in the stream, so the classes must be
    // registered before it is read.
    RegisterFormsClasses();
    RegisterClasses<TDataSource, TTimer, TStatusBar, TPanel, TMemo>();
    TComponent *form = TKRForm::StaticClass()->CreateComponent(nullptr);
    BytesToComponent(stream, form);
    // Reading and writing again must give the same bytes, which covers the lines skipped in the
    // text comparison as well.
    EXPECT_EQ(ComponentToBytes(form), stream);
    form->Free();
}

} // namespace

namespace {

// The form as its file holds it, in text. It reads the stored stream and not the live component,
// so a test can tell what a save really wrote.
QString StoredForm(TProjectItem *Form)
{
    QByteArray stored;
    EXPECT_EQ(Form->EnsureStorage(), S_OK);
    ComPtr<IStream> stream;
    if (Succeeded(Form->Storage()->OpenStream(QStringLiteral("RCDATA"), STGM_READ | STGM_SHARE_EXCLUSIVE, stream.Put())))
        StgReadAll(stream.Get(), stored);
    return ObjectBinaryToText(stored);
}

} // namespace

// A form read back from its file has its events bound for design; the inspector still shows
// the handler the file names, and a save after another edit keeps it.
TEST_F(DesignItems, AHandlerReadBackIsShownAndKeptByTheNextSave)
{
    TRootItem *root = NewProject(QStringLiteral("bound.vapp"));
    TProjectItem *item = NewForm1(root);
    item->ShowDesigner();
    TFormDesigner *d = item->Designer()->FormDesigner();
    ASSERT_TRUE(d);
    {
        // The block ends the inspector's life before the projects are closed and the designer
        // under it is freed.
        TObjectInspector inspector(d);
        auto *button = Place(d, "TButton", QPoint(24, 24));
        d->Select(button);
        ASSERT_EQ(inspector.EventDoubleClick(QStringLiteral("OnClick")), "Button1Click");
        QString code = item->Designer()->ScriptText();
        // The search goes from the first mention of the handler, its declaration, to the next
        // "begin". That is the handler's own, as it is the only routine written so far.
        const int body = int(code.indexOf(QStringLiteral("begin"), code.indexOf(QStringLiteral("Button1Click")))) + 5;
        code.insert(body, QStringLiteral("\r\n  DesignProbe('clicked ' + Sender.Name);"));
        item->Designer()->SetScriptText(code);
    }
    ASSERT_EQ(item->Save(), S_OK);
    root->Unlock();
    CloseProjects();

    // The second round opens what the first one saved. A binding lost by a save after reading
    // would show there even if the first round looked right.
    for (int round = 0; round < 2; ++round) {
        TRootItem *again = LoadProject(Path(QStringLiteral("bound.vapp")));
        ASSERT_TRUE(again);
        TProjectItem *form = again->ItemByName(QStringLiteral("Form1"));
        ASSERT_TRUE(form);
        ASSERT_EQ(form->Load(), S_OK);
        form->ShowDesigner();
        TFormDesigner *surface = form->Designer()->FormDesigner();
        ASSERT_TRUE(surface);
        TObjectInspector inspector(surface);
        TComponent *button = surface->Root()->FindComponent(QStringLiteral("Button1"));
        ASSERT_TRUE(button);
        surface->Select(button);
        // The designer shows the name from the file, although no handler was typed in this
        // session.
        EXPECT_EQ(inspector.EventValue(QStringLiteral("OnClick")), "Button1Click") << "round " << round;
        // Any edit, then a save: the binding stays in the file.
        surface->DragSelection(8, 8);
        ASSERT_EQ(form->Save(), S_OK);
        form->UnlockProject();
        EXPECT_TRUE(StoredForm(form).contains(QStringLiteral("OnClick = Button1Click"))) << StoredForm(form).toStdString();
        form->CloseDesigner();
        CloseProjects();
    }

    TRootItem *last = LoadProject(Path(QStringLiteral("bound.vapp")));
    ASSERT_TRUE(last);
    TProjectItem *form = last->ItemByName(QStringLiteral("Form1"));
    ASSERT_TRUE(form);
    ASSERT_EQ(form->RunScript(), 0);
    auto *button = static_cast<TButton *>(form->VCLObject()->FindComponent(QStringLiteral("Button1")));
    ASSERT_TRUE(button);
    // Placed at 24 and moved by 8 in each of the two rounds: 24 + 8 + 8 = 40, so both saves
    // reached the file.
    EXPECT_EQ(button->Left(), 40);
    button->Click();
    // The click after two further saves still reaches the routine written at the start.
    EXPECT_EQ(Probed(), QStringList{"clicked Button1"});
}

// The environment reads a stored form to design it: a database that the running application
// connects, a data set it opens and a timer it starts all keep their values without acting,
// and the next save keeps them; the loader reading the same form does connect.
TEST_F(DesignItems, AFormReadForDesignKeepsConnectedActiveAndEnabledWithoutActing)
{
    // These two are not among the classes the fixture registers, and the form could not be read
    // back without them.
    RegisterClasses<TpFIBDatabase, TpFIBDataSet>();
    TRootItem *root = NewProject(QStringLiteral("design-state.vapp"));
    TProjectItem *item = NewForm1(root);
    item->ShowDesigner();
    TFormDesigner *d = item->Designer()->FormDesigner();
    ASSERT_TRUE(d);
    TComponent *form = d->Root();
    {
        // Connecting would fail: the file's folder does not exist.
        auto *db = new TpFIBDatabase(form);
        db->SetName(QStringLiteral("DB1"));
        // A try to connect would show as an error, so a quiet run means that none was made.
        db->SetDBName(Path(QStringLiteral("missing/none.fdb")));
        auto *data = new TpFIBDataSet(form);
        data->SetName(QStringLiteral("Data1"));
        data->SetDatabase(db);
        data->SelectSQL()->SetText(QStringLiteral("select 1 from rdb$database"));
        TObjectInspector inspector(d);
        d->Select(db);
        inspector.SetValue(QStringLiteral("Connected"), QStringLiteral("True"));
        d->Select(data);
        inspector.SetValue(QStringLiteral("Active"), QStringLiteral("True"));
        auto *timer = static_cast<TTimer *>(Place(d, "TTimer", QPoint()));
        d->Select(timer);
        // At one millisecond a running timer would tick many times during the wait further down.
        inspector.SetValue(QStringLiteral("Interval"), QStringLiteral("1"));
        ASSERT_EQ(inspector.EventDoubleClick(QStringLiteral("OnTimer")), "Timer1Timer");
        QString code = item->Designer()->ScriptText();
        const int body = int(code.indexOf(QStringLiteral("begin"), code.indexOf(QStringLiteral("Timer1Timer")))) + 5;
        code.insert(body, QStringLiteral("\r\n  DesignProbe('tick');"));
        item->Designer()->SetScriptText(code);
        // Setting the two properties in the designer only records the wish; the live objects stay
        // closed.
        EXPECT_FALSE(db->Connected());
        EXPECT_FALSE(data->Active());
    }
    ASSERT_EQ(item->Save(), S_OK);
    root->Unlock();
    CloseProjects();

    // The switch is shared by the whole process. The guard turns it off even when an ASSERT leaves
    // the test early, so later tests do not read their forms for design.
    SetItemsReadForDesign(true);
    auto designOff = qScopeGuard([] { SetItemsReadForDesign(false); });
    {
        TRootItem *again = LoadProject(Path(QStringLiteral("design-state.vapp")));
        ASSERT_TRUE(again);
        TProjectItem *stored = again->ItemByName(QStringLiteral("Form1"));
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->Load(), S_OK);
        // Had reading tried to connect, there would be no form here; the last part of the test
        // shows that outcome.
        ASSERT_TRUE(stored->VCLObject()) << "the form was read";
        stored->ShowDesigner();
        TFormDesigner *surface = stored->Designer()->FormDesigner();
        ASSERT_TRUE(surface);
        auto *db = static_cast<TpFIBDatabase *>(surface->Root()->FindComponent(QStringLiteral("DB1")));
        auto *data = static_cast<TpFIBDataSet *>(surface->Root()->FindComponent(QStringLiteral("Data1")));
        ASSERT_TRUE(db && data);
        // The live state is off while the inspector below shows True: the value read from the file
        // is kept apart from what the object does.
        EXPECT_FALSE(db->Connected());
        EXPECT_FALSE(data->Active());
        TObjectInspector inspector(surface);
        const struct {
            TComponent *Component;
            const char *Property;
        } kept[] = {
            {db, "Connected"}, {data, "Active"}, {surface->Root()->FindComponent(QStringLiteral("Timer1")), "Enabled"}};
        for (const auto &k : kept) {
            ASSERT_TRUE(k.Component) << k.Property;
            surface->Select(k.Component);
            EXPECT_EQ(inspector.Value(QString::fromLatin1(k.Property)), "True") << k.Property;
        }
        // Timers fire only while events are processed, so the loop handles them for 100 ms. An
        // empty probe list after that means that the timer did not run.
        for (QDeadlineTimer wait(100); !wait.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(Probed().isEmpty()) << Probed().join(' ').toStdString();
        // A real change before the save, so the stored text checked below was written from the
        // form as read for design.
        surface->DragSelection(8, 8);
        ASSERT_EQ(stored->Save(), S_OK);
        stored->UnlockProject();
        const QString text = StoredForm(stored);
        EXPECT_TRUE(text.contains(QStringLiteral("Connected = True"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Active = True"))) << text.toStdString();
        // The handler's name must survive as well, although the routine was not called in this
        // session.
        EXPECT_TRUE(text.contains(QStringLiteral("OnTimer = Timer1Timer"))) << text.toStdString();
        stored->CloseDesigner();
        EXPECT_TRUE(Probed().isEmpty());
        CloseProjects();
    }
    // Switched off now because the next load has to act as the running application does; the guard
    // later only repeats it.
    SetItemsReadForDesign(false);

    // Read to run, the database connects at once and fails on the missing file: the form
    // cannot be made.
    TRootItem *run = LoadProject(Path(QStringLiteral("design-state.vapp")));
    ASSERT_TRUE(run);
    TProjectItem *running = run->ItemByName(QStringLiteral("Form1"));
    ASSERT_TRUE(running);
    // The result is not checked, since this load is meant to fail; the missing component below is
    // the proof.
    running->Load();
    running->UnlockProject();
    EXPECT_EQ(running->VCLObject(), nullptr);
}
