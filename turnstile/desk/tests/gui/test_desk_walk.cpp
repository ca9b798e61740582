// The desk window on a display, walked as gate staff walk it: mouse and keys on the
// widgets found by their visible texts, the program's own dialog boxes answered by their
// buttons, controllers simulated over TCP on loopback addresses of their own.
#include "platform/db/testing/TestDatabase.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/testing/TestFiles.h"
#include "turnstile/app/PassDatabase.h"
#include "turnstile/app/tests/UserFolders.h"
#include "turnstile/desk/UAppTestForm.h"
#include "turnstile/sim/ControllerSimulator.h"
#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QSystemTrayIcon>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/StdCtrls.h"
#include <QTreeWidget>
#include <gtest/gtest.h>

using vel::test::ReadBytes;

using namespace vel;
using sim::WaitUntil;

// Declared in the global namespace, where QString lives, so that googletest finds it by
// argument-dependent lookup and a failed comparison prints the text itself, in quotes and as
// UTF-8.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Qt keeps the keyboard mnemonic in a caption as "&", so a button that reads "Тест" may hold
// "&Тест". Every "&" goes, including a doubled one that would show as a character.
QString Plain(QString text)
{
    return text.remove(u'&');
}

// Searches the whole tree below root, but not root itself, and returns the first match that is
// visible. A widget on a page that is not shown counts as absent, just as it does for staff. W
// cannot be deduced from a lambda, so callers have to name it.
template <class W>
W *Visible(QWidget *root, const std::function<bool(W *)> &match)
{
    for (W *w : root->findChildren<W *>())
        if (w->isVisible() && match(w))
            return w;
    return nullptr;
}

// Null when no visible button has exactly this caption. Click reports a null, but a caller that
// uses the result directly must know that the button is there.
QAbstractButton *Button(QWidget *root, const QString &text)
{
    return Visible<QAbstractButton>(root, [&](QAbstractButton *b) { return Plain(b->text()) == text; });
}

// The field a form row's label names.
QWidget *Field(QWidget *root, const QString &label)
{
    // QFormLayout makes a row's field the buddy of the label it creates from text. Going through
    // the buddy ties the test to what the page says, not to the name of a member. Null when no
    // visible label reads so, or when the label has no buddy.
    QLabel *l = Visible<QLabel>(root, [&](QLabel *l) { return Plain(l->text()) == label; });
    return l ? l->buddy() : nullptr;
}

void Click(QWidget *w)
{
    // ASSERT_NE returns from this helper only, so a missing widget is reported here and the
    // calling test goes on to its next line.
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void TypeInto(QWidget *w, const QString &text)
{
    ASSERT_NE(w, nullptr);
    // The click gives the field the focus and Ctrl+A selects what it holds, so the typed text
    // replaces the old value and is not appended to it.
    Click(w);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, text);
}

// What one message box showed, copied while it was open, because the box may be gone by the time
// the test looks at it.
struct Box {
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList Buttons;
};

// Runs action, which opens message boxes one after the other, and presses on each the
// button captioned by the next of `buttons` (an empty caption: the box's only button).
QList<Box> Answer(const QStringList &buttons, const std::function<void()> &action)
{
    // A modal box runs its own event loop, so action does not return while one is open; the timer
    // fires inside that loop and does the pressing. Give one caption for each box expected: a box
    // beyond the list is neither recorded nor pressed. Fewer entries than captions means that
    // fewer boxes came.
    QList<Box> seen;
    QTimer poll;
    poll.setInterval(20);
    // The box answered last can still be the active one at the next tick, 20 ms later, and must
    // not be pressed twice. QPointer turns null when its box is destroyed, so a new box at the
    // same address is not taken for the old one.
    QPointer<QMessageBox> last;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == last || seen.size() >= buttons.size())
            return;
        last = box;
        Box b{box->text(), box->icon(), {}};
        for (QAbstractButton *button : box->buttons())
            b.Buttons << Plain(button->text());
        // The number of boxes seen so far is the index of the next caption. With {"Да", ""} the
        // first box gets "Да", and the second is closed by its single button, whatever that is
        // called.
        const QString want = buttons.at(seen.size());
        // Recorded before the press, so that the index has already moved on if the press leads to
        // another box.
        seen << b;
        for (QAbstractButton *button : box->buttons())
            if (Plain(button->text()) == want || (want.isEmpty() && box->buttons().size() == 1)) {
                // The loop ends right after the press, since the box and its buttons may not
                // outlive it.
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                break;
            }
    });
    // Has to run before action is called, because action comes back only when its boxes are
    // closed.
    poll.start();
    action();
    return seen;
}

