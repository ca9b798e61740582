// Controls as models: alignment and anchors, actions, menus, pictures, radio groups.
#include "platform/testing/RunProgram.h"
#include "FormsTestSupport.h"
#include "platform/forms/Application.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/DataModule.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/PaletteControls.h"
#include "platform/forms/Screen.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/Timer.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <QBuffer>
#include <QLabel>
#include <QLocale>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include "platform/rtl/UserLanguage.h"
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace vel;

namespace {

// Gives each test a fresh headless form with a client area of 400 by 300, the size from which the
// expected rectangles in the tests are worked out.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The classes must be registered before a test reads a stream, as reading finds them by
        // the class names written there.
        RegisterFormsClasses();
        TDialogService::Instance().SetMode(TDialogService::dmHeadless);
        Form = new TForm(Application);
        Form->SetName(QStringLiteral("Form1"));
        Form->SetClientWidth(400);
        Form->SetClientHeight(300);
    }
    // Runs after a failed assertion too, so a test that returns early still ends its application
    // before the next one begins.
    void TearDown() override { DoneApplication(); }

    // The form owns each control whatever its parent is, so FindComponent on the form finds nested
    // controls as well. The parent decides only where the control is shown. Without a name the
    // control stays unnamed.
    template <typename T> T *Add(TWinControl *parent, const char *name = nullptr)
    {
        auto *c = new T(Form);
        if (name)
            c->SetName(QString::fromLatin1(name));
        c->SetParent(parent);
        return c;
    }

    // Created with Application as its owner; the tests use it but don't free it.
    TForm *Form = nullptr;
};

} // namespace

TEST_F(ControlsTest, AlignedControlsShareTheClientAreaAndAnchorsFollowResizes)
{
    auto *top = Add<TPanel>(Form);
    top->SetHeight(40);
    top->SetAlign(alTop);
    auto *status = Add<TStatusBar>(Form);   // bottom-aligned by default, 19 high
    auto *left = Add<TPanel>(Form);
    left->SetWidth(100);
    left->SetAlign(alLeft);
    auto *memo = Add<TMemo>(Form);
    memo->SetAlign(alClient);
    auto *corner = Add<TButton>(Form);
    // The bounds are set while the form is 400 by 300, and the anchors then keep the distances to
    // the edges they name: 25 pixels from the right (400 - 300 - 75) and 25 from the bottom (300 -
    // 250 - 25).
    corner->SetBounds(300, 250, 75, 25);
    corner->SetAnchors(TAnchors{akRight, akBottom});
    auto *wide = Add<TEdit>(Form);
    wide->SetBounds(110, 50, 200, 21);
    wide->SetAnchors(TAnchors{akLeft, akTop, akRight});

    // The top panel and the status bar take the full width first, leaving 300 - 40 - 19 = 241 in
    // height for the left panel and the memo. The memo gets the remaining width, 400 - 100 = 300.
    // After growing by 100 each way, the corner button has moved by 100 in both directions, while
    // the edit, held left and right, is 100 wider.
    const struct {
        TControl *Control;
        QRect At400x300, At500x400;
    } expected[] = {
        {top, {0, 0, 400, 40}, {0, 0, 500, 40}},
        {status, {0, 281, 400, 19}, {0, 381, 500, 19}},
        {left, {0, 40, 100, 241}, {0, 40, 100, 341}},
        {memo, {100, 40, 300, 241}, {100, 40, 400, 341}},
        {corner, {300, 250, 75, 25}, {400, 350, 75, 25}},
        {wide, {110, 50, 200, 21}, {110, 50, 300, 21}},
    };
    for (const auto &e : expected)
        EXPECT_EQ(e.Control->BoundsRect(), e.At400x300) << e.Control->ClassName().toStdString();
    // Width and height change in two steps, so the layout passes through 500 by 300. The anchored
    // controls must not gather an error on the way.
    Form->SetClientWidth(500);
    Form->SetClientHeight(400);
    for (const auto &e : expected)
        EXPECT_EQ(e.Control->BoundsRect(), e.At500x400) << e.Control->ClassName().toStdString();
    // An invisible aligned control gives its room to the others.
    top->Hide();
    // With the top panel's 40 pixels given back, the left panel starts at 0 and is 400 - 19 = 381
    // high.
    EXPECT_EQ(left->BoundsRect(), QRect(0, 0, 100, 381));
}

