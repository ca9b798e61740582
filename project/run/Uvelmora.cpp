// The application list beside the loader, its chooser, and the desktop file association of
// application projects.
#include "project/run/Uvelmora.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UserLanguage.h"
#include "platform/settings/SettingsRegistry.h"
#include "project/run/UfrmProjectsList.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace vel {

// Keeps the application list in an INI file, lets the user pick from it, and registers or removes
// the loader as the desktop's handler for application projects. The list window reads through
// AppListFileName and ReadAppList and saves through AppListSaveFileName and WriteAppList, so a
// changed list can go to another file than the one it came from. GetFile wraps that window and
// hands back the chosen path. Two module variables can redirect the list file and the starting of
// programs. VelInstall and VelUnInstall work on the same four paths under AssociationDataHome.
extern const QByteArray LoaderIconSvg;  // velmora.svg, built in

namespace {

// While this is not empty it replaces both the reading and the saving name of the list.
QString gAppListFileName;
TShellLaunch gShellLaunch;

const QString kSection = QStringLiteral("Projects");

// A value of the INI file is one line: line breaks of a description travel as "\n".
QString EncodeLines(QString Text)
{
    // The pair goes first; otherwise "a\r\nb" would end up with two breaks instead of one. The
    // result is a single line with a backslash and an n where each break was, which DecodeLines
    // turns back into a line feed.
    Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return Text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

QString DecodeLines(QString Text)
{
    return Text.replace(QLatin1String("\\n"), QLatin1String("\n"));
}

// Writes a file completely or throws. QSaveFile collects the bytes in a temporary file and
// replaces the target only on commit, so a failed write leaves an earlier file as it was.
void WriteWhole(const QString &FileName, const QByteArray &Bytes)
{
    const QString folder = QFileInfo(FileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Cannot create the folder ") + folder);
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(Bytes) != Bytes.size() || !f.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(FileName, f.errorString()));
}

// An argument of a desktop entry's Exec key: quoted, with the characters the quoting reserves
// escaped, then the backslashes doubled again for the string value itself.
QString ExecArgument(const QString &Arg)
{
    // For example, a$b becomes a\$b, then "a\$b" in quotes, and finally "a\\$b". A backslash in
    // the path ends up as four.
    QString quoted;
    for (QChar c : Arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    return quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
}

// The base names matter: VelInstall enters velmora.desktop as the default application, and the
// desktop entry refers to its icon as velmora.
QString MimePackageFile() { return AssociationDataHome() + QStringLiteral("/mime/packages/velmora.xml"); }
QString DesktopFile() { return AssociationDataHome() + QStringLiteral("/applications/velmora.desktop"); }
QString IconFile() { return AssociationDataHome() + QStringLiteral("/icons/hicolor/scalable/apps/velmora.svg"); }
QString MimeAppsFile() { return AssociationDataHome() + QStringLiteral("/applications/mimeapps.list"); }

// Refreshes the desktop's caches when its tools are installed; fixed arguments only.
void RefreshDesktopDatabases()
{
    const struct {
        const char *Tool;
        QString Folder;
    } tools[] = {{"update-mime-database", AssociationDataHome() + QStringLiteral("/mime")},
                 {"update-desktop-database", AssociationDataHome() + QStringLiteral("/applications")}};
    for (const auto &t : tools) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(t.Tool));
        // A missing tool or folder is no error; the files are in place and only the cache is not
        // refreshed.
        if (program.isEmpty() || !QDir(t.Folder).exists())
            continue;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, {t.Folder});
        // Each tool is waited for in turn, up to 30 seconds, so the call can block for about a
        // minute. Its exit code is not looked at.
        p.waitForFinished(30000);
    }
}

} // namespace

// Returns a primary language number, the low ten bits of a Windows language identifier: 0x0419
// (Russian, Russia) gives 0x19. A chosen language is returned even when the windows have no texts
// for it; they then fall back to English.
int AppListLanguage()
{
    // The language chosen in the settings wins, as for every other text of the interface.
    if (const quint16 chosen = ChosenLanguage())
        return chosen & 0x3FF;
    switch (QLocale().language()) {
    case QLocale::Hungarian: return LangHungarian;
    // No language chosen (the C locale of a fresh system): the interface's own, as the
    // kernel's texts then are.
    case QLocale::C:
    case QLocale::Russian: return LangRussian;
    case QLocale::Ukrainian: return LangUkrainian;
    default: return 9;  // English
    }
}

namespace {

QString UserAppListFileName()
{
    return TSettingsFolders::FromEnvironment().User + QStringLiteral("/VelmoraAppList.txt");
}

} // namespace

// The order decides: the name that was set, then the user's own list if it exists, then the one
// installed beside the loader.
QString AppListFileName()
{
    if (!gAppListFileName.isEmpty())
        return gAppListFileName;
    if (const QString user = UserAppListFileName(); QFileInfo::exists(user))
        return user;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/VelmoraAppList.txt");
}

// Does not return the installed list's path unless that name was set. The user's folder is created
// here so that the file can be written; once it exists, AppListFileName prefers it.
QString AppListSaveFileName()
{
    if (!gAppListFileName.isEmpty())
        return gAppListFileName;
    const QString user = UserAppListFileName();
    QDir().mkpath(QFileInfo(user).absolutePath());
    return user;
}

void SetAppListFileName(const QString &FileName) { gAppListFileName = FileName; }

