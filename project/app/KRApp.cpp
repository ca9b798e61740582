// The project runtime's process state set up and taken down: folders, settings, the package
// loader, the trace log and the exception hook.
#include "project/app/KRApp.h"
#include "project/app/OptionSettings.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "project/app/KRConsts.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QtDebug>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vel {

// KRAppInitialize creates this object and the INI file below, and KRAppFinalize deletes both and
// sets them back to null. Other code borrows the pointers and must not delete them or use them
// outside that span.
TKRPackageLoader *PackageLoader = nullptr;
TIniFile *KRIniFile = nullptr;
QString InstallPath;
QString BinPath;
QString UserConfigPath;
QString SCompany;
QString SUserName;
QString SEdition;
QString DefaultScript;
bool ConfirmOnClose = true;

namespace {

QString gTraceLogName;
QString gExecutablePath;
// The installed hook tests this pointer on each call, so resetting it in KRAppFinalize turns the
// hook into a no-op even if a copy of it is still held somewhere.
std::unique_ptr<TExceptionHandler> gExceptionHandler;
TMethod gInstalledHook;   // what InstallExceptionHook put into Application->OnException

// Reads a string value of a machine key; missing keys or values, values of other types
// and unreadable hives read as empty: start-up never fails on them.
QString MachineString(const TSettingsFolders &Folders, const QString &Key, const QString &Name,
                      bool *KeyOpened = nullptr)
{
    // Cleared before the try, so the caller reads false when opening the key fails or throws. It
    // becomes true once the key is open, whether or not the value can then be read.
    if (KeyOpened)
        *KeyOpened = false;
    try {
        TRegistry reg(Folders);
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        if (!reg.OpenKeyReadOnly(Key))
            return {};
        if (KeyOpened)
            *KeyOpened = true;
        return reg.ReadString(Name);
    } catch (const Exception &e) {
        qWarning().noquote() << "Setting" << Key << Name << "could not be read:" << e.Message();
        return {};
    }
}

// The parameter hides the global of the same name. An install path "/opt/vel" gives
// "/opt/vel/Bin/"; an empty one with the executable "/usr/bin/app" gives "/usr/bin/".
// PackageConfig.cpp compares folders against this result and prepends it to bare names, so the
// closing "/" must stay.
QString ComputeBinPath(const QString &InstallPath, const QString &ExecutablePath)
{
    if (InstallPath.isEmpty())
        return IncludeTrailingPathDelimiter(ExtractFileDir(ExecutablePath));
    return IncludeTrailingPathDelimiter(InstallPath) + QStringLiteral("Bin/");
}

QString ExecutableFromProcess()
{
    // The kernel's link names the running binary itself, so the result does not depend on argv[0]
    // or the current folder.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

// The per-user place of the trace file: $XDG_STATE_HOME/velmora/krlog.txt.
QString TraceLogFromEnvironment()
{
    QString state = QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_STATE_HOME"));
    // A relative value is treated like a missing one: it would otherwise move the log with the
    // current folder, which InitKRApp changes.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/velmora/krlog.txt");
}

QString TraceLine(const QString &Text)
{
    const TFormatSettings &fs = TFormatSettings::Default();
    const QString stamp = FormatDateTime(fs.ShortDateFormat + QLatin1Char(' ') + fs.LongTimeFormat, Now(), fs);
    // Text goes in last, so a "%1" inside a message is written as it stands and not taken for a
    // place marker. The number after "Process: " is the calling thread's id.
    return QStringLiteral("%1, Process: %2, Message: %3\r\n").arg(stamp).arg(qint64(::gettid())).arg(Text);
}

// Unit initialisation and finalisation with the process's environment. They run while
// the library loads and unloads, where an exception would end the process: it is reported.
struct KRAppUnit {
    KRAppUnit() { Guarded([] { KRAppInitialize(TKRAppEnvironment::FromProcess()); }); }
    ~KRAppUnit() { Guarded(KRAppFinalize); }
    template <class F> static void Guarded(F Step)
    {
        try {
            Step();
        } catch (const Exception &e) {
            qCritical().noquote() << "Project runtime:" << e.Message();
        }
    }
};

} // namespace

TKRAppEnvironment TKRAppEnvironment::FromProcess()
{
    return {TSettingsFolders::FromEnvironment(), ExecutableFromProcess(), TraceLogFromEnvironment()};
}

// Must be paired with KRAppFinalize: a second call in a row would overwrite the owning pointers.
// The order matters inside too, since later steps read the globals that earlier ones set.
void KRAppInitialize(const TKRAppEnvironment &Environment)
{
    gExecutablePath = Environment.ExecutablePath;
    PackageLoader = new TKRPackageLoader();
    PackageLoader->UseRegistry = false;
    PackageLoader->IniSection = QStringLiteral("Packages");
    PackageLoader->Options = {};

    bool opened = false;
    const QString windowsKey = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion");
    SCompany = MachineString(Environment.Settings, windowsKey, QStringLiteral("RegisteredOrganization"), &opened);
    // The owner is looked up only when the first call could open the key, which spares a second
    // failing attempt on the same key.
    SUserName = opened ? MachineString(Environment.Settings, windowsKey, QStringLiteral("RegisteredOwner")) : QString();

    const QString ownKey = QStringLiteral("SOFTWARE\\Vilmora");
    SEdition = MachineString(Environment.Settings, ownKey, QStringLiteral("Edition"));
    InstallPath = MachineString(Environment.Settings, ownKey, QStringLiteral("InstallDir"));
    if (SEdition.isEmpty())
        SEdition = KRConsts::SEditionType;
    BinPath = ComputeBinPath(InstallPath, gExecutablePath);

    // cleanPath drops a closing separator, so a folder given with or without one ends in a single
    // "/". This must be set before the UserSettingsFile calls below, which put it in front of the
    // file name.
    UserConfigPath = QDir::cleanPath(Environment.Settings.User) + QLatin1Char('/');
    OptionsFileName = UserSettingsFile(QStringLiteral("VelmoraIDE.opt"), BinPath);
    KRIniFile = new TIniFile(UserSettingsFile(QStringLiteral("VelmoraIDE.ini"), BinPath));
    StoreOptionsInFile = true;
    WriteLogEvent = dcWriteLog;
    DefaultScript = QStringLiteral("DelphiScript");
    ConfirmOnClose = true;
    // Set before the first DebugLog call, because DebugLog does nothing while the name is empty.
    gTraceLogName = Environment.TraceLogName;
    DebugLog(gExecutablePath + QStringLiteral(" - Started."));
    gExceptionHandler = std::make_unique<TExceptionHandler>();
    if (TApplicationRef::Exists())
        InstallExceptionHook();
}

QString UserSettingsFile(const QString &FileName, const QString &DefaultFolder)
{
    const QString user = UserConfigPath + FileName;
    const QString shipped = QDir(DefaultFolder).filePath(FileName);
    // The tests run left to right: an existing user file is never replaced, and the folder is made
    // only when there is a shipped file to copy. The copy takes over the source's permissions, so
    // they are reset to let the owner write even when the shipped file is read-only. The path is
    // returned in any case and may name a file that does not exist yet.
    if (!QFileInfo::exists(user) && QFileInfo(shipped).isFile() && QDir().mkpath(UserConfigPath) &&
        QFile::copy(shipped, user))
        QFile::setPermissions(user, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return user;
}

QString UserSettingsFolder(const QString &FolderName, const QString &DefaultFolder)
{
    const QString user = UserConfigPath + FolderName + QLatin1Char('/');
    QDir().mkpath(user);
    const QDir shipped(DefaultFolder);
    // Only plain files directly in the folder are taken, not subfolders. Each call fills the gaps
    // again: a file added to the shipped folder later arrives then, one the user deleted comes
    // back, and one the user changed stays as it is.
    for (const QString &name : shipped.entryList(QDir::Files)) {
        const QString to = user + name;
        if (!QFileInfo::exists(to) && QFile::copy(shipped.filePath(name), to))
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return user;
}

void InstallExceptionHook()
{
    // The stored copy lets KRAppFinalize recognise its own hook. The application object must exist
    // by now, and a handler set earlier is replaced, not chained.
    gInstalledHook = TExceptionEvent::FromFunction([](TObject *Sender, Exception *E) {
        if (gExceptionHandler && E)
            gExceptionHandler->HandleException(Sender, *E);
    });
    Application->OnException = gInstalledHook;
}

void KRAppFinalize()
{
    // Cleared only while it is still this hook, so a handler that another part of the program
    // installed afterwards survives.
    if (gInstalledHook && TApplicationRef::Exists() && Application->OnException == gInstalledHook)
        Application->OnException = TMethod{};
    gInstalledHook = TMethod{};
    gExceptionHandler.reset();
    try {
        DebugLog(gExecutablePath + QStringLiteral(" - closed."));
    } catch (const EInOutError &e) {
        qWarning().noquote() << e.Message();   // the rest must still be freed
    }
    if (PackageLoader) {
        // Neither save the list nor unload: unloading is CloseKRApp's job.
        PackageLoader->IniFile.clear();
        PackageLoader->Options = {};
    }
    delete PackageLoader;
    PackageLoader = nullptr;
    delete KRIniFile;
    KRIniFile = nullptr;
    // The trace log name and the executable path are not in this list, so DebugLog still works
    // after finalisation.
    for (QString *s : {&InstallPath, &BinPath, &UserConfigPath, &SCompany, &SUserName, &SEdition, &DefaultScript})
        s->clear();
}

void InitKRApp(const QString &FileName)
{
    // KRAppInitialize must have run, since the executable path and PackageLoader are used without
    // a check.
    QDir::setCurrent(ExtractFileDir(gExecutablePath));
    // The environment writes its settings there.
    QDir().mkpath(UserConfigPath);
    // For "/work/Demo.prj" this asks for "Demo.ini" with "/work" as the default folder: the loader
    // gets the copy in UserConfigPath, seeded from "/work/Demo.ini" when the user has none.
    PackageLoader->IniFile = UserSettingsFile(QFileInfo(ChangeFileExt(FileName, QStringLiteral(".ini"))).fileName(),
                                              QFileInfo(FileName).absolutePath());
    PackageLoader->LoadConfig();
    QDir::setCurrent(QFileInfo(FileName).absolutePath());
}

void CloseKRApp()
{
    DebugLog(QStringLiteral("UnregisterPackages - started"));
    struct Completed {
        ~Completed() { DebugLog(QStringLiteral("UnregisterPackages - completed")); }
    } completed;
    try {
        PackageLoader->UnRegisterPackages();
    } catch (const Exception &e) {
        DebugLog(QStringLiteral("Error!!!! ") + e.Message());
    }
}

void DebugLog(const QString &Text)
{
    if (gTraceLogName.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(gTraceLogName);
    // Never created, never followed through a link, never a device or a pipe.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing file or folder means tracing is switched off, so this case is silent.
        if (errno == ENOENT || errno == ENOTDIR)
            return;
        // ELOOP comes from O_NOFOLLOW when the name is a symbolic link, ENXIO from O_NONBLOCK when
        // it is a pipe nobody reads.
        if (errno == ELOOP || errno == ENXIO) {
            qWarning().noquote() << "Trace log" << gTraceLogName << "is not a plain file; nothing is written to it";
            return;
        }
        throw EInOutError(QStringLiteral("I/O error %1: %2").arg(errno).arg(gTraceLogName), errno);
    }
    struct stat st;
    // Checks the open descriptor and not the path, so the object tested is the one written to.
    // This stops devices and pipes that do have a reader, which open without an error.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        qWarning().noquote() << "Trace log" << gTraceLogName << "is not a plain file; nothing is written to it";
        return;
    }
    const QByteArray line = TraceLine(Text).toUtf8();
    // One write on an O_APPEND descriptor places the whole line at the current end of the file, so
    // threads and processes sharing the log do not overwrite each other.
    const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    // Saved at once because close may change errno.
    const int err = errno;
    ::close(fd);
    if (written != ssize_t(line.size()))
        throw EInOutError(QStringLiteral("I/O error %1: %2").arg(err).arg(gTraceLogName), err);
}

void dcWriteLog(const Variant &Value)
{
    DebugLog(Value.AsString());
}

bool IsKestrelExecutable(const QString &Path)
{
    // Case is ignored but the whole name must match: "/opt/Kestrel" passes, "kestrel.bin" does
    // not.
    const QString name = ExtractFileName(Path).toUpper();
    return name == QLatin1String("KESTREL.EXE") || name == QLatin1String("KESTREL");
}

bool KestrelRunning()
{
    return IsKestrelExecutable(gExecutablePath);
}

QString TExceptionHandler::TraceText(TObject *Sender, const Exception &E)
{
    // The cast yields null for a null sender as well as for one that is no component, and both
    // fall through to the bare message.
    if (const auto *component = dynamic_cast<TComponent *>(Sender))
        return component->Name() + QStringLiteral(" - ") + E.Message();
    return E.Message();
}

void TExceptionHandler::HandleException(TObject *Sender, const Exception &E)
{
    // Traced first, so the line is in the log before the dialog waits for the user.
    DebugLog(TraceText(Sender, E));
    MessageDlg(E.Message(), mtError, {mbOK});
}

// Defined last so that the globals above are constructed before its constructor fills them, and
// are still alive when its destructor runs KRAppFinalize.
static KRAppUnit gKRAppUnit;

} // namespace vel