TEST_F(ControlsTest, ReferencesToAFreedSiblingOnTheShownFormAreCleared)
{
    // Read and shown as a person opens the form; then the referenced ones go.
    Form->Show();
    // The controls are added after Show(), so they join a form that is already on show. The edit
    // is then referred to from two places, the label's FocusControl and the form's ActiveControl,
    // and freeing it must clear both.
    auto *edit = Add<TEdit>(Form, "Edit1");
    auto *label = Add<TLabel>(Form, "Label1");
    label->SetFocusControl(edit);
    auto *menu = new TPopupMenu(Form);
    auto *button = Add<TButton>(Form, "Button1");
    button->SetPopupMenu(menu);
    Form->SetActiveControl(edit);
    edit->Free();
    EXPECT_EQ(label->FocusControl(), nullptr);
    EXPECT_EQ(Form->ActiveControl(), nullptr);
    // The popup menu is a component without a parent, so this reference has to be cleared by way
    // of the component itself and not through the parent's list of controls.
    menu->Free();
    EXPECT_EQ(button->PopupMenu(), nullptr);
    // A reference let go is not told later.
    auto *other = Add<TEdit>(Form, "Edit2");
    label->SetFocusControl(other);
    // Dropping the reference first means that freeing the edit afterwards has nothing to clear,
    // and the label must simply stay at null.
    label->SetFocusControl(nullptr);
    other->Free();
    EXPECT_EQ(label->FocusControl(), nullptr);
}

TEST_F(ControlsTest, ParentFontAndColorFollowTheParentUntilSetOwn)
{
    auto *panel = Add<TPanel>(Form);
    // The label sits in the panel and the panel in the form, so a font change on the form has to
    // pass through two levels to reach it.
    auto *label = Add<TLabel>(panel);
    label->SetParentColor(true);
    Form->Font()->SetCharset(RUSSIAN_CHARSET);
    EXPECT_EQ(label->Font()->Charset(), RUSSIAN_CHARSET);
    EXPECT_TRUE(label->ParentFont());
    panel->SetColor(clYellow);
    EXPECT_EQ(label->Color(), clYellow);
    // Changing one property of its own font is enough to cut the label off from its parent's font
    // as a whole: the name set on the form next doesn't reach it either.
    label->Font()->SetSize(12);
    EXPECT_FALSE(label->ParentFont());
    Form->Font()->SetName(QStringLiteral("Tahoma"));
    EXPECT_EQ(label->Font()->Name(), QStringLiteral("MS Sans Serif"));
    // Height is the negated size in pixels at 96 dots per inch: 12 points * 96 / 72 = 16, so -16.
    EXPECT_EQ(label->Font()->Height(), -16);
}

TEST_F(ControlsTest, ActionsDriveLinkedButtonsAndMenuItems)
{
    auto *list = new TActionList(Form);
    auto *action = new TAction(Form);
    // The form owns the action and the list only holds it, which is why the list's count is
    // checked separately once the action is freed.
    action->SetActionList(list);
    action->SetCaption(QStringLiteral("Провести"));
    int executed = 0;
    action->OnExecute = TNotifyEvent::FromFunction([&](TObject *) { ++executed; });
    auto *button = Add<TButton>(Form);
    // Linking copies the action's caption to the client, and Click() on the client then runs the
    // action's OnExecute. Neither the button nor the menu item is given a caption or handler of
    // its own here.
    button->SetAction(action);
    auto *item = new TMenuItem(Form);
    item->SetAction(action);
    EXPECT_EQ(button->Caption(), QStringLiteral("Провести"));
    EXPECT_EQ(item->Caption(), QStringLiteral("Провести"));
    button->Click();
    item->Click();
    EXPECT_EQ(executed, 2) << "a handler equal to the action's runs once, through the action";
    action->SetEnabled(false);
    EXPECT_FALSE(button->Enabled());
    EXPECT_FALSE(item->Enabled());
    // Click() is called from code, past the greyed button on the screen, so the disabled state has
    // to be honoured inside the call itself.
    button->Click();
    EXPECT_EQ(executed, 2) << "a disabled action does not run";
    // Freeing the action unlinks its clients.
    action->Free();
    // Both clients outlive the action, so a link left behind would point to freed memory at the
    // next click.
    EXPECT_EQ(button->Action(), nullptr);
    EXPECT_EQ(item->Action(), nullptr);
    EXPECT_EQ(list->ActionCount(), 0);
}

