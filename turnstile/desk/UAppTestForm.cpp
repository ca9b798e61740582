// TAppTestForm: the desk window with its controller list, buttons, settings page, turnstile panel,
// messages and pass log.
#include "turnstile/desk/UAppTestForm.h"
#include "platform/db/FIBError.h"
#include "platform/forms/Application.h"
#include "platform/forms/WindowPlacement.h"
#include "platform/rtl/DroppedError.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/DateUtils.h"
#include "turnstile/app/PassDatabase.h"
#include "turnstile/link/ControllerLine.h"
#include <QApplication>
#include <QCryptographicHash>
#include <QLocale>
#include <QSpinBox>
#include <QStandardPaths>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vel {

namespace {

// Runs the desk window of the turnstile program: it shows what the data module reports and turns
// clicks and settings into calls on it. Reports come in through the callbacks set in the
// constructor; a device status goes to CheckStatus, which updates the controller list and the
// panel row that owns the gate. Starting, by button or by timer, reloads the settings, checks the
// connections and builds the panel only on success. A hand opening runs the other way, from a
// panel button through HandOpen into the device as a protocol line. The controls must exist before
// the callbacks can fire, and the data module must be gone before the panel is freed.
const QStringList CodePages = {"ASCII", "CYRL", "DOS437", "DOS850", "DOS852", "DOS857", "DOS860", "DOS861",
                               "DOS863", "DOS865", "DOS866", "EUCJ_0208", "ISO8859_1", "ISO8859_2", "NEXT",
                               "NONE", "OCTETS", "SJIS_0208", "UNICODE_FSS", "WIN1250", "WIN1251", "WIN1252",
                               "WIN1253", "WIN1254", ""};

// Looks the status up with exact case and falls back to the text passed as current. A status
// without an entry, such as Wait-Card, therefore leaves a list line reading as it did.
QString StateText(const QString &status, const QString &current)
{
    static const QHash<QString, QString> texts = {
        {"NOANSWER", "Не отвечает"}, {"TIMEOUT", "Не прошел"},   {"FINISH", "Прошел"},
        {"CLOSE", "Запрешено"},      {"PROGRESS", "Движение"},   {"OPEN", "Открыто"},
        {"PING", "Живой"},           {"NOPING", "Отключено"},    {"CONNECTED", "Подключился"},
        {"DISCONNECTED", "Отключился"}, {"CROSS", "ALARM"}};
    return texts.value(status, current);
}

// The state picture and message of a status; false when the status changes no picture.
bool StatePicture(const QString &status, bool gateA, bool byHand, int &picture, QString &message)
{
    using F = TAppTestForm;
    // The two output arguments are written only when a status matches; after a false return they
    // still hold the caller's values.
    const QString s = status;
    if (s == "CONNECTED" || s == "PING") {
        picture = F::PicAlive;
        message = "Ожил";
    } else if (s == "DISCONNECTED" || s == "NOPING") {
        picture = F::PicLost;
        message = "Отключено";
    } else if (s == "NOANSWER") {
        picture = F::PicLost;
        message = "Не отвечает...";
    } else if (s == "TIMEOUT") {
        picture = F::PicTimeout;
        message = "Не прошел...";
    } else if (s == "FINISH") {
        picture = F::PicPassed;
        message = "Прошел...";
    } else if (s == "CLOSE") {
        picture = F::PicRefused;
        message = "Запрешено...";
    } else if (s == "PROGRESS") {
        // Movement and opening have one picture per side, so the caller must know which gate of
        // the row the status belongs to.
        picture = gateA ? F::PicProgressA : F::PicProgressB;
        message = "Движение...";
    } else if (s == "OPEN" && byHand) {
        // Must stand before the plain OPEN branch, which would otherwise take hand openings too.
        picture = F::PicHandOpen;
        message = "Открыто вручную...";
    } else if (s == "OPEN") {
        picture = gateA ? F::PicOpenA : F::PicOpenB;
        message = "Открыто...";
    } else if (s.compare("AntiPanic", Qt::CaseInsensitive) == 0) {
        // This status and Wait-Card are compared without regard to case; the ones above must match
        // exactly.
        picture = F::PicPanic;
        message = "Паника...";
    } else if (s.compare("Wait-Card", Qt::CaseInsensitive) == 0) {
        picture = F::PicAlive;
        // Waiting for a card shows the alive picture with an empty message, which replaces the
        // text of the last decision.
        message.clear();
    } else
        return false;
    return true;
}

// Link states: a row keeps the last decision through them until the next card.
bool LinkStatus(const QString &status)
{
    // DISCONNECTED and NOPING are left out on purpose of the rule in CheckStatus: losing the link
    // does replace a decision on show.
    return status == QLatin1String("PING") || status == QLatin1String("CONNECTED");
}

// Names of the pass log's events and statuses as the pass database writes them.
QString EventName(const QString &code)
{
    static const QHash<QString, QString> names = {{"R", "Карта"}, {"H", "Открыто вручную"},
                                                  {"F", "Не прошел"}, {"G", "Проход"}};
    // Spaces around the code are ignored for the lookup, so "R " still gives "Карта". A code that
    // is not listed comes back exactly as it was passed.
    return names.value(code.trimmed(), code);
}

QString StatusName(const QString &status)
{
    static const QHash<QString, QString> names = {
        {"UNKNOWN", "Карта не найдена"}, {"REFUSED", "Запрещено"}, {"ALLOWED", "Разрешено"},
        {"PASSED", "Прошел"},            {"TIMEOUT", "Не прошел"}, {"HAND", "Открыто вручную"}};
    // Case is ignored here as well as spaces: " passed" is found as PASSED. An unlisted status is
    // shown unchanged.
    return names.value(status.trimmed().toUpper(), status);
}

// The serial devices of this machine, in name order (ttyS2 before ttyS10).
QStringList SerialPortsPresent()
{
    QStringList ports;
    const QDir dev(QStringLiteral("/dev"));
    // QDir::System is needed because device nodes are not regular files and would be missing from
    // the list without it.
    for (const QString &name : dev.entryList({QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
                                             QDir::System | QDir::Files))
        ports << dev.filePath(name);
    QCollator order;
    order.setNumericMode(true);
    std::sort(ports.begin(), ports.end(), order);
    return ports;
}

// Returns a box without a parent; the form layout that receives it takes it over. Several callers
// store the current index in the settings, so the order of their items is part of the stored
// format.
QComboBox *Choice(const QStringList &items, bool editable = false)
{
    auto *c = new QComboBox;
    c->addItems(items);
    c->setEditable(editable);
    return c;
}

} // namespace

// Builds the controls first, then the data module with its callbacks, then the panel, and only
// then fills the controls and enables the automatic start. Callbacks write into the message pane,
// the list and the buttons, so this order matters. A null clock means the system clock.
TAppTestForm::TAppTestForm(const QString &programPath, Clock *clock, QWidget *parent)
    : QWidget(parent), FClock(clock ? *clock : Clock::System()), FAutoStart(FClock.NewTimer(AutoStartInterval))
{
    // The handlers below put their questions and messages through these three members and do not
    // open a box themselves. Any answer other than Yes counts as a refusal.
    Ask = [this](const QString &q) {
        return ShowMessage(this, QMessageBox::Question, q, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    Inform = [this](const QString &t) { ShowMessage(this, QMessageBox::Information, t, QMessageBox::Ok); };
    Fail = [this](const QString &t) { ShowMessage(this, QMessageBox::Critical, t, QMessageBox::Ok); };
    setWindowTitle(Title);
    BuildControls();
    FDM = std::make_unique<TAppDM>(programPath, &FClock);
    FDM->DeskBuild = true;
    FDM->OnDisplay = [this](const QString &line) { Display(line); };
    FDM->OnRunning = [this](bool running) { SetRunning(running); };
    FDM->OnDeskConnectorLog = [this](QObject *, const QString &s) { ConnectorLog(s); };
    // Mind the order: the card arrives before the status here, but CheckStatus takes the status
    // first and the card last. Two of the values are not used.
    FDM->OnDeskStatus = [this](QObject *, const QVariant &name, const QVariant &ip, const QVariant &device,
                               const QVariant &, const QVariant &card, const QVariant &s1, const QVariant &) {
        CheckStatus(name.toString(), ip.toString(), device.toString(), s1.toString(), card.toString());
    };
    // The panel with its own pictures and glyphs.
    FTurnStyler = new TTurnStyler(nullptr);
    FTurnStyler->ButtonSize = 80;
    FTurnStyler->DefaultImage = -1;
    FTurnStyler->SetScrollBox(NewHostedScrollBox(PanelBox, FTurnStyler));
    // The row itself is not needed: the address and the gate of the pressed side are enough to
    // open it.
    FTurnStyler->OnTurnStylerBtnClick =
        TTurnStylerBtnClick::FromFunction([this](TTurnStylerItem *, const Variant &, const Variant &ip,
                                                 const Variant &gate) { HandOpen(ip.AsString(), gate.AsString()); });

    const TAppSetting s = FDM->ReadSetting();
    SettingToControls(s);
    // Each tick reads the settings again, so a corrected file is picked up without a restart. The
    // timer stays enabled until the check succeeds; then it is switched off and the panel built
    // once. Unlike StartClick, a failed try opens no message box, which would otherwise come back
    // with each tick.
    FAutoStart->OnTimer = [this] {
        FDM->LoadSetting();
        if (FDM->CheckConnction()) {
            FAutoStart->SetEnabled(false);
            BuildPanel();
        }
    };
    FAutoStart->SetEnabled(s.AutoStart);

    // FTray is set only when the desktop has a tray. The hide button and its tooltip both depend
    // on that pointer.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        FTray = new QSystemTrayIcon(QIcon(QPixmap::fromImage(TTurnStylerPictures::States().at(PicAlive))), this);
        auto *menu = new QMenu(this);
        menu->addAction(QStringLiteral("Открыть"), this, [this] { show(); });
        menu->addAction(QStringLiteral("Завершить работу"), this, [this] { Quit(); });
        FTray->setContextMenu(menu);
        FTray->show();
    }
    // Without a tray a hidden window could not be brought back: "Скрыть" minimises.
    HideButton->setToolTip(FTray ? QStringLiteral("Убрать окно в область уведомлений")
                                 : QStringLiteral("Свернуть окно (области уведомлений нет)"));
}

TAppTestForm::~TAppTestForm()
{
    // The data module closes everything as it goes; the window is no longer told.
    FDM->DeskBuild = false;
    // Must come before the panel is freed, since closing can still reach code that works on panel
    // rows.
    FDM.reset();
    // The panel was created with nullptr in the constructor, so it is freed by hand.
    FTurnStyler->Free();
}

// Creates the widgets without parents and hands them to layouts and splitters, which end up under
// this window. No setting is read here; SettingToControls fills the fields later, and the signals
// connected here then keep the enabled states in step.
void TAppTestForm::BuildControls()
{
    ControllerList = new QTreeWidget;
    ControllerList->setHeaderLabels({QStringLiteral("IP"), QStringLiteral("Состояние")});
    ControllerList->setRootIsDecorated(false);
    ControllerList->setMinimumWidth(200); // an address and its state stay readable

    StartButton = new QPushButton(QStringLiteral("Запустить"));
    StopButton = new QPushButton(QStringLiteral("Остановить"));
    SettingsButton = new QPushButton(QStringLiteral("Настройка"));
    HideButton = new QPushButton(QStringLiteral("Скрыть"));
    LogButton = new QPushButton(QStringLiteral("Log"));
    // The window starts in the stopped state; from then on SetRunning switches the buttons.
    StopButton->setEnabled(false);
    auto *bar = new QHBoxLayout;
    for (QPushButton *b : {StartButton, StopButton, SettingsButton, HideButton, LogButton})
        bar->addWidget(b);
    bar->addStretch(1);
    connect(StartButton, &QPushButton::clicked, this, [this] { StartClick(); });
    connect(StopButton, &QPushButton::clicked, this, [this] { StopClick(); });
    connect(SettingsButton, &QPushButton::clicked, this, [this] { SettingsClick(); });
    connect(HideButton, &QPushButton::clicked, this, [this] {
        // Tested at the click and not while building, because the tray icon is created only after
        // this method has run.
        if (FTray)
            hide();
        else
            showMinimized();
    });
    connect(LogButton, &QPushButton::clicked, this, [this] { LogClick(); });

    // Settings page.
    AutoConnect = new QCheckBox(QStringLiteral("Автоподключение при старте"));
    // The index is stored as ServerType: 0 none, 1 TCP/IP, 2 serial port. portInUse compares with
    // 1 and 2, so entries may not be reordered.
    Transport = Choice({"None", "Server TCP\\IP", "Server Com Port"});
    // Editable so that a stored port whose device is absent at the moment can still be shown and
    // saved again; a fixed list would not take the unknown name.
    ComPortName = Choice(SerialPortsPresent(), true);
    // Saved by index as RFIDConvert, so the order is fixed here too.
    Convert = Choice({"none", "Decimal to hex", "Copy from 2 symbol", "Copy from 3 symbol", "Copy from 4 symbol",
                      "Copy from 5 symbol", "Copy from 6 symbol", "Copy from 7 symbol"});
    UseScreen = new QCheckBox(QStringLiteral("Использовать экран сообщений"));
    Language = Choice({"Russian", "Ukraine", "English"});
    NetAddress = new QLineEdit;
    NetAddress->setToolTip(QStringLiteral("0.0.0.0: на всех адресах этой машины"));
    NetPort = new QSpinBox;
    // The spin box clamps to this range: a stored port of 0 would appear as 1 and be saved as 1.
    NetPort->setRange(1, 65535);
    GatesOpenForAll = new QCheckBox(QStringLiteral("Ворота открыты для всех (аварийный режим)"));
    ProtocolOnScreen = new QCheckBox(QStringLiteral("Строки протокола в панели сообщений"));
    ConfirmHandOpen = new QCheckBox(QStringLiteral("Спрашивать перед открытием вручную"));
    auto *behaviour = new QGroupBox(QStringLiteral("Поведение"));
    auto *bf = new QFormLayout(behaviour);
    bf->addRow(AutoConnect);
    bf->addRow(QStringLiteral("Подключение контроллеров"), Transport);
    bf->addRow(QStringLiteral("Последовательный порт"), ComPortName);
    bf->addRow(QStringLiteral("Адрес сервера TCP/IP"), NetAddress);
    bf->addRow(QStringLiteral("Порт сервера TCP/IP"), NetPort);
    bf->addRow(QStringLiteral("Преобразовать номер карты по алгоритму"), Convert);
    bf->addRow(UseScreen);
    bf->addRow(QStringLiteral("Язык сообщений"), Language);
    bf->addRow(GatesOpenForAll);
    bf->addRow(ConfirmHandOpen);
    bf->addRow(ProtocolOnScreen);
    // The serial port matters only for controllers on the serial line, address and port
    // only for controllers over TCP/IP.
    const auto portInUse = [this] {
        ComPortName->setEnabled(Transport->currentIndex() == 2);
        NetAddress->setEnabled(Transport->currentIndex() == 1);
        NetPort->setEnabled(Transport->currentIndex() == 1);
    };
    connect(Transport, &QComboBox::currentIndexChanged, this, portInUse);
    // Called once by hand because the signal comes only on a change. The box already stands at
    // index 0, so loading a stored 0 would send nothing and leave all three fields enabled.
    portInUse();

    Protocol = Choice({"Local", "NetBEUI", "Novell SPX", "TCP/IP"});
    Server = new QLineEdit;
    Server->setPlaceholderText(QStringLiteral("имя или адрес сервера"));
    Database = new QLineEdit;
    User = new QLineEdit;
    Password = new QLineEdit;
    Password->setEchoMode(QLineEdit::Password);
    // Editable like the port, so a character set missing from the list survives loading and
    // saving.
    CodePage = Choice(CodePages, true);
    TestButton = new QPushButton(QStringLiteral("Тест"));
    connect(TestButton, &QPushButton::clicked, this, [this] { TestClick(); });
    auto *database = new QGroupBox(QStringLiteral("База данных"));
    auto *df = new QFormLayout(database);
    df->addRow(QStringLiteral("Протокол"), Protocol);
    df->addRow(QStringLiteral("Сервер"), Server);
    df->addRow(QStringLiteral("База данных"), Database);
    df->addRow(QStringLiteral("Пользователь"), User);
    df->addRow(QStringLiteral("Пароль"), Password);
    df->addRow(QStringLiteral("Кодировка"), CodePage);
    df->addRow(TestButton);
    Database->setMinimumWidth(Database->fontMetrics().horizontalAdvance(QString(28, u'x'))); // room for a path
    Database->setToolTip(QStringLiteral("Локально: путь к файлу базы (создаётся при первом запуске, если папка есть); "
                                        "на сервере: путь или псевдоним базы на нём"));
    // A local database needs no server name.
    const auto serverInUse = [this] { Server->setEnabled(Protocol->currentIndex() != 0); };
    connect(Protocol, &QComboBox::currentIndexChanged, this, serverInUse);
    // Same reason as for the transport: index 0, Local, is already current and loading it sends no
    // signal.
    serverInUse();
    SaveButton = new QPushButton(QStringLiteral("Сохранить"));
    connect(SaveButton, &QPushButton::clicked, this, [this] { SaveClick(); });
    auto *settings = new QWidget;
    settings->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *sl = new QVBoxLayout(settings);
    auto *groups = new QHBoxLayout;
    groups->addWidget(behaviour, 0, Qt::AlignTop);
    groups->addWidget(database, 0, Qt::AlignTop);
    sl->addLayout(groups);
    sl->addWidget(SaveButton, 0, Qt::AlignLeft);

    PanelBox = new QWidget;
    EmergencyNote = new QLabel(QStringLiteral("Аварийный режим: ворота открываются для всех без проверки карт"));
    EmergencyNote->setStyleSheet(QStringLiteral("background-color: rgb(208,49,45); color: white; font-weight: bold; padding: 4px;"));
    EmergencyNote->setWordWrap(true);
    EmergencyNote->hide();
    auto *panelPage = new QWidget;
    auto *pl = new QVBoxLayout(panelPage);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(EmergencyNote);
    pl->addWidget(PanelBox, 1);
    // Pages are chosen by number elsewhere: 0 settings, 1 panel, 2 blank. BuildPanel, StopClick
    // and SettingsClick rely on this order.
    Pages = new QStackedWidget;
    Pages->addWidget(settings);
    Pages->addWidget(panelPage);
    Pages->addWidget(new QWidget); // no page shown

    MessagePane = new QPlainTextEdit;
    MessagePane->setReadOnly(true);
    // The seven columns must match, in number and order, the cells that RefreshLogGrid fills.
    LogGrid = new QTableWidget(0, 7);
    LogGrid->setHorizontalHeaderLabels({"Событие", "Устройство", "Карточка", "Описание", "Статус", "Дата", "Время"});
    BottomPages = new QTabWidget;
    BottomPages->addTab(MessagePane, QStringLiteral("Панель сообщений"));
    BottomPages->addTab(LogGrid, QStringLiteral("Журнал событий"));
    // The log is queried when its tab is opened, index 1. Events that arrive while it is showing
    // appear after the tab is chosen again.
    connect(BottomPages, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1)
            RefreshLogGrid();
    });

