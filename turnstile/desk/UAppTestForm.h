#pragma once
// The desk program's window: controller list, start / stop / settings / hide / Log
// buttons, the settings page over "setting.ini", the turnstile panel, the message pane
// and today's pass log, the auto-start timer and the tray menu.
#include "turnstile/app/UAppDM.h"
#include "turnstile/panel/TurnstilePanel.h"
#include "turnstile/panel/TurnstilePictures.h"
#include <QSplitter>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QSpinBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QSystemTrayIcon;
class QTableWidget;
class QTabWidget;
class QTreeWidget;

namespace vel {

class TAppTestForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString Title = QStringLiteral("Vilmora Сервер турникетов");
    static constexpr int AutoStartInterval = 5000;
    // Passes logged within this many milliseconds are read into the shown log at once.
    static constexpr int LogRefreshDelay = 200;

    TAppTestForm(const QString &programPath, Clock *clock = nullptr, QWidget *parent = nullptr);
    ~TAppTestForm() override;

    TAppDM &DM() { return *FDM; }
    TTurnStyler &TurnStyler() { return *FTurnStyler; }

    // Questions, notices and errors (dialog boxes on a desktop).
    std::function<bool(const QString &question)> Ask;
    std::function<void(const QString &text)> Inform;
    std::function<void(const QString &text)> Fail;

    // The state pictures of the panel rows: the panel's own set.
    using Picture = TTurnStylerPictures::Index;
    using enum TTurnStylerPictures::Index;

    void Display(const QString &line);
    void ConnectorLog(const QString &text);
    void CheckStatus(const QString &name, const QString &ip, const QString &device, const QString &status1,
                     const QString &cardnumber = {});
    void BuildPanel();
    void StartClick();
    void StopClick();
    void SettingsClick();
    void SaveClick();
    void TestClick();
    void LogClick();
    void HandOpen(const QString &ip, const QString &gate);
    // Ends the program as a stop does: the server stops and the database is detached.
    void Quit();
    // The key of the copy of this program that serves a settings file: one per file.
    static QString CopyLockFile(const QString &settingFile);
    bool AutoStartRunning() const { return FAutoStart->Enabled(); }

    // Settings page <-> "setting.ini".
    void SettingToControls(const TAppSetting &s);
    TAppSetting ControlsToSetting() const;

    // Controls the tests reach.
    QTreeWidget *ControllerList;
    QPlainTextEdit *MessagePane;
    QPushButton *StartButton, *StopButton, *SettingsButton, *HideButton, *LogButton, *SaveButton, *TestButton;
    QStackedWidget *Pages;
    QWidget *PanelBox; // holds the panel's scroll box
    QTabWidget *BottomPages;
    QSplitter *PageSplit; // the page set above the message pane and the log
    QTableWidget *LogGrid;
    QCheckBox *AutoConnect, *UseScreen, *GatesOpenForAll, *ProtocolOnScreen, *ConfirmHandOpen;
    QComboBox *Transport, *ComPortName, *Convert, *Language, *Protocol, *CodePage;
    QLineEdit *Server, *Database, *User, *Password, *NetAddress;
    QSpinBox *NetPort;
    QLabel *EmergencyNote; // above the panel while every gate opens for everyone
    QLabel *StoppedNote;   // above the panel while the server is stopped

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildControls();
    void SetRunning(bool running);
    void RefreshLogGrid();
    void ControllerGone(const QString &ip);
    void SetEntryState(const QString &key, const QString &state);
    void ShowLost(TTurnStylerItem *item);

    Clock &FClock;
    std::unique_ptr<TAppDM> FDM;
    TTurnStyler *FTurnStyler = nullptr; // owns its scroll box in PanelBox
    std::unique_ptr<TClockTimer> FAutoStart;
    QSystemTrayIcon *FTray = nullptr;
    class QTimer *FLogRefresh = nullptr;
    bool FRunning = false;
};

// Qt's own dialog texts (buttons "Да", "Нет", ...) in the interface language.
void LoadInterfaceTranslations();

// A message box of the program, wide enough for its title; the button pressed.
int ShowMessage(QWidget *parent, int icon, const QString &text, int buttons);

} // namespace vel
