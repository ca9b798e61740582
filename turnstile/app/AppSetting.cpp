// Reading and writing the turnstile programs' settings, their defaults and the database's
// connection parameters.
#include "turnstile/app/AppSetting.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/settings/SettingsRegistry.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

namespace vel {

namespace {
// ReadKeys and SaveDeskKeys share these names. Changing one would make values in existing files
// unreachable, and loading would fall back to the defaults.
const QString DbSection = QStringLiteral("Database Setting");
const QString DevSection = QStringLiteral("Device Setting");
} // namespace

QString TAppSetting::UserFile()
{
    // Only builds the path; SaveDeskKeys makes the folder when it first needs it.
    return TSettingsFolders::FromEnvironment().User + QStringLiteral("/turnstile/setting.ini");
}

QString TAppSetting::DefaultsFileOf(const QString &programPath)
{
    // A program at /opt/gate/desk gives /opt/gate/setting.ini. A relative program path is resolved
    // against the current folder.
    return QFileInfo(programPath).absoluteDir().filePath(QStringLiteral("setting.ini"));
}

QString TAppSetting::DefaultDatabase()
{
    const QString folder =
        TSettingsFolders::UserFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/velmora/turnstile");
    // The folder has to exist by the time OpenPassDatabase runs, because that function creates the
    // database file only in a folder that is already there.
    QDir().mkpath(folder);
    return folder + QStringLiteral("/turnstile.fdb");
}

namespace {

// The keys of one file over what s holds; true when the file names the database.
bool ReadKeys(const QString &fileName, TAppSetting &s)
{
    // Each read passes the field's present value as its default, so a key missing from this file
    // changes nothing. This is what lets Load lay one file over another: NetPort 2000 in the
    // defaults file replaces the built-in 1001 and survives a user's file without that key.
    TMemIniFile ini(fileName);
    s.Protocol = ini.ReadInteger(DbSection, "Protocol", s.Protocol);
    s.Server = ini.ReadString(DbSection, "Server", s.Server);
    s.DataBase = ini.ReadString(DbSection, "DataBase", s.DataBase);
    s.CodePage = ini.ReadString(DbSection, "CodePage", s.CodePage);
    s.UserName = ini.ReadString(DbSection, "UserName", s.UserName);
    s.Password = ini.ReadString(DbSection, "Password", s.Password);
    s.Role = ini.ReadString(DbSection, "Role", s.Role);
    s.RemotePort = ini.ReadInteger(DevSection, "RemotePort", s.RemotePort);
    s.Remote = ini.ReadInteger(DevSection, "Remote", s.Remote);
    s.ServerType = ini.ReadInteger(DevSection, "ServerType", s.ServerType);
    s.ServerComPort = ini.ReadString(DevSection, "ServerComPort", s.ServerComPort);
    s.RFIDConvert = ini.ReadInteger(DevSection, "RFIDConvert", s.RFIDConvert);
    s.Screen = ini.ReadBool(DevSection, "Screen", s.Screen);
    s.TimeDelayOpen = ini.ReadInteger(DevSection, "TimeDelayOpen", s.TimeDelayOpen);
    s.TimeOut = ini.ReadInteger(DevSection, "TimeOut", s.TimeOut);
    s.StoreAllLog = ini.ReadBool(DevSection, "StoreAllLog", s.StoreAllLog);
    s.IDLang = ini.ReadInteger(DevSection, "IDLang", s.IDLang);
    s.AutoStart = ini.ReadBool(DevSection, "AutoStart", s.AutoStart);
    // The only text trimmed here, so blanks around the address reach neither the check in
    // DeskKeysProblem nor a later save.
    s.NetAddress = ini.ReadString(DevSection, "NetAddress", s.NetAddress).trimmed();
    s.NetPort = ini.ReadInteger(DevSection, "NetPort", s.NetPort);
    s.GatesOpenForAll = ini.ReadBool(DevSection, "GatesOpenForAll", s.GatesOpenForAll);
    s.ProtocolOnScreen = ini.ReadBool(DevSection, "ProtocolOnScreen", s.ProtocolOnScreen);
    s.ConfirmHandOpen = ini.ReadBool(DevSection, "ConfirmHandOpen", s.ConfirmHandOpen);
    // Asks for the key itself, since s.DataBase may already hold a name read from the defaults
    // file.
    return ini.ValueExists(DbSection, "DataBase");
}

} // namespace

TAppSetting TAppSetting::Load(const QString &fileName, const QString &defaultsFile)
{
    TAppSetting s;
    bool named = false;
    // The defaults first, the user's values over them.
    if (!defaultsFile.isEmpty() && QFileInfo(defaultsFile).absoluteFilePath() != QFileInfo(fileName).absoluteFilePath())
        named = ReadKeys(defaultsFile, s);
    // An if rather than an assignment: when only the defaults file names the database, the user's
    // file must not reset named to false.
    if (ReadKeys(fileName, s))
        named = true;
    // Called only when needed, because DefaultDatabase also creates a folder.
    if (!named)
        s.DataBase = DefaultDatabase();
    return s;
}

// Role, RemotePort, Remote, TimeDelayOpen, TimeOut and StoreAllLog are loaded but not written
// here. Keys that are written include values that came from the defaults file, so after a save the
// user's copy overrides later changes to them there. A new desk key needs a line both here and in
// ReadKeys.
void TAppSetting::SaveDeskKeys(const QString &fileName) const
{
    // The folder of the user's copy may not be there yet (the first save); only its owner
    // reads it. Create the file owner-only before anything is written into it.
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            throw Exception(QStringLiteral("Cannot create the folder %1").arg(folder));
        // Applies only to a folder made just now; one that already existed keeps its permissions.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    {
        // Opening with WriteOnly truncates, so it is done only when the file is absent; existing
        // keys would be lost otherwise. The inner scope closes the file before the ini object uses
        // it.
        QFile f(fileName);
        if (!f.exists() && !f.open(QIODevice::WriteOnly))
            throw Exception(QStringLiteral("Cannot create %1: %2").arg(fileName, f.errorString()));
    }
    QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
    TMemIniFile ini(fileName);
    ini.WriteInteger(DbSection, "Protocol", Protocol);
    ini.WriteString(DbSection, "Server", Server);
    ini.WriteString(DbSection, "DataBase", DataBase);
    ini.WriteString(DbSection, "CodePage", CodePage);
    ini.WriteString(DbSection, "UserName", UserName);
    ini.WriteString(DbSection, "Password", Password);
    ini.WriteInteger(DevSection, "ServerType", ServerType);
    ini.WriteString(DevSection, "ServerComPort", ServerComPort);
    ini.WriteInteger(DevSection, "RFIDConvert", RFIDConvert);
    ini.WriteBool(DevSection, "Screen", Screen);
    ini.WriteInteger(DevSection, "IDLang", IDLang);
    ini.WriteBool(DevSection, "AutoStart", AutoStart);
    ini.WriteString(DevSection, "NetAddress", NetAddress);
    ini.WriteInteger(DevSection, "NetPort", NetPort);
    ini.WriteBool(DevSection, "GatesOpenForAll", GatesOpenForAll);
    ini.WriteBool(DevSection, "ProtocolOnScreen", ProtocolOnScreen);
    ini.WriteBool(DevSection, "ConfirmHandOpen", ConfirmHandOpen);
    // The Write calls above change only the copy in memory; this puts them in the file.
    ini.UpdateFile();
    // Sets the permissions again on the file as UpdateFile left it. A failure raises here, when
    // the new values are already on disk.
    if (!QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner))
        throw Exception(QStringLiteral("Cannot restrict the access to %1").arg(fileName));
}