    // Kept in a member because BuildPanel changes the division once there are rows to show.
    auto *right = PageSplit = new QSplitter(Qt::Vertical);
    right->addWidget(Pages);
    right->addWidget(BottomPages);
    // Room to spare goes to the messages and the log, not below the settings; the panel
    // takes more once it is built.
    right->setStretchFactor(0, 0);
    right->setStretchFactor(1, 1);
    auto *main = new QSplitter(Qt::Horizontal);
    main->addWidget(ControllerList);
    main->addWidget(right);
    main->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(main, 1);
    resize(900, 640);
}

// Reached through the data module's OnRunning. Start and settings are available only while
// stopped, and stop only while running. The states are reset only on the step from running to
// stopped, so a repeated stop report changes no row.
void TAppTestForm::SetRunning(bool running)
{
    StartButton->setEnabled(!running);
    StopButton->setEnabled(running);
    SettingsButton->setEnabled(!running);
    // A stopped server hears no controller: nothing may read as alive.
    if (FRunning && !running) {
        for (int i = 0; i < ControllerList->topLevelItemCount(); ++i)
            ControllerList->topLevelItem(i)->setText(1, StateText(QStringLiteral("NOPING"), {}));
        for (int i = 0; i < FTurnStyler->Count(); ++i) {
            TTurnStylerItem *item = FTurnStyler->Items(i);
            // One gate is enough to address a row, so side B is used only when A is empty. A row
            // with neither cannot be found by gate and is skipped.
            const QString gate = item->GateA().isEmpty() ? item->GateB() : item->GateA();
            if (!gate.isEmpty())
                FTurnStyler->Setitemstate(gate, PicLost, QStringLiteral("Отключено"));
        }
    }
    // Set last, because the test above needs the previous value.
    FRunning = running;
}