TEST_F(ControlsTest, MainMenuBecomesTheWindowsMenuBarAndItsItemsClick)
{
    auto *menu = new TMainMenu(Form);
    auto *file = new TMenuItem(Form);
    file->SetCaption(QStringLiteral("&Файл"));
    menu->Items()->Add(file);
    auto *open = new TMenuItem(Form);
    open->SetCaption(QStringLiteral("&Открыть"));
    file->Add(open);
    auto *line = new TMenuItem(Form);
    // A caption of a single dash makes the item a separator, which the check on the second entry
    // of the submenu confirms.
    line->SetCaption(QStringLiteral("-"));
    file->Add(line);
    int clicks = 0;
    open->OnClick = TNotifyEvent::FromFunction([&](TObject *) { ++clicks; });
    Form->SetMenu(menu);
    // The form began with a client height of 300 and the bar takes 20 of it. The change is there
    // as soon as the menu is set, before the form is shown.
    EXPECT_EQ(Form->ClientHeight(), 280) << "the menu bar takes from the client area";
    Form->Show();
    auto *bar = Form->Peer()->findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions()[0]->text(), QStringLiteral("&Файл"));
    QMenu *sub = bar->actions()[0]->menu();
    ASSERT_EQ(sub->actions().size(), 2);
    EXPECT_TRUE(sub->actions()[1]->isSeparator());
    // Triggers the Qt action as a person's click would, so the count shows that the way from the
    // Qt menu back to the item's OnClick is connected.
    sub->actions()[0]->trigger();
    EXPECT_EQ(clicks, 1);
    // The menu bar exists by now, so this checks that a later caption change reaches the Qt action
    // already made.
    open->SetCaption(QStringLiteral("О&ткрыть..."));
    EXPECT_EQ(bar->actions()[0]->menu()->actions()[0]->text(), QStringLiteral("О&ткрыть..."));
}

TEST_F(ControlsTest, RadioButtonsOfOneParentExcludeEachOther)
{
    auto *a = Add<TRadioButton>(Form);
    auto *b = Add<TRadioButton>(Form);
    auto *group = Add<TGroupBox>(Form);
    auto *other = Add<TRadioButton>(group);
    a->SetChecked(true);
    other->SetChecked(true);
    // The order matters: b is checked last, so it must clear a in its own parent and leave the
    // button in the group box, checked just before, as it was.
    b->SetChecked(true);
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    EXPECT_TRUE(other->Checked()) << "another parent is another group";
}

TEST_F(ControlsTest, PicturesTravelAsPictureData)
{
    // PNG is lossless, so the colour read back from the copy can be compared exactly.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    auto *picture = Add<TImage>(Form, "Image1");
    picture->Picture()->SetData(QStringLiteral("TBitmap"), png);
    // These bytes are no real icon. They must come back unchanged all the same, which shows that
    // the stream carries picture data without having to understand it.
    Form->Icon()->SetData(QStringLiteral("TIcon"), QByteArray("icon bytes"));
    const QByteArray stream = ComponentToBytes(Form);

    // Made without an owner, so nothing else frees it and the test does so at the end.
    auto *copy = new TForm(nullptr);
    BytesToComponent(stream, copy);
    auto *read = dynamic_cast<TImage *>(copy->FindComponent(QStringLiteral("Image1")));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Picture()->GraphicClass(), QStringLiteral("TBitmap"));
    EXPECT_EQ(read->Picture()->Data(), png);
    EXPECT_EQ(read->Picture()->Image().pixelColor(1, 1), QColor(Qt::magenta));
    EXPECT_EQ(copy->Icon()->Data(), QByteArray("icon bytes"));
    EXPECT_TRUE(ObjectBinaryToText(stream).contains(QStringLiteral("Picture.Data = {")));
    copy->Free();
}