QString TAppSetting::DeskKeysProblem() const
{
    if (ServerType != 1)
        return {};
    if (QHostAddress(NetAddress).isNull())
        return QStringLiteral("Адрес сервера контроллеров «%1» не является IP-адресом").arg(NetAddress);
    // Both ends are allowed: 1 and 65535 pass, 0 and 65536 do not.
    if (NetPort < 1 || NetPort > 65535)
        return QStringLiteral("Порт сервера контроллеров %1 вне диапазона 1–65535").arg(NetPort);
    return {};
}

QString TAppSetting::DatabaseName(int protocol, const QString &server, const QString &database)
{
    // For server srv and database C:\a.fdb, 1 gives \\srv\C:\a.fdb, 2 gives srv@C:\a.fdb and 3
    // gives srv:C:\a.fdb. Any other protocol ignores the server. Both values go into one arg call,
    // so a "%1" inside the server name is not replaced in turn.
    switch (protocol) {
    case 1: return QStringLiteral("\\\\%1\\%2").arg(server, database);
    case 2: return QStringLiteral("%1@%2").arg(server, database);
    case 3: return QStringLiteral("%1:%2").arg(server, database);
    default: return database;
    }
}

QStringList TAppSetting::ConnectionParams(const QString &user, const QString &password, const QString &role,
                                          const QString &codePage)
{
    QStringList params;
    const auto add = [&params](const char *name, const QString &value) {
        // Trimming serves only the test: a value of blanks is left out, but a password with a
        // leading blank is passed on with it.
        if (!value.trimmed().isEmpty())
            params << QStringLiteral("%1=%2").arg(QLatin1String(name), value);
    };
    add("user_name", user);
    add("password", password);
    add("sql_role_name", role);
    add("lc_ctype", codePage);
    return params;
}

} // namespace vel
