#include "turnstile/desk/UAppTestForm.h"
#include "platform/db/FIBError.h"
#include "platform/rtl/SysUtils.h"
#include <QApplication>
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
#include <QScrollArea>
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

const QStringList CodePages = {"ASCII", "CYRL", "DOS437", "DOS850", "DOS852", "DOS857", "DOS860", "DOS861",
                               "DOS863", "DOS865", "DOS866", "EUCJ_0208", "ISO8859_1", "ISO8859_2", "NEXT",
                               "NONE", "OCTETS", "SJIS_0208", "UNICODE_FSS", "WIN1250", "WIN1251", "WIN1252",
                               "WIN1253", "WIN1254", ""};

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
bool StatePicture(const QString &status, bool gateA, int &picture, QString &message)
{
    const QString s = status;
    if (s == "CONNECTED" || s == "PING") { picture = 8; message = "Ожил"; }
    else if (s == "DISCONNECTED" || s == "NOPING") { picture = 12; message = "Отключено"; }
    else if (s == "NOANSWER") { picture = 12; message = "Не отвечает..."; }
    else if (s == "TIMEOUT") { picture = 6; message = "Не прошел..."; }
    else if (s == "FINISH") { picture = 8; message = "Прошел..."; }
    else if (s == "CLOSE") { picture = 7; message = "Запрешено..."; }
    else if (s == "PROGRESS") { picture = gateA ? 3 : 2; message = "Движение..."; }
    else if (s == "OPEN") { picture = gateA ? 0 : 1; message = "Открыто..."; }
    else if (s.compare("AntiPanic", Qt::CaseInsensitive) == 0) { picture = 11; message = "Паника..."; }
    else if (s.compare("Wait-Card", Qt::CaseInsensitive) == 0) { picture = 8; message.clear(); }
    else return false;
    return true;
}

// Pictures of our own: coloured tiles with the state number; arrows for the gate buttons.
TImageList StatePictures()
{
    static const QColor colours[] = {Qt::green, Qt::green, Qt::yellow, Qt::yellow, Qt::gray, Qt::gray,
                                     QColor(255, 140, 0), Qt::red, QColor(0, 160, 0), Qt::gray, Qt::gray,
                                     Qt::magenta, Qt::darkGray};
    TImageList list;
    for (int i = 0; i < 13; ++i) {
        QPixmap pm(48, 48);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setBrush(colours[i]);
        p.drawEllipse(4, 4, 40, 40);
        p.drawText(pm.rect(), Qt::AlignCenter, QString::number(i));
        list << pm;
    }
    return list;
}

TImageList ButtonPictures()
{
    TImageList list;
    for (const bool right : {true, false}) {
        QPixmap pm(64, 64);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setBrush(QColor(40, 120, 200));
        const QPolygon arrow = right ? QPolygon({QPoint(12, 12), QPoint(52, 32), QPoint(12, 52)})
                                     : QPolygon({QPoint(52, 12), QPoint(12, 32), QPoint(52, 52)});
        p.drawPolygon(arrow);
        list << pm;
    }
    return list;
}

// The serial devices of this machine, in name order (ttyS2 before ttyS10).
QStringList SerialPortsPresent()
{
    QStringList ports;
    const QDir dev(QStringLiteral("/dev"));
    for (const QString &name : dev.entryList({QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
                                             QDir::System | QDir::Files))
        ports << dev.filePath(name);
    QCollator order;
    order.setNumericMode(true);
    std::sort(ports.begin(), ports.end(), order);
    return ports;
}

QComboBox *Choice(const QStringList &items, bool editable = false)
{
    auto *c = new QComboBox;
    c->addItems(items);
    c->setEditable(editable);
    return c;
}

} // namespace

