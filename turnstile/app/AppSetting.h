#pragma once
// "setting.ini" of the turnstile server programs: every key with its default, the
// database name by protocol and the connection parameters built from it. The user's copy
// ($XDG_CONFIG_HOME/velmora/turnstile/setting.ini) is read and written; a "setting.ini"
// beside the program only supplies the defaults of the keys the user's copy lacks.
#include <QString>
#include <QStringList>

namespace vel {

struct TAppSetting {
    // "Database Setting"
    int Protocol = 0;
    QString Server; // no server until one is named (a local database needs none)
    QString DataBase; // Load: DefaultDatabase when neither file names one
    QString CodePage = QStringLiteral("WIN1251");
    QString UserName;
    QString Password;
    QString Role;
    // "Device Setting"
    int RemotePort = 0;
    int Remote = 0;
    int ServerType = 0;
    QString ServerComPort = QStringLiteral("/dev/ttyS0"); // the first serial port (COM1)
    int RFIDConvert = 0;
    bool Screen = false;
    int TimeDelayOpen = 2;
    int TimeOut = 5;
    bool StoreAllLog = false;
    int IDLang = 0;
    bool AutoStart = false;
    // Where the controller server listens (ServerType 1); read by the link settings too.
    QString NetAddress = QStringLiteral("0.0.0.0");
    int NetPort = 1001;
    // An emergency exit: every gate (device type "G") opens for every card without asking
    // the pass database. Off unless the file says so; the desk's panel shows it when on.
    bool GatesOpenForAll = false;
    // The controller protocol lines (connector log, status reports) also in the desk's
    // message pane; they always go to the day log.
    bool ProtocolOnScreen = false;
    // The desk asks before a gate is opened by hand.
    bool ConfirmHandOpen = false;

    // Reads fileName; a key it lacks is taken from defaultsFile, then the built-in default.
    // Missing files give the defaults.
    static TAppSetting Load(const QString &fileName, const QString &defaultsFile = {});
    // The user's copy: $XDG_CONFIG_HOME/velmora/turnstile/setting.ini (~/.config by default).
    static QString UserFile();
    // The defaults an installer places beside the program: "setting.ini" in its folder.
    static QString DefaultsFileOf(const QString &programPath);
    // Where the pass database is when the settings name none:
    // $XDG_DATA_HOME/velmora/turnstile/turnstile.fdb (~/.local/share by default), its folder
    // made. Never the current folder nor the program's.
    static QString DefaultDatabase();
    // Writes the keys the desk's settings page edits; the others keep their values in the
    // file. The file holds the database password: it is left readable by its owner only.
    void SaveDeskKeys(const QString &fileName) const;
    // The first value of the desk keys that cannot work, in Russian; empty when all can
    // (the address and port only count for controllers over TCP/IP).
    QString DeskKeysProblem() const;

    // The database name as Protocol forms it from Server and DataBase.
    static QString DatabaseName(int protocol, const QString &server, const QString &database);
    QString DatabaseName() const { return DatabaseName(Protocol, Server, DataBase); }
    // "name=value" for each value not blank after trimming (the value as read).
    static QStringList ConnectionParams(const QString &user, const QString &password, const QString &role,
                                        const QString &codePage);
    QStringList ConnectionParams() const { return ConnectionParams(UserName, Password, Role, CodePage); }
};

} // namespace vel
