#pragma once
// The application list beside the loader ("VelmoraAppList.txt"), the chooser over it, and the
// desktop's file association of application projects (freedesktop, per user).
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vel {

// Primary language identifiers the list windows have texts for.
enum : int { LangHungarian = 14, LangRussian = 25, LangUkrainian = 34 };
// The primary language of the user's default locale (QLocale's default), as a language id;
// Russian where none is chosen (the C locale).
int AppListLanguage();

struct TAppListEntry {
    QString Name, File, Desc;
    bool operator==(const TAppListEntry &) const = default;
};

// The list to read: the user's own "VelmoraAppList.txt" in the settings folder once the user
// has edited the list, else the one installed in the running executable's folder. Tests may
// point both it and AppListSaveFileName elsewhere (an empty name restores the defaults).
QString AppListFileName();
// Where an edited list is kept: the user's settings folder (the program's folder is not the
// user's to write, and is left as installed).
QString AppListSaveFileName();
void SetAppListFileName(const QString &FileName);

// The entries of section "Projects"; a missing file is an empty list, a missing key reads as
// its stem ("Name", "File", "Desc").
std::vector<TAppListEntry> ReadAppList(const QString &FileName);
// Replaces section "Projects" with Count and the entries in order; other sections stay.
void WriteAppList(const QString &FileName, const std::vector<TAppListEntry> &Entries);

// Shows the list window; the focused entry's file when it closes with OK, else empty.
QString GetFile();

// Starts a program detached (the list window's Config button); tests replace it.
using TShellLaunch = std::function<void(const QString &Program, const QStringList &Args)>;
void SetShellLaunch(TShellLaunch Launch);
void ShellLaunch(const QString &Program, const QStringList &Args);

// The per-user association: a MIME type for *.vapp, a desktop entry opening it with the
// loader in Folder and an edit action opening it with the development environment, the
// loader's icon in the user's icon theme, the default application for the type. Folder ends
// with a path separator. A file that cannot be written raises an Exception naming it.
void VelInstall(const QString &Folder);
// Removes what VelInstall wrote; missing pieces are no error, a file that stays raises.
void VelUnInstall();

// Where the association lives: $XDG_DATA_HOME, else ~/.local/share.
QString AssociationDataHome();
inline constexpr const char *VelmoraMimeType = "application/x-velmora-application";

} // namespace vel
