#pragma once
// TzLogFile: appends levelled lines to a text log whose name carries today's date, so a new
// file starts every day. Settings are published properties, or come from an INI section.
// Writes are serialised by a lock of the component.
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/Component.h"
#include <QFile>
#include <QMutex>
#include <functional>
#include <memory>

class QIODevice;

namespace vel {

class TStrings;

VEL_ENUM(TLogLevel, llINFO, llERROR, llTRACE, llInfinity)

// Texts of the unit.
extern const QString infoAddToLogFile;
extern const QString infoAddFromStream;
extern const QString cErrorWhileOpenIniFile;
extern const QString cErrorWhilePrepareFile;

class TzLogFile : public TComponent {
    VEL_CLASS(TzLogFile, TComponent)

public:
    explicit TzLogFile(TComponent *AOwner) : TComponent(AOwner) {}
    ~TzLogFile() override;

    bool Prepare();
    void Add(TLogLevel Level, const QString &Text);
    void AddFile(TLogLevel Level, const QString &FileName);
    void AddStrings(TLogLevel Level, const TStrings &Strings);
    // The third argument is not used.
    void AddFromStream(TLogLevel Level, QIODevice *Stream, int Unused = 0);
    // Copies the current log file (FileName empty) or FileDir + FileName into Stream.
    void SaveToStream(QIODevice *Stream, const QString &FileName);
    bool LoadFromIniFile();
    QString GetLogFileName() const;

    // The clock of the date in the file name and of the line stamps (tests set their own).
    void SetClock(std::function<TDateTime()> clock) { FClock = std::move(clock); }

    bool Active() const { return FActive; }
    void SetActive(bool v) { FActive = v; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &v) { FFileName = v; }
    bool KeepOpened() const { return FKeepOpened; }
    void SetKeepOpened(bool v) { FKeepOpened = v; }
    QString FileDir() const { return FFileDir; }
    // A value starting with a point names a folder beside the executable; the folder is
    // created, and kept with a trailing delimiter.
    void SetFileDir(const QString &Value);
    QString FileExt() const { return FFileExt; }
    void SetFileExt(const QString &v) { FFileExt = v; }
    QString FormatDateTimeToLog() const { return FFormatDateTimeToLog; }
    void SetFormatDateTimeToLog(const QString &v) { FFormatDateTimeToLog = v; }
    QString FormatDateStr() const { return FFormatDateStr; }
    void SetFormatDateStr(const QString &v) { FFormatDateStr = v; }
    bool AddDateTimeToLog() const { return FAddDateTimeToLog; }
    void SetAddDateTimeToLog(bool v) { FAddDateTimeToLog = v; }
    bool AddMessageTypeToLog() const { return FAddMessageTypeToLog; }
    void SetAddMessageTypeToLog(bool v) { FAddMessageTypeToLog = v; }
    QString IniFileName() const { return FIniFileName; }
    void SetIniFileName(const QString &v) { FIniFileName = v; }
    QString IniFileSectionName() const { return FIniFileSectionName; }
    void SetIniFileSectionName(const QString &v) { FIniFileSectionName = v; }
    TLogLevel LogLevel() const { return FLogLevel; }
    void SetLogLevel(TLogLevel v) { FLogLevel = v; }

private:
    void OpenForAppend(const QString &AName);
    void CloseFile();
    void WriteLine(TLogLevel Level, const QString &Text);
    void ShowError(const QString &AText, const Exception &e) const;

    bool FActive = false;
    QString FFileName;
    bool FKeepOpened = false;
    QString FFileDir;
    QString FFileExt;
    QString FFormatDateTimeToLog;
    QString FFormatDateStr;
    bool FAddDateTimeToLog = false;
    bool FAddMessageTypeToLog = false;
    QString FIniFileName;
    QString FIniFileSectionName;
    TLogLevel FLogLevel = llINFO;

    std::function<TDateTime()> FClock = [] { return Now(); };
    std::unique_ptr<QFile> FFile;
    QString FCurrentFileName;
    QMutex FLock;
};

} // namespace vel

namespace vel::uLogFile {
// The unit's class for the streams of the forms that hold it (the package's start).
void RegisterStreamClasses();
// Design-time registration of the unit's component on the palette page "Fiscal" (each unit
// has a Register of its own; defined by the package, which the package loader runs it from).
void Register();
} // namespace vel::uLogFile