// Puts the newest line at the top and keeps the pane short, so old lines fall off at the bottom.
void TAppTestForm::Display(const QString &line)
{
    QTextDocument *doc = MessagePane->document();
    // Blocks count from 0, so with 201 lines the cut starts at the 51st and runs to the end. The
    // 50 newest lines stay, and the line added below makes 51.
    if (doc->blockCount() > 200) {
        QTextCursor cut(doc->findBlockByNumber(50));
        cut.movePosition(QTextCursor::StartOfBlock);
        cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
        cut.deletePreviousChar(); // the line break ending line 50
    }
    QTextCursor top(doc);
    top.movePosition(QTextCursor::Start);
    // The first line gets no line break, which would leave an empty line at the bottom.
    top.insertText(doc->isEmpty() ? line : line + u'\n');
    // Moving the pane's own cursor to the inserted text brings the view back to the top if the
    // user had scrolled down.
    MessagePane->setTextCursor(top);
    MessagePane->ensureCursorVisible();
}

void TAppTestForm::ConnectorLog(const QString &text)
{
    if (!text.startsWith(QLatin1String("IP")))
        return;
    const QString caption = text.mid(2);
    for (int i = 0; i < ControllerList->topLevelItemCount(); ++i)
        if (ControllerList->topLevelItem(i)->text(0).startsWith(caption))
            return;
    new QTreeWidgetItem(ControllerList, {caption, QStringLiteral("В сети")});
}