quint16 FreePort()
{
    // Port 0 lets the system pick an unused one. The probe closes on return, which leaves the
    // number free for the server under test; 0 says that listening failed.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The window over a pass database; its settings in the user's copy, or only as the
// defaults an installer put beside the program.
struct Walk {
    enum Where { UserCopy, BesideProgram };
    test::TUserFolders user;
    dbtest::TTestDatabase db;
    QTemporaryDir dir;
    // Declared last and so destroyed first, while the database and the folders it works on still
    // exist.
    std::unique_ptr<TAppTestForm> form;

    // deviceKeys is written straight after the Screen line, so it has to be whole "key=value"
    // lines of the [Device Setting] group.
    explicit Walk(const QByteArray &deviceKeys = "ServerType=0\n", Where where = UserCopy)
    {
        CreatePassDatabase(db.Database);
        // "Главный" has two gates, 001A and 001B, and "Ворота" one, 002G. Each row has a loopback
        // address of its own, which the simulators connect from. Of the two cards only 0099999999
        // is blocked.
        db.Execute({
            "INSERT INTO TURNSTYLES (IDKEY, TEXT, GATEA, GATEB, IPADRESS) VALUES (1, 'Главный', '001A', '001B', '127.0.0.2')",
            "INSERT INTO TURNSTYLES (IDKEY, TEXT, GATEA, IPADRESS) VALUES (2, 'Ворота', '002G', '127.0.0.3')",
            "INSERT INTO CARDS (IDKEY, RFID, NAME) VALUES (1, '0012345678', 'Иванов')",
            "INSERT INTO CARDS (IDKEY, RFID, NAME, BLOCKED) VALUES (2, '0099999999', 'Петров', 1)",
        });
        const QString file = where == UserCopy ? user.SettingFile() : dir.filePath("setting.ini");
        // QFile creates a file but not the folders above it, and the user's settings folder may
        // not exist yet.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile ini(file);
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Database Setting]\nProtocol=0\nDataBase=" + db.Name().toUtf8() +
                      "\nCodePage=WIN1251\n[Device Setting]\nScreen=1\n" + deviceKeys);
        // QFile buffers its writes; closing here puts the whole file on disk before the window
        // made below reads it.
        ini.close();
        // The answers are looked up as "Да" and "Нет", so Qt's own button texts must be translated
        // before a box opens.
        LoadInterfaceTranslations();
        // No program has to exist at this path: its folder is what matters, being the one where
        // the defaults written for BesideProgram are found.
        form = std::make_unique<TAppTestForm>(dir.filePath("vilsrv"));
        form->show();
        (void)QTest::qWaitForWindowExposed(form.get(), 30000);
    }

    // Looks a row up by its bare name. The state in brackets, as in "Главный [Ожил]", is part of
    // what the caption panel shows and not of Caption().
    TTurnStylerItem *Row(const QString &caption) const
    {
        for (int i = 0; i < form->TurnStyler().Count(); ++i)
            if (form->TurnStyler().Items(i)->Caption() == caption)
                return form->TurnStyler().Items(i);
        return nullptr;
    }
    QString RowText(const QString &caption) const
    {
        // Empty both when the row does not exist and when its panel is not on screen, so waiting
        // for a text that is not empty waits for a panel that staff can see.
        TTurnStylerItem *r = Row(caption);
        QWidget *bar = r && r->CaptionPanel ? r->CaptionPanel->Peer() : nullptr;
        return bar && bar->isVisible() ? bar->accessibleName() : QString();
    }
    // The colour the row's state picture shows 10 pixels in from its left edge, halfway
    // down: inside the circle every state picture draws.
    QColor PictureColour(const QString &caption) const
    {
        TTurnStylerItem *r = Row(caption);
        QWidget *picture = r && r->StateImage ? r->StateImage->Peer() : nullptr;
        if (!picture || !picture->isVisible())
            return {};
        // The picture is centred in its widget, so half the spare width and height is the offset
        // to its corner. In a widget 8 pixels wider than the picture, x is 4 + 10 = 14.
        const int side = TTurnStylerPictures::StateSize;
        const QImage shown = picture->grab().toImage();
        return shown.pixelColor((picture->width() - side) / 2 + 10, (picture->height() - side) / 2 + side / 2);
    }
    // The state in the second column of the controller list, or an empty string when the address
    // has no entry.
    QString Entry(const QString &address) const
    {
        for (int i = 0; i < form->ControllerList->topLevelItemCount(); ++i)
            if (form->ControllerList->topLevelItem(i)->text(0) == address)
                return form->ControllerList->topLevelItem(i)->text(1);
        return {};
    }
};

} // namespace

