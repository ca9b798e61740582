// The font and colour dialog components on a desktop: Qt's own dialogs come up and what a
// person sets there is what the component takes. Skips without a display.
#include "platform/testing/RunProgram.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/PaletteDialogs.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/forms/WindowPlacement.h"
#include <QVBoxLayout>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <cmath>
#include "platform/forms/Forms.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/PaletteControls.h"
#include <QIntValidator>
#include <QPrintDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <functional>

using namespace vel;

namespace {

// Waits for a modal dialog of type D, then lets Act work it as a person would; Came says one did.
template <class D> void WhenUp(const std::function<void(D *)> &Act, bool &Came)
{
    auto *poll = new QTimer;
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, [poll, Act, &Came] {
        auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        Came = true;
        Act(dialog);
    });
    poll->start();
}

void TypeInto(QLineEdit *Edit, const QString &Text)
{
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClicks(Edit, Text);
    QTest::keyClick(Edit, Qt::Key_Tab);
}

void ClickOk(QDialog *Dialog)
{
    QTest::mouseClick(Dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// On a display, with the dialog service showing Qt's dialogs to the person (no answers queued).
class PaletteDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEL_SKIP_WITHOUT_DISPLAY();
        screenshot::EnsureGuiApplication("forms_gui_tests");
        FMode = TDialogService::Instance().Mode();
        TDialogService::Instance().SetMode(TDialogService::dmInteractive);
        TDialogService::Instance().ClearAnswers();
    }
    void TearDown() override
    {
        if (FMode)
            TDialogService::Instance().SetMode(*FMode);
    }

private:
    std::optional<TDialogService::TMode> FMode;
};

} // namespace

TEST_F(PaletteDialogs, FontAndColourDialogsAreQtsOwnOnADesktop)
{

    TColorDialog colour(nullptr);
    bool came = false;
    WhenUp<QColorDialog>([](QColorDialog *d) {
        for (QLineEdit *e : d->findChildren<QLineEdit *>())
            if (e->text().startsWith(u'#'))  // the "HTML:" box
                TypeInto(e, QStringLiteral("#ff0000"));
        ClickOk(d);
    }, came);
    EXPECT_TRUE(colour.Execute());
    EXPECT_TRUE(came) << "no colour dialog";
    EXPECT_EQ(colour.Color(), TColor(0x0000FF));  // red, in the class library's order

    TFontDialog font(nullptr);
    came = false;
    WhenUp<QFontDialog>([](QFontDialog *d) {
        for (QLineEdit *e : d->findChildren<QLineEdit *>())
            if (qobject_cast<const QIntValidator *>(e->validator()))  // the size box
                TypeInto(e, QStringLiteral("14"));
        ClickOk(d);
    }, came);
    EXPECT_TRUE(font.Execute());
    EXPECT_TRUE(came) << "no font dialog";
    EXPECT_EQ(font.Font()->Size(), 14);

    // Cancelled: nothing taken.
    came = false;
    WhenUp<QColorDialog>([](QColorDialog *d) {
        QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    }, came);
    EXPECT_FALSE(colour.Execute());
    EXPECT_TRUE(came);
    EXPECT_EQ(colour.Color(), TColor(0x0000FF));
}

// The find and replace windows stay up beside the text, as the class library's do: each
// button raises the component's event with what the window shows.
TEST_F(PaletteDialogs, FindAndReplaceWindowsRaiseTheirEventsWithWhatThePersonTyped)
{

    TReplaceDialog dialog(nullptr);
    QStringList heard;
    const auto hear = [&](const char *Event) {
        return TNotifyEvent::FromFunction([&heard, &dialog, Event](TObject *) {
            QStringList options;
            for (TFindOption o : {frFindNext, frReplace, frReplaceAll, frMatchCase, frDown})
                if (dialog.Options().Contains(o))
                    options << GetEnumName(TypeInfoOf<TFindOption>(), qint64(o));
            heard << QStringLiteral("%1 %2>%3 %4").arg(QString::fromLatin1(Event), dialog.FindText(),
                                                       dialog.ReplaceText(), options.join(u','));
        });
    };
    dialog.OnFind = hear("find");
    dialog.OnReplace = hear("replace");
    ASSERT_TRUE(dialog.Execute());  // returns at once, the window up
    QWidget *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Заменить"))
            window = w;
    ASSERT_TRUE(window) << "no replace window";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    const auto edit = [&](const char *Name) { return window->findChild<QLineEdit *>(QString::fromLatin1(Name)); };
    const auto click = [&](const QString &Caption) {
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (b->text().remove(u'&') == Caption) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button " << Caption.toStdString();
    };
    window->grab().save(screenshot::ShotPath(QStringLiteral("replace_window.png")));
    QTest::keyClicks(edit("FindText"), QStringLiteral("milk"));
    QTest::keyClicks(edit("ReplaceText"), QStringLiteral("kefir"));
    click(QStringLiteral("С учётом регистра"));
    click(QStringLiteral("Найти далее"));
    click(QStringLiteral("Заменить"));
    click(QStringLiteral("Заменить все"));
    EXPECT_EQ(heard, (QStringList{QStringLiteral("find milk>kefir frFindNext,frMatchCase,frDown"),
                                  QStringLiteral("replace milk>kefir frReplace,frMatchCase,frDown"),
                                  QStringLiteral("replace milk>kefir frReplaceAll,frMatchCase,frDown")}));
    click(QStringLiteral("Отмена"));
    EXPECT_FALSE(window->isVisible());
}