// Handles one status report. Events for a whole address go to ConnectionEvent; the rest must name
// a gate found on the panel. The controller list is updated first, then the row, unless the row is
// to keep its last decision.
void TAppTestForm::CheckStatus(const QString &name, const QString &ip, const QString &device, const QString &status1,
                               const QString &cardnumber)
{
    QString key = ip;
    if (ip == QLatin1String("0.0.0.0")) {
        key = ip + u':' + device.left(4);
        ConnectorLog(QStringLiteral("IP") + key);
    }
    // The connection events of a TCP controller name no device: they stand for every
    // device behind that address.
    if (device == NoDeviceAddress) {
        // Has to return before the gate lookup, which would log such an event as an unknown
        // device.
        ConnectionEvent(ip, status1);
        return;
    }
    const int row = FTurnStyler->FindItemByGate(device);
    if (row < 0) {
        // A device without a row is only written to the protocol log; no list state and no row is
        // changed.
        FDM->WriteProtocolLog(name + QStringLiteral("Не найдено Device ") + device);
        return;
    }
    // The list takes the new state even when the row below does not. After a PING on a row showing
    // a finished pass, the list reads "Живой" and the row stays as it was.
    SetEntryState(key, status1);
    TTurnStylerItem *item = FTurnStyler->Items(row);
    // A ping refreshes the link, not the decision shown: only a row that was lost or
    // showed nothing yet comes alive.
    if (LinkStatus(status1) && item->StateIndex() != -1 && item->StateIndex() != PicLost)
        return;
    int picture = -1;
    QString message;
    // The lookup matched one of the row's two gates, so a device that is not gate A is treated as
    // side B. A placeholder card number marks the opening as done by hand.
    if (StatePicture(status1, item->GateA() == device, IsPlaceholderCard(cardnumber), picture, message))
        FTurnStyler->Setitemstate(device, picture, message);
}