// One window goes through settings, start, pass, refusal, loss, return and stop. The steps lean on
// each other: the port saved at the beginning is the one the simulators connect to, and the
// refusal at "Ворота" must still stand after the other controller has died.
TEST(TurnstileDeskWalk, ConfigureStartPassRefuseLoseAndRecover)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    // Must come before the Walk, since Qt allows no widget before there is an application object.
    screenshot::EnsureGuiApplication("turnstile_desk_gui_tests");
    Walk w;
    QWidget *win = w.form.get();
    const quint16 port = FreePort();
    ASSERT_NE(port, 0);

    // The settings page: controllers over TCP/IP on a port of this test.
    auto *transport = qobject_cast<QComboBox *>(Field(win, "Подключение контроллеров"));
    ASSERT_NE(transport, nullptr);
    Click(transport);
    // The keys go to the drop-down list, so it has to be open first. The settings file says
    // ServerType=0, and one step down from there is the TCP/IP entry.
    ASSERT_TRUE(WaitUntil([&] { return transport->view()->isVisible(); }, 2000));
    QTest::keyClick(transport->view(), Qt::Key_Down);
    QTest::keyClick(transport->view(), Qt::Key_Return);
    ASSERT_EQ(transport->currentText(), "Server TCP\\IP");
    QWidget *address = Field(win, "Адрес сервера TCP/IP");
    ASSERT_NE(address, nullptr);
    // The field applies only to the choice just made, and a disabled field would take no typing.
    EXPECT_TRUE(address->isEnabled());
    TypeInto(address, "127.0.0.1");
    auto *portField = qobject_cast<QSpinBox *>(Field(win, "Порт сервера TCP/IP"));
    ASSERT_NE(portField, nullptr);
    TypeInto(portField, QString::number(port));
    // Leaving the field makes the spin box settle on the typed text as its value.
    QTest::keyClick(portField, Qt::Key_Tab);
    EXPECT_EQ(portField->value(), port);

    // The click returns only after both boxes are closed: the question, answered "Да", and then
    // the notice with its one button.
    const QList<Box> boxes = Answer({"Да", ""}, [&] { Click(Button(win, "Сохранить")); });
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].Text, "Сохранить настройки?");
    EXPECT_EQ(boxes[0].Buttons, (QStringList{"Да", "Нет"}));
    EXPECT_EQ(boxes[1].Text, "Сохранено!");

    // Start: the panel from the pass database.
    Click(Button(win, "Запустить"));
    ASSERT_TRUE(WaitUntil([&] { return !w.RowText("Главный").isEmpty(); }, 5000))
        << w.form->MessagePane->toPlainText().toStdString();
    EXPECT_FALSE(Button(win, "Запустить")->isEnabled());

    sim::TControllerSimulator turnstile, gate;
    // The first address is the controller's own and must be the one in its TURNSTYLES row; the
    // last is the server's, as typed on the settings page.
    ASSERT_TRUE(turnstile.ConnectTcp(QHostAddress("127.0.0.2"), port, QHostAddress("127.0.0.1")));
    ASSERT_TRUE(gate.ConnectTcp(QHostAddress("127.0.0.3"), port, QHostAddress("127.0.0.1")));
    turnstile.Ping("001A");
    gate.Ping("002G");
    ASSERT_TRUE(WaitUntil([&] { return w.RowText("Главный") == "Главный [Ожил]" && w.RowText("Ворота") == "Ворота [Ожил]"; }))
        << w.RowText("Главный").toStdString() << " / " << w.RowText("Ворота").toStdString();
    EXPECT_TRUE(WaitUntil([&] { return w.Entry("127.0.0.2") == "Живой"; })) << w.Entry("127.0.0.2").toStdString();

    // A known card passes; a blocked card is refused at the gate.
    turnstile.Card("001A", "0012345678");
    // The passage is reported only once the gate has been told to open, in the order a controller
    // would see it.
    ASSERT_TRUE(WaitUntil([&] { return turnstile.Count("001A", "GO") == 1; }));
    turnstile.PassageStarted("001A");
    turnstile.PassageDone("001A");
    ASSERT_TRUE(WaitUntil([&] { return w.RowText("Главный") == "Главный [Прошел...]"; })) << w.RowText("Главный").toStdString();
    gate.Card("002G", "0099999999");
    ASSERT_TRUE(WaitUntil([&] { return gate.Count("002G", "PH") == 1; })) << gate.Commands("002G").join(' ').toStdString();
    // The PH has arrived, so the card has been decided; no GO here means a refusal and not an
    // answer still on its way.
    EXPECT_EQ(gate.Count("002G", "GO"), 0);
    ASSERT_TRUE(WaitUntil([&] { return w.RowText("Ворота") == "Ворота [Запрешено...]"; })) << w.RowText("Ворота").toStdString();

    // Two pings later both rows still show their decision.
    for (int i = 0; i < 2; ++i) {
        // The ECHO count stays above zero after the first answer and cannot tell one ping from the
        // next. Only a growing number of frames shows that this round's ping was answered.
        const int frames = int(turnstile.Frames.size());
        turnstile.Ping("001A");
        gate.Ping("002G");
        ASSERT_TRUE(
            WaitUntil([&] { return turnstile.Count("001A", "ECHO") > 0 && int(turnstile.Frames.size()) > frames; }));
    }
    // The loop waits for the turnstile alone. The pause gives the gate's ping, too, time to change
    // a row if it were going to.
    QTest::qWait(200);
    EXPECT_EQ(w.RowText("Главный"), "Главный [Прошел...]");
    EXPECT_EQ(w.RowText("Ворота"), "Ворота [Запрешено...]");
    EXPECT_EQ(w.Row("Ворота")->StateIndex(), TAppTestForm::PicRefused);
    // What the rows show: the refused gate red, the passed turnstile green.
    EXPECT_GT(w.PictureColour("Ворота").red(), 150);
    EXPECT_LT(w.PictureColour("Ворота").green(), 100);
    // Compares the two channels with each other, so the exact shade of green does not matter as
    // long as green leads red by more than 40.
    EXPECT_GT(w.PictureColour("Главный").green(), w.PictureColour("Главный").red() + 40);
    // The protocol stays in the day log.
    const QString pane = w.form->MessagePane->toPlainText();
    EXPECT_FALSE(pane.contains("PING")) << pane.toStdString();
    EXPECT_FALSE(pane.contains("LOG -- ")) << pane.toStdString();

    // A controller that dies is shown lost at once and comes back when it reconnects.
    QElapsedTimer lost;
    lost.start();
    // abort cuts the connection at once, without an orderly close. The timer is already running,
    // so the time measured includes the cut.
    turnstile.Socket()->abort();
    ASSERT_TRUE(WaitUntil([&] { return w.RowText("Главный") == "Главный [Отключено]"; }, 2000))
        << w.RowText("Главный").toStdString();
    EXPECT_LT(lost.elapsed(), 2000);
    // Read without waiting: the list must already say so by the time the row does.
    EXPECT_EQ(w.Entry("127.0.0.2"), "Отключился");
    EXPECT_EQ(w.Row("Главный")->StateIndex(), TAppTestForm::PicLost);
    // Lost: grey, neither red nor green.
    const QColor lostColour = w.PictureColour("Главный");
    // Grey means that the channels lie close together. A colour of 128, 130, 125 gives 2 + 5 = 7,
    // while a red of 200, 30, 30 gives 170 and fails.
    EXPECT_LT(qAbs(lostColour.red() - lostColour.green()) + qAbs(lostColour.green() - lostColour.blue()), 60)
        << lostColour.name().toStdString();
    // Losing one controller must leave the row of the other as it was.
    EXPECT_EQ(w.RowText("Ворота"), "Ворота [Запрешено...]");
    ASSERT_TRUE(turnstile.ConnectTcp(QHostAddress("127.0.0.2"), port, QHostAddress("127.0.0.1")));
    turnstile.Ping("001A");
    ASSERT_TRUE(WaitUntil([&] { return w.RowText("Главный") == "Главный [Ожил]"; })) << w.RowText("Главный").toStdString();
    EXPECT_TRUE(WaitUntil([&] { return w.Entry("127.0.0.2") == "Живой"; })) << w.Entry("127.0.0.2").toStdString();

    // Today's pass log: times alone, statuses and events named in Russian.
    auto *tabs = w.form->BottomPages->tabBar();
    // The tab is found by its text and clicked on the tab bar itself, because tabRect counts from
    // the bar's own corner.
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "Журнал событий")
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
    QTableWidget *grid = w.form->LogGrid;
    ASSERT_TRUE(grid->isVisible());
    ASSERT_GE(grid->rowCount(), 2);
    QStringList statuses, events;
    for (int r = 0; r < grid->rowCount(); ++r) {
        // Of the columns, 0 holds the event, 4 the status, 5 the date and 6 the time. Texts are
        // gathered over all rows and looked for afterwards, so the order of the rows does not
        // matter.
        events << grid->item(r, 0)->text();
        statuses << grid->item(r, 4)->text();
        const QString time = grid->item(r, 6)->text();
        // Takes "9:05", "09:05:33" or "9:05 PM", with room for a zone name at the end. The pattern
        // covers the whole cell, so a date in front of the time fails it.
        EXPECT_TRUE(QRegularExpression("^\\d{1,2}:\\d{2}(:\\d{2})?(\\s?[AP]M)?(\\s\\S+)?$").match(time).hasMatch()) << time.toStdString();
        EXPECT_FALSE(time.contains("1899"));
        EXPECT_EQ(grid->item(r, 5)->text(), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    }
    EXPECT_TRUE(statuses.contains("Разрешено")) << statuses.join(',').toStdString();
    EXPECT_TRUE(statuses.contains("Запрещено")) << statuses.join(',').toStdString();
    EXPECT_TRUE(events.contains("Карта")) << events.join(',').toStdString();
    EXPECT_TRUE(events.contains("Проход")) << events.join(',').toStdString();
    w.form->grab().save(screenshot::ShotPath("vilsrv-walk.png"));

    // Stopped: nothing reads as alive.
    Click(Button(win, "Остановить"));
    // Read straight after the click: stopping has to be complete, list and panel included, when
    // the button's handler returns.
    EXPECT_EQ(w.Entry("127.0.0.2"), "Отключено");
    EXPECT_EQ(w.Entry("127.0.0.3"), "Отключено");
    EXPECT_EQ(w.Row("Ворота")->StateIndex(), TAppTestForm::PicLost);
    EXPECT_FALSE(w.form->DM().BellDatabase->Connected());
}