TAppTestForm::TAppTestForm(const QString &programPath, Clock *clock, QWidget *parent)
    : QWidget(parent), FClock(clock ? *clock : Clock::System()), FStateImages(StatePictures()),
      FButtonImages(ButtonPictures()), FAutoStart(FClock.NewTimer(AutoStartInterval))
{
    Ask = [this](const QString &q) {
        return QMessageBox::question(this, Title, q, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    Inform = [this](const QString &t) { QMessageBox::information(this, Title, t); };
    setWindowTitle(Title);
    BuildControls();
    FDM = std::make_unique<TAppDM>(programPath, &FClock);
    FDM->DeskBuild = true;
    FDM->OnDisplay = [this](const QString &line) { Display(line); };
    FDM->OnRunning = [this](bool running) { SetRunning(running); };
    FDM->OnDeskConnectorLog = [this](QObject *, const QString &s) { ConnectorLog(s); };
    FDM->OnDeskStatus = [this](QObject *, const QVariant &name, const QVariant &ip, const QVariant &device,
                               const QVariant &, const QVariant &, const QVariant &s1, const QVariant &) {
        CheckStatus(name.toString(), ip.toString(), device.toString(), s1.toString());
    };
    FTurnStyler.ButtonSize = 80;
    FTurnStyler.DefaultImage = -1;
    FTurnStyler.Images = &FStateImages;
    FTurnStyler.ImagesBtn = &FButtonImages;
    FTurnStyler.ScrollBox = PanelBox;
    FTurnStyler.OnTurnStylerBtnClick = [this](TTurnStylerItem *, const QVariant &, const QVariant &ip,
                                              const QVariant &gate) { HandOpen(ip.toString(), gate.toString()); };

    const TAppSetting s = TAppSetting::Load(FDM->SettingFile());
    SettingToControls(s);
    FAutoStart->OnTimer = [this] {
        FDM->LoadSetting();
        if (FDM->CheckConnction()) {
            FAutoStart->SetEnabled(false);
            BuildPanel();
        }
    };
    FAutoStart->SetEnabled(s.AutoStart);

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        FTray = new QSystemTrayIcon(QIcon(FStateImages.at(8)), this);
        auto *menu = new QMenu(this);
        menu->addAction(QStringLiteral("Открыть"), this, [this] { show(); });
        menu->addAction(QStringLiteral("Завершить работу"), qApp, [] { QApplication::exit(0); });
        FTray->setContextMenu(menu);
        FTray->show();
    }
}

TAppTestForm::~TAppTestForm() = default;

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
    StopButton->setEnabled(false);
    auto *bar = new QHBoxLayout;
    for (QPushButton *b : {StartButton, StopButton, SettingsButton, HideButton, LogButton})
        bar->addWidget(b);
    bar->addStretch(1);
    connect(StartButton, &QPushButton::clicked, this, [this] { StartClick(); });
    connect(StopButton, &QPushButton::clicked, this, [this] { StopClick(); });
    connect(SettingsButton, &QPushButton::clicked, this, [this] { SettingsClick(); });
    connect(HideButton, &QPushButton::clicked, this, [this] { hide(); });
    connect(LogButton, &QPushButton::clicked, this, [this] { LogClick(); });

    // Settings page.
    AutoConnect = new QCheckBox(QStringLiteral("Автоподключение при старте"));
    Transport = Choice({"None", "Server TCP\\IP", "Server Com Port"});
    ComPortName = Choice(SerialPortsPresent(), true);
    Convert = Choice({"none", "Decimal to hex", "Copy from 2 symbol", "Copy from 3 symbol", "Copy from 4 symbol",
                      "Copy from 5 symbol", "Copy from 6 symbol", "Copy from 7 symbol"});
    UseScreen = new QCheckBox(QStringLiteral("Использовать экран сообщений"));
    Language = Choice({"Russian", "Ukraine", "English"});
    auto *behaviour = new QGroupBox(QStringLiteral("Поведение"));
    auto *bf = new QFormLayout(behaviour);
    bf->addRow(AutoConnect);
    bf->addRow(QStringLiteral("Подключение контроллеров"), Transport);
    bf->addRow(QStringLiteral("Последовательный порт"), ComPortName);
    bf->addRow(QStringLiteral("Преобразовать номер карты по алгоритму"), Convert);
    bf->addRow(UseScreen);
    bf->addRow(QStringLiteral("Язык сообщений"), Language);
    // The port matters only for controllers on the serial line.
    const auto portInUse = [this] { ComPortName->setEnabled(Transport->currentIndex() == 2); };
    connect(Transport, &QComboBox::currentIndexChanged, this, portInUse);
    portInUse();

    Protocol = Choice({"Local", "NetBEUI", "Novell SPX", "TCP/IP"});
    Server = new QLineEdit;
    Server->setPlaceholderText(QStringLiteral("имя или адрес сервера"));
    Database = new QLineEdit;
    User = new QLineEdit;
    Password = new QLineEdit;
    Password->setEchoMode(QLineEdit::Password);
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

    PanelBox = new QScrollArea;
    Pages = new QStackedWidget;
    Pages->addWidget(settings);
    Pages->addWidget(PanelBox);
    Pages->addWidget(new QWidget); // no page shown

    MessagePane = new QPlainTextEdit;
    MessagePane->setReadOnly(true);
    LogGrid = new QTableWidget(0, 7);
    LogGrid->setHorizontalHeaderLabels({"Событие", "Устройство", "Карточка", "Описание", "Статус", "Дата", "Время"});
    BottomPages = new QTabWidget;
    BottomPages->addTab(MessagePane, QStringLiteral("Панель сообщений"));
    BottomPages->addTab(LogGrid, QStringLiteral("Журнал событий"));
    connect(BottomPages, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1)
            RefreshLogGrid();
    });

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

void TAppTestForm::SetRunning(bool running)
{
    StartButton->setEnabled(!running);
    StopButton->setEnabled(running);
    SettingsButton->setEnabled(!running);
}