void TAppTestForm::SetEntryState(const QString &key, const QString &state)
{
    for (int i = 0; i < ControllerList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *entry = ControllerList->topLevelItem(i);
        if (entry->text(0).startsWith(key)) {
            // The present text goes along as the fallback for statuses that have no wording of
            // their own.
            entry->setText(1, StateText(state, entry->text(1)));
            break;
        }
    }
}

// Applies an address-wide event to the list entry and to the rows behind the address. Statuses
// other than these two have no effect.
void TAppTestForm::ConnectionEvent(const QString &ip, const QString &status1)
{
    if (status1 == QLatin1String("CONNECTED")) {
        // Adds the entry if the address is new, so that the next call has something to update.
        ConnectorLog(QStringLiteral("IP") + ip);
        SetEntryState(ip, status1);
        // The last argument protects decisions: a reconnect revives only rows that were lost or
        // blank.
        SetRowsOfAddress(ip, PicAlive, QStringLiteral("Ожил"), true);
    } else if (status1 == QLatin1String("DISCONNECTED")) {
        SetEntryState(ip, status1);
        // A lost connection overwrites whatever the row shows, a decision included.
        SetRowsOfAddress(ip, PicLost, QStringLiteral("Отключено"), false);
    }
}

// Collects gates, turns them into row numbers and sets each row once. With onlyWhenLost, a row
// that shows anything but the lost picture is left alone.
void TAppTestForm::SetRowsOfAddress(const QString &ip, int picture, const QString &message, bool onlyWhenLost)
{
    // The rows configured for the address and the devices heard from it.
    QStringList gates;
    for (int i = 0; i < FTurnStyler->Count(); ++i)
        if (FTurnStyler->Items(i)->IP() == ip)
            gates << (FTurnStyler->Items(i)->GateA().isEmpty() ? FTurnStyler->Items(i)->GateB()
                                                               : FTurnStyler->Items(i)->GateA());
    for (const auto &info : FDM->DeviceConnector1.DeviceArray())
        if (info->IP == ip)
            gates << info->Device;
    QList<int> done;
    for (const QString &gate : gates) {
        const int row = FTurnStyler->FindItemByGate(gate);
        // Skips devices that no row has, and rows already handled: if 001A and 001B sit in the
        // same row, both lead to one row number and the second is passed over.
        if (row < 0 || done.contains(row))
            continue;
        done << row;
        const int shown = FTurnStyler->Items(row)->StateIndex();
        // An index of -1 means that the row has shown no state yet.
        if (!onlyWhenLost || shown == -1 || shown == PicLost)
            FTurnStyler->Setitemstate(gate, picture, message);
    }
}