// Settings an installer left beside the program are the defaults: the page shows them,
// "Сохранить" writes the user's own copy and leaves the program's folder as it was, and
// the server then runs on the user's values.
TEST(TurnstileDeskWalk, SaveWritesTheUsersCopyOnly)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("turnstile_desk_gui_tests");
    const quint16 port = FreePort();
    ASSERT_NE(port, 0);
    Walk w("ServerType=1\nNetAddress=127.0.0.9\nNetPort=" + QByteArray::number(port) + "\n", Walk::BesideProgram);
    QWidget *win = w.form.get();
    auto *database = qobject_cast<QLineEdit *>(Field(win, "База данных"));
    auto *address = qobject_cast<QLineEdit *>(Field(win, "Адрес сервера TCP/IP"));
    auto *portField = qobject_cast<QSpinBox *>(Field(win, "Порт сервера TCP/IP"));
    ASSERT_TRUE(database && address && portField);
    EXPECT_EQ(database->text(), w.db.Name());
    EXPECT_EQ(address->text(), "127.0.0.9");
    EXPECT_EQ(portField->value(), port);
    // Showing the defaults must not create the user's copy; only saving may.
    EXPECT_FALSE(QFileInfo::exists(w.user.SettingFile()));

    const QString beside = w.dir.filePath("setting.ini");
    // The folder is remembered in three ways: the bytes of the file, its time and the list of
    // names. The time catches a rewrite with equal contents, and the list, hidden names included,
    // catches a file left behind.
    const QByteArray defaults = ReadBytes(beside);
    const QDateTime modified = QFileInfo(beside).lastModified();
    const QStringList files = QDir(w.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    TypeInto(address, "127.0.0.7");
    const QList<Box> boxes = Answer({"Да", ""}, [&] { Click(Button(win, "Сохранить")); });
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].Text, "Сохранено!");

    const TAppSetting saved = TAppSetting::Load(w.user.SettingFile());
    EXPECT_EQ(saved.NetAddress, "127.0.0.7");
    // Only the address was typed. The port and the database come from the defaults by way of the
    // page, so the user's copy holds the untouched values as well.
    EXPECT_EQ(saved.NetPort, port);
    EXPECT_EQ(saved.DataBase, w.db.Name());
    EXPECT_EQ(ReadBytes(beside), defaults);
    EXPECT_EQ(QFileInfo(beside).lastModified(), modified);
    EXPECT_EQ(QDir(w.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), files);

    // Started, the controller server listens where the user's copy says.
    Click(Button(win, "Запустить"));
    ASSERT_TRUE(WaitUntil([&] { return !w.RowText("Главный").isEmpty(); }, 5000))
        << w.form->MessagePane->toPlainText().toStdString();
    sim::TControllerSimulator turnstile;
    ASSERT_TRUE(turnstile.ConnectTcp(QHostAddress("127.0.0.2"), port, QHostAddress("127.0.0.7")));
    turnstile.Ping("001A");
    EXPECT_TRUE(WaitUntil([&] { return w.Entry("127.0.0.2") == "Живой"; })) << w.Entry("127.0.0.2").toStdString();
    Click(Button(win, "Остановить"));
}