TEST_F(ControlsTest, TruncatedPictureDataIsAReadErrorNotAnOverrun)
{
    // A bitmap that states 255 bytes and has none.
    const QString text = QStringLiteral(
        "object Form1: TForm\n  object Image1: TImage\n    Picture.Data = {07544269746D6170FF000000}\n  end\nend\n");
    // The copy has no owner. EXPECT_THROW catches the exception, so the test goes on and frees a
    // form whose reading stopped halfway, which must work too.
    auto *copy = new TForm(nullptr);
    EXPECT_THROW(BytesToComponent(ObjectTextToBinary(text), copy), EReadError);
    copy->Free();
}

TEST_F(ControlsTest, DataModuleStreamsItsComponentsAndComesBackEqual)
{
    auto *module = new TDataModule(Application);
    module->SetName(QStringLiteral("DM1"));
    module->SetLeft(200);
    module->SetHeight(150);
    // The handler is tied to a method name, which is what a stream can carry for an event; a plain
    // function has no name to write.
    module->OnCreate = NamedMethod(QStringLiteral("DataModuleCreate"), module);
    auto *timer = new TTimer(module);
    timer->SetName(QStringLiteral("PollTimer"));
    timer->SetEnabled(false);
    auto *list = new TActionList(module);
    list->SetName(QStringLiteral("Actions"));
    auto *refresh = new TAction(module);
    refresh->SetName(QStringLiteral("actRefresh"));
    // The action is owned by the module and listed by the action list, so the copy has to restore
    // that tie as well as the properties.
    refresh->SetActionList(list);
    refresh->SetShortCut(scCtrl | 'R');

    auto *copy = new TDataModule(nullptr);
    BytesToComponent(ComponentToBytes(module), copy);
    // An empty list means equal. Joined into the message, the entries name each property that
    // differs.
    const QStringList differences = formstest::CompareComponents(module, copy);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
    // The module owned by Application and the copy without an owner are both counted, so
    // registration with the screen doesn't depend on the owner.
    EXPECT_EQ(Screen->DataModuleCount(), 2);
    copy->Free();
}

TEST_F(ControlsTest, SplitterResizesTheControlAgainstItWithinMinSize)
{
    auto *left = Add<TPanel>(Form);
    left->SetWidth(120);
    left->SetAlign(alLeft);
    auto *splitter = Add<TSplitter>(Form);
    // The starting position puts the splitter to the right of the panel, which settles its place
    // in the left-aligned order. Layout then moves it against the panel's edge at 120.
    splitter->SetLeft(200);
    auto *rest = Add<TMemo>(Form);
    rest->SetAlign(alClient);
    EXPECT_EQ(splitter->Left(), 120);
    ASSERT_EQ(splitter->ResizeControl(), left);
    // Moving the splitter resizes the panel in front of it: 120 + 30 = 150. The memo starts at
    // 153, after the splitter's 3 pixels.
    splitter->MoveBy(30);
    EXPECT_EQ(left->Width(), 150);
    EXPECT_EQ(splitter->Left(), 150);
    EXPECT_EQ(rest->Left(), 153);
    // Unlimited, the move would give 150 - 500 = -350. The width stops at MinSize instead.
    splitter->MoveBy(-500);
    EXPECT_EQ(left->Width(), splitter->MinSize());
}