void TAppTestForm::Display(const QString &line)
{
    QTextDocument *doc = MessagePane->document();
    if (doc->blockCount() > 200) {
        QTextCursor cut(doc->findBlockByNumber(50));
        cut.movePosition(QTextCursor::StartOfBlock);
        cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
        cut.deletePreviousChar(); // the line break ending line 50
    }
    QTextCursor top(doc);
    top.movePosition(QTextCursor::Start);
    top.insertText(doc->isEmpty() ? line : line + u'\n');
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

void TAppTestForm::CheckStatus(const QString &AName, const QString &IP, const QString &Device,
                               const QString &Status1)
{
    QString key = IP;
    if (IP == QLatin1String("0.0.0.0")) {
        key = IP + u':' + Device.left(4);
        ConnectorLog(QStringLiteral("IP") + key);
    }
    const int row = FTurnStyler.FindItemByGate(Device);
    if (row < 0) {
        Display(AName + QStringLiteral("Не найдено Device ") + Device);
        return;
    }
    for (int i = 0; i < ControllerList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *entry = ControllerList->topLevelItem(i);
        if (entry->text(0).startsWith(key)) {
            entry->setText(1, StateText(Status1, entry->text(1)));
            break;
        }
    }
    int picture = -1;
    QString message;
    if (StatePicture(Status1, FTurnStyler.Items(row)->GateA() == Device, picture, message))
        FTurnStyler.Setitemstate(Device, picture, message);
}

void TAppTestForm::BuildPanel()
{
    Pages->setCurrentIndex(0);
    TpFIBDataSet *ds = FDM->xc_turnstyle;
    try {
        ds->Open();
    } catch (const Exception &) {
        // no turnstile list: the panel stays empty
    }
    FTurnStyler.ClearItems();
    if (ds->Active()) {
        for (ds->First(); !ds->Eof(); ds->Next()) {
            TTurnStylerItem *item = FTurnStyler.Add();
            item->SetCaption(ds->FieldByName("TEXT")->AsString());
            TField *ip = ds->FieldByName("IP");
            item->SetIP(ip->IsNull() ? QStringLiteral("127.0.0.1") : ip->AsString());
            if (!ds->FieldByName("GATEA")->IsNull())
                item->SetGateA(ds->FieldByName("GATEA")->AsString());
            if (!ds->FieldByName("GATEB")->IsNull())
                item->SetGateB(ds->FieldByName("GATEB")->AsString());
        }
    }
    FTurnStyler.SetUpItems();
    ds->Close();
    Pages->setCurrentIndex(1);
    const int height = PageSplit->height();
    if (height > 0)
        PageSplit->setSizes({height * 2 / 3, height - height * 2 / 3});
}

void TAppTestForm::StartClick()
{
    FDM->LoadSetting();
    if (FDM->CheckConnction())
        BuildPanel();
}

void TAppTestForm::StopClick()
{
    FDM->CloseAll();
    Pages->setCurrentIndex(2);
}

void TAppTestForm::SettingsClick()
{
    FDM->CloseAll();
    Pages->setCurrentIndex(0);
}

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
}

TAppSetting TAppTestForm::ControlsToSetting() const
{
    TAppSetting s = TAppSetting::Load(FDM->SettingFile());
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
    return s;
}

void TAppTestForm::SaveClick()
{
    if (!Ask(QStringLiteral("Сохранить настройки?")))
        return;
    try {
        ControlsToSetting().SaveDeskKeys(FDM->SettingFile());
        Inform(QStringLiteral("Сохранено!"));
    } catch (const Exception &e) {
        Inform(e.Message());
    }
}

void TAppTestForm::TestClick()
{
    TestButton->setEnabled(false);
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
        Inform(e.Message());
    }
    TestButton->setEnabled(true);
}

void TAppTestForm::LogClick()
{
    QTreeWidgetItem *entry = ControllerList->currentItem();
    if (entry && FDM->DeviceConnector1.IsConnected())
        FDM->DeviceConnector1.SendCommand(QStringLiteral("SD") + entry->text(0));
}

void TAppTestForm::HandOpen(const QString &IP, const QString &Gate)
{
    FDM->TurnStylerDeviceD241.p_hw_ProtocolIn(u'$' + IP + u':' + Gate + QStringLiteral("RQ-1-1-1-1-100"));
}

void TAppTestForm::RefreshLogGrid()
{
    if (!FDM->BellDatabase->Connected())
        return;
    TpFIBDataSet *ds = FDM->SQLLogList;
    try {
        ds->Close();
        ds->ParamByName(QStringLiteral("IDKey"))->SetAsInteger(-1);
        ds->Open();
    } catch (const Exception &e) {
        FDM->WriteErrorLog(e.Message());
        return;
    }
    static const char *columns[] = {"EVENTTYPE", "DEVICE", "CARDNUMBER", "ZONEIO", "PG_STATUS", "PG_DATE", "PG_TIME"};
    LogGrid->setRowCount(0);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const int r = LogGrid->rowCount();
        LogGrid->insertRow(r);
        for (int c = 0; c < 7; ++c)
            LogGrid->setItem(r, c, new QTableWidgetItem(ds->FieldByName(columns[c])->AsString()));
    }
}

void TAppTestForm::closeEvent(QCloseEvent *event)
{
    if (Ask(QStringLiteral("Завершить работу приложения?")))
        event->accept();
    else
        event->ignore();
}

} // namespace vel