// Without a tray a hidden window could not be found again: "Скрыть" minimises it.
TEST(TurnstileDeskWalk, HideWithoutATrayMinimises)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("turnstile_desk_gui_tests");
    Walk w;
    // The behaviour under test belongs to a desktop without a tray, so the test ends here on one
    // that has it.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    Click(Button(w.form.get(), "Скрыть"));
    // To Qt a minimised window is still shown, so both checks are needed to tell minimising from
    // hiding.
    EXPECT_FALSE(w.form->isHidden());
    EXPECT_TRUE(w.form->isMinimized());
}

// Failures reach staff as errors, in Russian, naming what failed; questions have their
// buttons in the interface language; nothing is written when a value cannot work.
TEST(TurnstileDeskWalk, ErrorsNameWhatFailed)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("turnstile_desk_gui_tests");
    Walk w;
    QWidget *win = w.form.get();
    w.form->grab().save(screenshot::ShotPath("vilsrv-settings.png"));
    // The folder "gone" is never created, so the path is well formed but leads to no file.
    const QString missing = w.dir.filePath("gone/pass.fdb");
    TypeInto(Field(win, "База данных"), missing);
    QList<Box> boxes = Answer({""}, [&] { Click(Button(win, "Тест")); });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].Text, "Файл базы данных не найден: " + missing);
    EXPECT_TRUE(Button(win, "Тест")->isEnabled());

    // A database that is missing does not prevent saving: question and notice come as usual, and
    // the failure shows at the start.
    boxes = Answer({"Да", ""}, [&] { Click(Button(win, "Сохранить")); });
    ASSERT_EQ(boxes.size(), 2);
    boxes = Answer({""}, [&] { Click(Button(win, "Запустить")); });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].Text, "Файл базы данных не найден: " + missing);
    EXPECT_TRUE(w.form->MessagePane->toPlainText().contains("Файл базы данных не найден: " + missing));
    // The reason given to staff is the program's own Russian text, without the English wording of
    // a system error.
    EXPECT_FALSE(w.form->MessagePane->toPlainText().contains("No such file"));

    // An address that is none: said, and nothing saved.
    auto *transport = qobject_cast<QComboBox *>(Field(win, "Подключение контроллеров"));
    Click(transport);
    ASSERT_TRUE(WaitUntil([&] { return transport->view()->isVisible(); }, 2000));
    QTest::keyClick(transport->view(), Qt::Key_Down);
    QTest::keyClick(transport->view(), Qt::Key_Return);
    TypeInto(Field(win, "Адрес сервера TCP/IP"), "300.1.1.1");
    const QByteArray before = ReadBytes(w.user.SettingFile());
    // Two empty reads would be equal as well, so the comparison below means something only if the
    // file has content.
    ASSERT_FALSE(before.isEmpty());
    boxes = Answer({""}, [&] { Click(Button(win, "Сохранить")); });
    // A single box: the address is refused before the question whether to save is asked. 300 is
    // above 255, the most one part of an IPv4 address can hold.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes[0].Text.contains("300.1.1.1")) << boxes[0].Text.toStdString();
    EXPECT_EQ(ReadBytes(w.user.SettingFile()), before);
}