TEST_F(ControlsTest, PageControlShowsOnlyTheActivePageAndAsksBeforeChanging)
{
    auto *pages = Add<TPageControl>(Form);
    auto *one = new TTabSheet(Form);
    // Assigning the page control adds the sheet to it. The first sheet added becomes the active
    // page and the second leaves that unchanged.
    one->SetPageControl(pages);
    auto *two = new TTabSheet(Form);
    two->SetPageControl(pages);
    EXPECT_EQ(pages->ActivePage(), one);
    EXPECT_TRUE(one->Visible());
    EXPECT_FALSE(two->Visible());
    EXPECT_EQ(one->BoundsRect(), pages->DisplayRect());
    bool allow = false;
    // The handler answers through its bool reference and reads allow at each call, so one handler
    // can refuse the first change and accept the second.
    pages->OnChanging = TTabChangingEvent::FromFunction([&](TObject *, bool &a) { a = allow; });
    pages->SelectNextPage(true);
    EXPECT_EQ(pages->ActivePage(), one);
    allow = true;
    pages->SelectNextPage(true);
    EXPECT_EQ(pages->ActivePage(), two);
    EXPECT_FALSE(one->Visible());
    // Page two is the active one here, so freeing it makes the control choose another page.
    two->Free();
    EXPECT_EQ(pages->ActivePage(), one) << "the next page takes over";
    EXPECT_EQ(pages->PageCount(), 1);
}

// Stored forms keep their OLE containers and ActiveX controls; on Linux the frame says, in
// the interface language, that there is nothing to show in it.
TEST_F(ControlsTest, OleFramesSayInTheInterfaceLanguageThatOleIsNotHere)
{
    // The locale of messages, and the language the user chose in the settings, which wins.
    const struct {
        // Chosen 0 leaves the decision to the locale, and any other value wins over it: 0x0419
        // gives Russian texts under en_US, 0x0409 English ones under ru_RU. The C locale names no
        // language and falls back to Russian.
        const char *Locale;
        quint16 Chosen;
        const char *Container, *Control, *Insert;
    } cases[] = {
        {"ru_RU.UTF-8", 0, "Объект OLE\nв Linux недоступен", "Элемент ActiveX\nв Linux недоступен",
         "Встраиваемые объекты не установлены."},
        {"uk_UA.UTF-8", 0, "Об'єкт OLE\nу Linux недоступний", "Елемент ActiveX\nу Linux недоступний",
         "Вбудовувані об'єкти не встановлено."},
        {"en_US.UTF-8", 0, "OLE object\nnot available on Linux", "ActiveX control\nnot available on Linux",
         "No embeddable objects are installed."},
        {"C", 0, "Объект OLE\nв Linux недоступен", "Элемент ActiveX\nв Linux недоступен",
         "Встраиваемые объекты не установлены."},
        {"en_US.UTF-8", 0x0419, "Объект OLE\nв Linux недоступен", "Элемент ActiveX\nв Linux недоступен",
         "Встраиваемые объекты не установлены."},
        {"ru_RU.UTF-8", 0x0409, "OLE object\nnot available on Linux", "ActiveX control\nnot available on Linux",
         "No embeddable objects are installed."},
    };
    // qgetenv returns a null array for an unset variable and an empty one for a variable set to
    // nothing, so the restore can tell the two apart.
    const QByteArray kept = qgetenv("LC_ALL");
    // Restores through a guard because the ASSERT in the loop returns from the test at once. Left
    // in place, the locale and the chosen language would carry over into later tests.
    const auto restore = qScopeGuard([&] {
        kept.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", kept);
        SetChosenLanguage(0);
    });
    for (const auto &c : cases) {
        // Both settings are made before the controls, and each round creates new ones, so no text
        // from the previous language can remain.
        qputenv("LC_ALL", c.Locale);
        SetChosenLanguage(c.Chosen);
        auto *container = Add<TOleContainer>(Form);
        auto *control = Add<TOleControl>(Form);
        control->SetBounds(130, 0, 120, 60);
        Form->Show();
        for (const auto &[made, text] : {std::pair<TControl *, const char *>{container, c.Container}, {control, c.Control}}) {
            auto *frame = qobject_cast<QLabel *>(made->Peer());
            ASSERT_TRUE(frame) << text;
            EXPECT_TRUE(frame->isVisible());
            EXPECT_EQ(frame->text(), QString::fromUtf8(text));
            EXPECT_NE(frame->frameShape(), QFrame::NoFrame);
        }
        // Inserting an object says, in the same language, that there is none to insert.
        EXPECT_FALSE(container->InsertObjectDialog());
        // The dialog service keeps the last request, so the text can be checked without a message
        // box on the screen.
        EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Text, QString::fromUtf8(c.Insert));
        // Removes this round's controls, so the next one starts again with an empty form.
        Form->Hide();
        container->Free();
        control->Free();
    }
}