// Fills the panel from the turnstile table. Both callers run it only after CheckConnction
// succeeded, since the table is read through the data module's connection.
void TAppTestForm::BuildPanel()
{
    Pages->setCurrentIndex(0);
    TpFIBDataSet *ds = FDM->xc_turnstyle;
    try {
        ds->Open();
    } catch (const Exception &) {
        // The error goes no further, and the method carries on with a closed data set, so the
        // panel comes up without rows.
        DropError("the turnstile list could not be opened: the panel stays empty", TDropKind::Noteworthy);
    }
    // Done whether or not the table opened; without it a second start would add the same rows
    // again.
    FTurnStyler->ClearItems();
    if (ds->Active()) {
        for (ds->First(); !ds->Eof(); ds->Next()) {
            TTurnStylerItem *item = FTurnStyler->TurnStylerList()->Add();
            item->SetCaption(ds->FieldByName("TEXT")->AsString());
            TField *ip = ds->FieldByName("IP");
            // A missing address becomes the local one, while a missing gate is left unset, which
            // keeps its button disabled.
            item->SetIP(ip->IsNull() ? QStringLiteral("127.0.0.1") : ip->AsString());
            if (!ds->FieldByName("GATEA")->IsNull())
                item->SetGateA(ds->FieldByName("GATEA")->AsString());
            if (!ds->FieldByName("GATEB")->IsNull())
                item->SetGateB(ds->FieldByName("GATEB")->AsString());
        }
    }
    // Turns the listed items into widgets, so it has to follow the loop that sets captions and
    // gates.
    FTurnStyler->SetUpItems();
    ds->Close();
    // Follows the loaded settings and not the check box, which may hold a change that was not
    // saved.
    EmergencyNote->setVisible(FDM->Setting().GatesOpenForAll);
    Pages->setCurrentIndex(1);
    // The panel gets two thirds: a height of 500 splits into 333 and 167. The second part is found
    // by subtraction, so rounding loses no pixel.
    const int height = PageSplit->height();
    if (height > 0)
        PageSplit->setSizes({height * 2 / 3, height - height * 2 / 3});
}

// Works from the settings file, so changes in the controls count only once they are saved. On
// failure a database problem is reported first; the controller connection is named only when the
// database had none.
void TAppTestForm::StartClick()
{
    FDM->LoadSetting();
    if (FDM->CheckConnction())
        BuildPanel();
    else if (!FDM->LastDatabaseProblem.isEmpty())
        Fail(FDM->LastDatabaseProblem);
    else if (!FDM->DeviceConnector1.IsConnected())
        Fail(QStringLiteral("Не удалось открыть подключение контроллеров (%1)").arg(Transport->currentText()));
}