// The print dialog is Qt's: the copies a person sets are the component's.
TEST_F(PaletteDialogs, ThePrintDialogIsQtsAndTakesTheCopies)
{
    TPrintDialog print(nullptr);
    bool came = false;
    WhenUp<QPrintDialog>([](QPrintDialog *d) {
        for (QSpinBox *copies : d->findChildren<QSpinBox *>())
            if (copies->objectName() == QStringLiteral("copies")) {
                copies->setFocus();
                copies->selectAll();
                QTest::keyClicks(copies, QStringLiteral("3"));
            }
        ClickOk(d);
    }, came);
    EXPECT_TRUE(print.Execute());
    EXPECT_TRUE(came) << "no print dialog";
    EXPECT_EQ(print.Copies(), 3);
}


// The media player's buttons play a clip (a silent one: a test machine has no sound
// device): its position advances while it plays and holds while paused.
TEST_F(PaletteDialogs, TheMediaPlayersButtonsPlayAndPauseAClip)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.gif");
    const QStringList frames = {"-delay", "10",    "-size",   "32x32",  "xc:red",  "xc:lime", "xc:blue", "xc:red",
                                "xc:lime", "xc:blue", "xc:red", "xc:lime", "xc:blue", "xc:red", clip};
    if (test::RunProgram(QStringLiteral("convert"), frames, {.TimeoutMs = 30000}).ExitCode != 0)
        GTEST_SKIP() << "ImageMagick's convert makes the clip";
    RegisterFormsClasses();
    auto *form = new TForm(nullptr);
    const auto freeForm = qScopeGuard([form] { form->Free(); });
    auto *player = new TMediaPlayer(form);
    player->SetParent(form);
    player->SetFileName(clip);
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Peer(), 30000));
    auto *play = player->Peer()->findChild<QToolButton *>(QStringLiteral("btPlay"));
    auto *pause = player->Peer()->findChild<QToolButton *>(QStringLiteral("btPause"));
    ASSERT_TRUE(play && pause);
    EXPECT_TRUE(play->isVisible());
    EXPECT_EQ(play->toolTip(), QStringLiteral("Воспроизвести"));
    QTest::mouseClick(play, Qt::LeftButton);
    QElapsedTimer waited;
    waited.start();
    while (player->Position() < 300 && waited.elapsed() < 15000)
        QTest::qWait(50);
    ASSERT_GE(player->Position(), 300) << "the position did not advance (mode " << int(player->Mode()) << ")";
    EXPECT_EQ(player->Mode(), mpPlaying);
    EXPECT_NEAR(player->Length(), 1000, 50);  // ten frames of 100 ms
    QTest::mouseClick(pause, Qt::LeftButton);
    QTest::qWait(200);
    const int held = player->Position();
    QTest::qWait(400);
    EXPECT_EQ(player->Position(), held);
    EXPECT_EQ(player->Mode(), mpPaused);
    // No display: the pictures have a window of their own, named after the file.
    ASSERT_TRUE(player->VideoWidget());
    EXPECT_TRUE(player->VideoWidget()->isWindow());
    EXPECT_TRUE(player->VideoWidget()->isVisible());
    EXPECT_EQ(player->VideoWidget()->windowTitle(), QStringLiteral("clip.gif"));

    // With a display they fill it.
    QTest::mouseClick(player->Peer()->findChild<QToolButton *>(QStringLiteral("btEject")), Qt::LeftButton);
    EXPECT_EQ(player->Mode(), mpNotReady);
    auto *screen = new TPanel(form);
    screen->SetParent(form);
    screen->SetBounds(0, 40, 160, 120);
    player->SetDisplay(screen);
    QTest::mouseClick(play, Qt::LeftButton);
    waited.restart();
    while (player->Position() < 300 && waited.elapsed() < 15000)
        QTest::qWait(50);
    EXPECT_GE(player->Position(), 300);
    ASSERT_TRUE(player->VideoWidget());
    EXPECT_EQ(player->VideoWidget()->parentWidget(), screen->Peer());
    EXPECT_TRUE(player->VideoWidget()->isVisible());
    EXPECT_EQ(player->VideoWidget()->size(), QSize(160, 120));
}

// A dialog whose contents are narrower than its title comes up wide enough for the title
// (the window manager would cut it short).
TEST_F(PaletteDialogs, ADialogComesUpWideEnoughForItsTitle)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Свойства контрольной точки выбранного модуля"));
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    (new QVBoxLayout(&dialog))->addWidget(box);
    bool came = false;
    int width = 0;
    WhenUp<QDialog>(
        [&](QDialog *d) {
            width = d->width();
            ClickOk(d);
        },
        came);
    EXPECT_EQ(ExecuteQtDialog(&dialog), mrOk);
    ASSERT_TRUE(came) << "the dialog did not come up";
    EXPECT_GE(width, std::min(TitleFitWidth(&dialog), WorkArea().width() * 2 / 3));
}

// So does a message box: it sizes itself to its text and buttons, and a short message under
// a longer title would have the title cut ("П...").
TEST_F(PaletteDialogs, AMessageBoxComesUpWideEnoughForItsTitle)
{
    bool came = false;
    int width = 0, fit = 0;
    WhenUp<QMessageBox>(
        [&](QMessageBox *d) {
            width = d->width();
            fit = std::min(TitleFitWidth(d), WorkArea().width() * 2 / 3);
            QTest::mouseClick(d->buttons().value(0), Qt::LeftButton);
        },
        came);
    EXPECT_EQ(
        MessageDlgCaption(QStringLiteral("Приложение учёта товаров"), QStringLiteral("Да"), mtInformation, {mbOK}),
        mrOk);
    ASSERT_TRUE(came) << "the message box did not come up";
    EXPECT_GE(width, fit);
}