// Entries are numbered from 0, so a Count of 2 reads Name0 and Name1 with their File and Desc.
// Without a Count the list is empty. A missing key does not shorten the list; its value becomes
// the word Name, File or Desc.
std::vector<TAppListEntry> ReadAppList(const QString &FileName)
{
    TMemIniFile ini(FileName);
    std::vector<TAppListEntry> entries;
    const int count = ini.ReadInteger(kSection, QStringLiteral("Count"), 0);
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        entries.push_back({ini.ReadString(kSection, QStringLiteral("Name") + n, QStringLiteral("Name")),
                           ini.ReadString(kSection, QStringLiteral("File") + n, QStringLiteral("File")),
                           DecodeLines(ini.ReadString(kSection, QStringLiteral("Desc") + n, QStringLiteral("Desc")))});
    }
    return entries;
}

void WriteAppList(const QString &FileName, const std::vector<TAppListEntry> &Entries)
{
    TMemIniFile ini(FileName);
    // The old section is erased first. Otherwise a list cut from three entries to two would leave
    // Name2, File2 and Desc2 behind. Other sections of the file stay, and nothing reaches the disk
    // before UpdateFile.
    ini.EraseSection(kSection);
    ini.WriteInteger(kSection, QStringLiteral("Count"), int(Entries.size()));
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        const QString n = QString::number(i);
        ini.WriteString(kSection, QStringLiteral("Name") + n, Entries[i].Name);
        ini.WriteString(kSection, QStringLiteral("File") + n, Entries[i].File);
        ini.WriteString(kSection, QStringLiteral("Desc") + n, EncodeLines(Entries[i].Desc));
    }
    ini.UpdateFile();
}

// Returns an empty string when the window was cancelled or no row is focused. The form has no
// owner, so it is freed on both the normal and the exception path, and the path is copied out
// before that.
QString GetFile()
{
    auto *form = new TfrmProjectsList(nullptr);
    QString result;
    try {
        if (form->ShowModal() == mrOk && form->cxTreeList1->FocusedRow() >= 0)
            result = form->cxTreeList1->Text(form->cxTreeList1->FocusedRow(), 1);
    } catch (...) {
        form->Free();
        throw;
    }
    form->Free();
    return result;
}

void SetShellLaunch(TShellLaunch Launch) { gShellLaunch = std::move(Launch); }

void ShellLaunch(const QString &Program, const QStringList &Args)
{
    // A launcher that was set takes the call in place of a real process.
    if (gShellLaunch) {
        gShellLaunch(Program, Args);
        return;
    }
    QProcess::startDetached(Program, Args);  // a failed start is not reported
}

// An empty XDG_DATA_HOME counts as unset, as the XDG base directory rules have it.
QString AssociationDataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

// Folder must end with a slash, because the program names are appended to it directly. The files
// are written before the default is entered, and a failed write throws, so the default is not
// pointed at a desktop entry that could not be written. The caches are refreshed last, when
// everything they read is in place.
void VelInstall(const QString &Folder)
{
    const QString mime = QString::fromLatin1(VelmoraMimeType);
    WriteWhole(MimePackageFile(),
               QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                              "  <mime-type type=\"%1\">\n"
                              "    <comment>Velmora Application</comment>\n"
                              "    <glob pattern=\"*.vapp\"/>\n"
                              "  </mime-type>\n"
                              "</mime-info>\n")
                   .arg(mime)
                   .toUtf8());
    // The three values go into one arg call, which replaces them in a single pass, so a "%2"
    // within the folder name is not taken for a place marker. The %f stays for the desktop to fill
    // in with the opened file.
    WriteWhole(DesktopFile(), QStringLiteral("[Desktop Entry]\n"
                                             "Type=Application\n"
                                             "Name=Velmora Application loader\n"
                                             "Comment=Velmora Application\n"
                                             "Exec=%1 %f\n"
                                             "Icon=velmora\n"
                                             "MimeType=%2;\n"
                                             "NoDisplay=true\n"
                                             "Actions=Edit;\n"
                                             "\n"
                                             "[Desktop Action Edit]\n"
                                             "Name=Редактировать\n"
                                             "Exec=%3 %f\n")
                                  .arg(ExecArgument(Folder + QStringLiteral("velmora")), mime,
                                       ExecArgument(Folder + QStringLiteral("velmoraide")))
                                  .toUtf8());
    WriteWhole(IconFile(), LoaderIconSvg);
    // This file is shared with other applications, so one key is set in it instead of writing it
    // whole.
    TMemIniFile apps(MimeAppsFile());
    apps.WriteString(QStringLiteral("Default Applications"), mime, QStringLiteral("velmora.desktop"));
    apps.UpdateFile();
    RefreshDesktopDatabases();
}

// Files already gone are passed over, so a second call does no harm. A file that cannot be removed
// throws and ends the work there, before the default application entry is touched.
void VelUnInstall()
{
    for (const QString &file : {MimePackageFile(), DesktopFile(), IconFile()})
        if (QFile::exists(file) && !QFile::remove(file))
            throw Exception(QStringLiteral("Cannot remove ") + file);
    // Without this test, UpdateFile could create a list that was not there before.
    if (QFile::exists(MimeAppsFile())) {
        TMemIniFile apps(MimeAppsFile());
        apps.DeleteKey(QStringLiteral("Default Applications"), QString::fromLatin1(VelmoraMimeType));
        apps.UpdateFile();
    }
    RefreshDesktopDatabases();
}

} // namespace vel