void TAppTestForm::StopClick()
{
    FDM->CloseAll();
    // Shows the blank page, so the rows of the stopped server are out of sight.
    Pages->setCurrentIndex(2);
}

void TAppTestForm::SettingsClick()
{
    // Closes everything first, so the settings page is not edited over a live connection.
    FDM->CloseAll();
    Pages->setCurrentIndex(0);
}

// Counterpart of ControlsToSetting: a new setting with a control needs a line in both, or saving
// would write back a value the user was not shown. Changing the transport or protocol here also
// updates which fields are enabled.
void TAppTestForm::SettingToControls(const TAppSetting &s)
{
    AutoConnect->setChecked(s.AutoStart);
    Transport->setCurrentIndex(s.ServerType);
    ComPortName->setCurrentText(s.ServerComPort);
    Convert->setCurrentIndex(s.RFIDConvert);
    UseScreen->setChecked(s.Screen);
    Language->setCurrentIndex(s.IDLang);
    Protocol->setCurrentIndex(s.Protocol);
    Server->setText(s.Server);
    Database->setText(s.DataBase);
    User->setText(s.UserName);
    Password->setText(s.Password);
    CodePage->setCurrentText(s.CodePage);
    NetAddress->setText(s.NetAddress);
    NetPort->setValue(s.NetPort);
    GatesOpenForAll->setChecked(s.GatesOpenForAll);
    ProtocolOnScreen->setChecked(s.ProtocolOnScreen);
    ConfirmHandOpen->setChecked(s.ConfirmHandOpen);
}

TAppSetting TAppTestForm::ControlsToSetting() const
{
    // Starts from the settings as read, so values that have no control on the page keep what they
    // had.
    TAppSetting s = FDM->ReadSetting();
    s.AutoStart = AutoConnect->isChecked();
    s.ServerType = Transport->currentIndex();
    s.ServerComPort = ComPortName->currentText();
    s.RFIDConvert = Convert->currentIndex();
    s.Screen = UseScreen->isChecked();
    s.IDLang = Language->currentIndex();
    s.Protocol = Protocol->currentIndex();
    s.Server = Server->text();
    s.DataBase = Database->text();
    s.UserName = User->text();
    s.Password = Password->text();
    s.CodePage = CodePage->currentText();
    // Spaces around the address are dropped; the other text fields are taken exactly as typed.
    s.NetAddress = NetAddress->text().trimmed();
    s.NetPort = NetPort->value();
    s.GatesOpenForAll = GatesOpenForAll->isChecked();
    s.ProtocolOnScreen = ProtocolOnScreen->isChecked();
    s.ConfirmHandOpen = ConfirmHandOpen->isChecked();
    return s;
}

// Checks the values, then asks, then writes, so neither a rejected value nor a refusal touches the
// file. The loaded settings are not changed here; the next start reads the file again.
void TAppTestForm::SaveClick()
{
    const TAppSetting s = ControlsToSetting();
    if (const QString problem = s.DeskKeysProblem(); !problem.isEmpty()) {
        Fail(problem);
        return;
    }
    if (!Ask(QStringLiteral("Сохранить настройки?")))
        return;
    try {
        s.SaveDeskKeys(FDM->SettingFile());
        Inform(QStringLiteral("Сохранено!"));
    } catch (const Exception &e) {
        // The log gets the original error text, while the user is told which file could not be
        // written.
        FDM->WriteErrorLog(e.Message());
        Fail(QStringLiteral("Не удалось сохранить настройки в %1").arg(FDM->SettingFile()));
    }
}

// Tries the connection with the values now in the controls, saved or not. It uses a database
// object of its own, so the data module's connection is not involved.
void TAppTestForm::TestClick()
{
    // Stays disabled until the message box is closed, and is enabled again after success and
    // failure alike, because the handler below does not return early.
    TestButton->setEnabled(false);
    // Owns the database object created next, so that it is released when the method ends.
    TComponent owner(nullptr);
    auto *db = new TpFIBDatabase(&owner);
    db->SetLibraryName(QStringLiteral("fbclient.dll"));
    db->SetSQLDialect(3);
    db->SetDBName(TAppSetting::DatabaseName(Protocol->currentIndex(), Server->text(), Database->text()));
    for (const QString &p : TAppSetting::ConnectionParams(User->text(), Password->text(), {}, CodePage->currentText()))
        db->DBParams()->Add(p);
    try {
        db->Open();
        Inform(QStringLiteral("Соединение установлено!"));
    } catch (const Exception &e) {
        const QString problem = DatabaseProblemText(db->DBName(), e.Message());
        // The log keeps the raw error and the full database name beside the explanation shown to
        // the user.
        FDM->WriteErrorLog(e.Message() + u'\t' + db->DBName(), problem);
        Fail(problem);
    }
    TestButton->setEnabled(true);
}

