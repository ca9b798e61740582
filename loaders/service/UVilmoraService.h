#pragma once
// The service loader's one service module: runs the application package named in its
// configuration file (an INI beside the program) and closes it when the service stops.
#include <QString>
#include <functional>

namespace vel {

// The project the service runs, as the project runtime opens it. The service never frees it.
class IServiceProject {
public:
    virtual ~IServiceProject() = default;
    // The root's Run: 0 on success.
    virtual int Run() = 0;
    virtual int Close() = 0;
};

// Opens a project file (not as a new instance); nullptr when no project was obtained.
using TServiceProjectLoader = std::function<IServiceProject *(const QString &Path)>;

class TVilmoraService {
public:
    static constexpr const char *Name = "VilmoraService";
    static constexpr const char *DisplayName = "Vilmora Service Application Loader";
    static constexpr const char *Description = "Vilmora Script loader";
    static constexpr const char *ApplicationTitle = "Vilmora App Service";

    // ProgramPath names the INI (".ini") and the log (".log") beside the program.
    // Script errors of the project are written to the log as they are reported.
    TVilmoraService(const QString &ProgramPath, TServiceProjectLoader Loader);
    ~TVilmoraService();
    TVilmoraService(const TVilmoraService &) = delete;
    TVilmoraService &operator=(const TVilmoraService &) = delete;

    void ServiceStart(bool &Started);
    // Delivers requests and messages until Terminate is called.
    void ServiceExecute();
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    void ServiceStop(bool &Stopped);

    // The unit file under systemd in UnitDir; returns its path.
    QString ServiceAfterInstall(const QString &UnitDir) const;
    void ServiceAfterUninstall(const QString &UnitDir) const;

    // Appends Line (date TAB time TAB text) and the line end to the log; failures are ignored.
    void WriteServiceLog(const QString &Line) const;
    // Date TAB time TAB Text, the way every entry starts.
    static QString LogLine(const QString &Text);

    QString ConfigFileName() const;
    QString LogFileName() const;
    IServiceProject *Project() const { return FProject; }

private:
    void Log(const QString &Text) const { WriteServiceLog(LogLine(Text)); }
    void LogScriptError(const QString &Text);
    void LogScriptErrorRepeats();

    QString FProgramPath;
    TServiceProjectLoader FLoader;
    IServiceProject *FProject = nullptr;
    bool FTerminated = false;
    int FErrorNotifier = -1;
    QString FLastScriptError;
    qint64 FScriptErrorRepeats = 0;
};

} // namespace vel