// An animated picture plays in the clip player: the frames shown advance from the start
// frame to the stop frame, as many times as asked, then it stops; not playing, it shows
// the start frame.
TEST_F(ControlsTest, TheClipPlayerShowsTheFramesOfAnAnimatedPicture)
{
    QTemporaryDir dir;
    const QString gif = dir.filePath("lights.gif");
    // A delay of 2 is in hundredths of a second, so each of the three frames lasts about 20 ms.
    // Without a working convert there is no picture to play, and the test is skipped.
    if (test::RunProgram(QStringLiteral("convert"), {"-delay", "2", "-size", "8x8", "xc:red", "xc:lime", "xc:blue", gif},
                         {.TimeoutMs = 30000})
            .ExitCode != 0)
        GTEST_SKIP() << "ImageMagick's convert makes the fixture";
    auto *clip = Add<TAnimate>(Form);
    clip->SetFileName(gif);
    Form->Show();
    auto *label = qobject_cast<QLabel *>(clip->Peer());
    ASSERT_TRUE(label);
    // Reads the label's current pixmap at each call, taking a pixel in the middle of the 8 by 8
    // frame.
    const auto shown = [&] { return label->pixmap().toImage().pixelColor(4, 4); };
    ASSERT_EQ(clip->FrameCount(), 3);
    EXPECT_EQ(shown(), QColor(Qt::red));
    // Frames are counted from 1, so 2 is the lime one. The clip isn't playing, so the new start
    // frame shows at once.
    clip->SetStartFrame(2);  // what the editor's "next frame" does
    EXPECT_EQ(shown(), QColor(0, 255, 0));

    // A Stop of 0 plays to the last frame, so 1, 0, 2 shows frames 1, 2, 3 twice. The other rows
    // play part of the clip, 2 to 3 once and 1 to 2 three times.
    const struct {
        int Start, Stop, Repetitions;
        QList<int> Seen;
    } cases[] = {{1, 0, 2, {1, 2, 3, 1, 2, 3}}, {2, 3, 1, {2, 3}}, {1, 2, 3, {1, 2, 1, 2, 1, 2}}};
    for (const auto &c : cases) {
        int stops = 0;
        // The counter is new in each round, so the handler is replaced before the clip starts
        // again.
        clip->OnStop = TNotifyEvent::FromFunction([&](TObject *) { ++stops; });
        QList<int> seen;
        clip->SetStopFrame(c.Stop);
        clip->SetRepetitions(c.Repetitions);
        clip->SetStartFrame(c.Start);
        clip->SetActive(true);
        QElapsedTimer waited;
        waited.start();
        // The limit of 10 seconds keeps a clip that doesn't stop from hanging the test; the check
        // on Active() after the loop then reports it.
        while (clip->Active() && waited.elapsed() < 10000) {
            // The polling is much faster than the frames change, so a frame is noted only when it
            // differs from the last one noted. The going back from 3 to 1 is noted as well, which
            // makes the repetitions visible.
            if (seen.isEmpty() || seen.last() != clip->CurrentFrame())
                seen << clip->CurrentFrame();
            // Waits by running the event loop, which the player needs to advance its frames.
            QTest::qWait(2);
        }
        EXPECT_FALSE(clip->Active());
        // OnStop comes once at the end of the whole run, not after each repetition.
        EXPECT_EQ(stops, 1);
        EXPECT_EQ(seen, c.Seen) << c.Start << ".." << c.Stop << " x" << c.Repetitions;
    }
}