// The settings that change what the gates do: the emergency opening is shown above the
// panel; a hand-opening asks first when the settings say so.
TEST(TurnstileDeskWalk, EmergencyShownAndHandOpenConfirmed)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("turnstile_desk_gui_tests");
    const quint16 port = FreePort();
    Walk w("ServerType=1\nNetAddress=127.0.0.1\nNetPort=" + QByteArray::number(port) +
           "\nGatesOpenForAll=1\nConfirmHandOpen=1\n");
    QWidget *win = w.form.get();
    EXPECT_TRUE(Visible<QCheckBox>(win, [](QCheckBox *c) { return c->text() == "Ворота открыты для всех (аварийный режим)"; })->isChecked());
    Click(Button(win, "Запустить"));
    ASSERT_TRUE(WaitUntil([&] { return !w.RowText("Главный").isEmpty(); }, 5000));
    EXPECT_TRUE(w.form->EmergencyNote->isVisible());
    EXPECT_EQ(w.form->EmergencyNote->text(), "Аварийный режим: ворота открываются для всех без проверки карт");
    w.form->grab().save(screenshot::ShotPath("vilsrv-emergency.png"));

    sim::TControllerSimulator turnstile;
    ASSERT_TRUE(turnstile.ConnectTcp(QHostAddress("127.0.0.2"), port, QHostAddress("127.0.0.1")));
    turnstile.Ping("001A");
    // The echo shows that the connection works in both directions; without it, a GO that never
    // came would prove nothing about the answer "Нет".
    ASSERT_TRUE(WaitUntil([&] { return turnstile.Count("001A", "ECHO") == 1; }));
    QList<Box> boxes = Answer({"Нет"}, [&] { Click(w.Row("Главный")->ButtonA->Peer()); });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].Text, "Открыть проход 001A вручную?");
    EXPECT_EQ(boxes[0].Buttons, (QStringList{"Да", "Нет"}));
    // Gives a GO sent in spite of "Нет" time to arrive before the count is read.
    QTest::qWait(300);
    EXPECT_EQ(turnstile.Count("001A", "GO"), 0);
    Answer({"Да"}, [&] { Click(w.Row("Главный")->ButtonA->Peer()); });
    // Exactly one GO in all, so it comes from the press answered "Да".
    ASSERT_TRUE(WaitUntil([&] { return turnstile.Count("001A", "GO") == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return w.RowText("Главный") == "Главный [Открыто вручную...]"; })) << w.RowText("Главный").toStdString();
    EXPECT_EQ(w.Row("Главный")->StateIndex(), TAppTestForm::PicHandOpen);
}