void TAppTestForm::LogClick()
{
    QTreeWidgetItem *entry = ControllerList->currentItem();
    if (entry && FDM->DeviceConnector1.IsConnected())
        FDM->DeviceConnector1.SendCommand(QStringLiteral("SD") + entry->text(0));
}

void TAppTestForm::HandOpen(const QString &ip, const QString &gate)
{
    // The question depends on the loaded settings; a refusal ends here and nothing is passed on.
    if (FDM->Setting().ConfirmHandOpen && !Ask(QStringLiteral("Открыть проход %1 вручную?").arg(gate)))
        return;
    FDM->TurnStylerDeviceD241.p_hw_ProtocolIn(u'$' + ip + u':' + gate + QStringLiteral("RQ-1-1-1-1-100"));
}

// Reads the pass log again and refills the grid. Without a connection it returns at once and the
// rows already shown remain.
void TAppTestForm::RefreshLogGrid()
{
    if (!FDM->BellDatabase->Connected())
        return;
    TpFIBDataSet *ds = FDM->SQLLogList;
    try {
        // Closed first so that opening runs the query again; a data set still open from the last
        // visit would show its old rows.
        ds->Close();
        ds->ParamByName(QStringLiteral("IDKey"))->SetAsInteger(-1);
        ds->Open();
    } catch (const Exception &e) {
        FDM->WriteErrorLog(e.Message());
        return;
    }
    const QLocale locale = QLocale::system();
    // Cleared only after the query has opened, so a failed query leaves the previous rows on
    // screen.
    LogGrid->setRowCount(0);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // Date and time come from two columns: only the date part of the first and the time part
        // of the second are shown. A null column gives an empty cell instead of a converted zero
        // date.
        const QDateTime date = DateTimeToQDateTime(ds->FieldByName("PG_DATE")->AsDateTime());
        const QDateTime time = DateTimeToQDateTime(ds->FieldByName("PG_TIME")->AsDateTime());
        const QString cells[] = {EventName(ds->FieldByName("EVENTTYPE")->AsString()),
                                 ds->FieldByName("DEVICE")->AsString(),
                                 ds->FieldByName("CARDNUMBER")->AsString(),
                                 ds->FieldByName("ZONEIO")->AsString(),
                                 StatusName(ds->FieldByName("PG_STATUS")->AsString()),
                                 ds->FieldByName("PG_DATE")->IsNull() ? QString() : locale.toString(date.date(), QLocale::ShortFormat),
                                 ds->FieldByName("PG_TIME")->IsNull() ? QString() : locale.toString(time.time(), QLocale::LongFormat)};
        const int r = LogGrid->rowCount();
        LogGrid->insertRow(r);
        for (int c = 0; c < 7; ++c)
            LogGrid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    LogGrid->resizeColumnsToContents();
}

// Closing the window ends the whole program, so it asks first; a refusal keeps the window open.
void TAppTestForm::closeEvent(QCloseEvent *event)
{
    if (!Ask(QStringLiteral("Завершить работу приложения?"))) {
        event->ignore();
        return;
    }
    event->accept();
    Quit();
}

// Shared by the window's close and the tray menu; the menu entry comes straight here without a
// question. The log line is written before the connections are closed.
void TAppTestForm::Quit()
{
    FDM->WriteDayLog(QStringLiteral("Server stopped"));
    FDM->CloseAll();
    // exit, not quit: quit would ask the window again whether it may close.
    QApplication::exit(0);
}

// Builds a lock file path that depends on the settings file: the same file gives the same name,
// different files give different ones. It creates the folder but takes no lock itself.
QString TAppTestForm::CopyLockFile(const QString &settingFile)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The runtime folder may be undefined for a session; the temporary folder then takes its
    // place.
    if (folder.isEmpty())
        folder = QDir::tempPath();
    folder += QStringLiteral("/velmora");
    QDir().mkpath(folder);
    // The absolute path is hashed, so a relative and a full spelling of the file agree. The name
    // uses 16 hex digits, the first 8 bytes of the hash.
    const QByteArray key = QCryptographicHash::hash(QFileInfo(settingFile).absoluteFilePath().toUtf8(),
                                                    QCryptographicHash::Sha1).toHex().left(16);
    return folder + QStringLiteral("/vilsrv-") + QString::fromLatin1(key) + QStringLiteral(".lock");
}

// Blocks until the box is closed and returns the code of the chosen button, which Ask compares
// with Yes.
int ShowMessage(QWidget *parent, int icon, const QString &text, int buttons)
{
    QMessageBox box(QMessageBox::Icon(icon), TAppTestForm::Title, text, QMessageBox::StandardButtons(buttons), parent);
    // A short question would leave the window manager too little room for the title.
    FitTitle(&box);
    return box.exec();
}

void LoadInterfaceTranslations()
{
    InstallQtTranslation(QStringLiteral("ru"));
}

} // namespace vel
