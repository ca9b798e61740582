#pragma once
// Process-wide state of the project runtime: where the binaries are, the names read from the
// settings store, the default script language, the one package loader, the developer trace
// log and the hook for exceptions no handler caught. Set up when the library is loaded.
#include "platform/rtl/IniFiles.h"
#include "platform/settings/SettingsRegistry.h"
#include "platform/variant/Variant.h"
#include "platform/vcl/TypInfo.h"
#include "project/app/KRPackageLoader.h"
#include "project/app/PackageConfig.h"
#include <QString>

namespace vel {

extern TKRPackageLoader *PackageLoader;
extern TIniFile *KRIniFile;      // "VelmoraIDE.ini" in UserConfigPath (BinPath's copy is its default)
extern QString UserConfigPath;   // the user's settings folder ($XDG_CONFIG_HOME/velmora); ends with "/"
extern QString InstallPath;      // "InstallDir" of the machine key "SOFTWARE\Vilmora"
extern QString BinPath;          // InstallPath + "Bin/", else the executable's folder; ends with "/"
// A file of settings the user's programs write: in UserConfigPath. The file of the same name in
// DefaultFolder, when the user has none yet, is copied there first: the executable's folder is
// read as defaults only, never written.
QString UserSettingsFile(const QString &FileName, const QString &DefaultFolder);
// The same for a folder of files: the ones the user lacks are copied from DefaultFolder.
QString UserSettingsFolder(const QString &FolderName, const QString &DefaultFolder);
extern QString SCompany;         // "RegisteredOrganization" of the machine
extern QString SUserName;        // "RegisteredOwner" of the machine
extern QString SEdition;
extern QString DefaultScript;
extern bool ConfirmOnClose;

// Loads the package list of FileName's INI file (FileName with ".ini"); the current folder
// is the executable's while they load and FileName's afterwards.
void InitKRApp(const QString &FileName);
// Unloads and forgets every package; an error of the system's family is traced, others
// propagate.
void CloseKRApp();
// Appends one line to the trace log ($XDG_STATE_HOME/velmora/krlog.txt, by default
// ~/.local/state/velmora/krlog.txt), only when the file already exists: local date and
// time, ", Process: ", the thread id, ", Message: ", the text, CR LF. The file is never
// created and never followed through a link; a failed append raises EInOutError.
void DebugLog(const QString &Text);
void dcWriteLog(const Variant &Value);
bool KestrelRunning();
// True when the file name of the path, upper-cased, is "KESTREL.EXE" (or "KESTREL").
bool IsKestrelExecutable(const QString &Path);

// The hook for exceptions that no handler caught: traces and shows them.
class TExceptionHandler {
public:
    void HandleException(TObject *Sender, const Exception &E);
    // "<component name> - <message>" for a component sender, else the message.
    static QString TraceText(TObject *Sender, const Exception &E);
};
// Makes the hook the application object's OnException. The initialisation does it when
// the application object exists; a program that makes it later calls this then.
void InstallExceptionHook();

// What the unit's initialisation reads from the process; tests give their own.
struct TKRAppEnvironment {
    TSettingsFolders Settings;
    QString ExecutablePath;
    QString TraceLogName;   // the per-user trace file
    static TKRAppEnvironment FromProcess();
};
// The unit's initialisation and finalisation (run by the library's load and unload).
void KRAppInitialize(const TKRAppEnvironment &Environment);
void KRAppFinalize();

} // namespace vel
