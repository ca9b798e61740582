// TzLogFile: levelled lines appended to a log named by today's date, its settings as properties or
// from an INI section.
#include "devices/fiscal/uLogFile.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/ClassRegistry.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QMutexLocker>
#include <QStringDecoder>

namespace vel {

const QString infoAddToLogFile = QStringLiteral("Добавляем в лог файл данные из файла - ");
const QString infoAddFromStream = QStringLiteral("Добавляем в лог файл данные из потока!");
const QString cErrorWhileOpenIniFile = QStringLiteral("Ошибка при открытии файла!!!\n\r");
// Copied at static initialisation, so it must stay below cErrorWhileOpenIniFile: strings of one
// source file are constructed in the order written.
const QString cErrorWhilePrepareFile = cErrorWhileOpenIniFile;

// Each Default repeats the initial value of its field in the class; change the two together.
VEL_PUBLISHED(TzLogFile)
{
    p.Property("Active", &TzLogFile::Active, &TzLogFile::SetActive).Default(false);
    p.Property("FileName", &TzLogFile::FileName, &TzLogFile::SetFileName);
    p.Property("KeepOpened", &TzLogFile::KeepOpened, &TzLogFile::SetKeepOpened).Default(false);
    p.Property("FileDir", &TzLogFile::FileDir, &TzLogFile::SetFileDir);
    p.Property("FileExt", &TzLogFile::FileExt, &TzLogFile::SetFileExt);
    p.Property("FormatDateTimeToLog", &TzLogFile::FormatDateTimeToLog, &TzLogFile::SetFormatDateTimeToLog);
    p.Property("FormatDateStr", &TzLogFile::FormatDateStr, &TzLogFile::SetFormatDateStr);
    p.Property("AddDateTimeToLog", &TzLogFile::AddDateTimeToLog, &TzLogFile::SetAddDateTimeToLog).Default(false);
    p.Property("AddMessageTypeToLog", &TzLogFile::AddMessageTypeToLog, &TzLogFile::SetAddMessageTypeToLog)
        .Default(false);
    p.Property("IniFileName", &TzLogFile::IniFileName, &TzLogFile::SetIniFileName);
    p.Property("IniFileSectionName", &TzLogFile::IniFileSectionName, &TzLogFile::SetIniFileSectionName);
    p.Property("LogLevel", &TzLogFile::LogLevel, &TzLogFile::SetLogLevel).Default(llINFO);
}

namespace {

// The mark carries its own trailing space because WriteLine puts the text directly behind it. A
// level without a mark, such as llInfinity, adds nothing.
QString LevelMark(TLogLevel ALevel)
{
    switch (ALevel) {
    case llINFO: return QStringLiteral("I ");
    case llERROR: return QStringLiteral("E ");
    case llTRACE: return QStringLiteral("T ");
    default: return {};
    }
}

// The class library's I/O error codes: path not found, access denied.
[[noreturn]] void RaiseIO(const QString &AWhat, const QString &AFileName, const QFileDevice &AFile)
{
    // Only a missing parent folder gives code 3; every other failure gives 5, even a missing file
    // in an existing folder.
    const bool folderMissing = !QFileInfo(AFileName).absoluteDir().exists();
    throw EInOutError(QStringLiteral("%1 \"%2\": %3").arg(AWhat, AFileName, AFile.errorString()),
                      folderMissing ? 3 : 5);
}

QString ExecutableDir()
{
    // applicationDirPath needs an application object, so before one exists the folder comes from
    // the link Linux keeps to the running program.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
}

// Bytes of a stream as text: UTF-8 when they are valid UTF-8, else the system's 8-bit code page.
QString StreamText(const QByteArray &ABytes)
{
    // The error flag is known only after decoding, so the whole buffer is tried as UTF-8 first and
    // decoded again if one sequence was invalid.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(ABytes);
    return utf8.hasError() ? DecodeCodePage(ABytes, AnsiCodePage) : text;
}

QStringList TextLines(const QString &AText)
{
    QString t = AText;
    // CR LF pairs go first; replacing single CRs earlier would turn each pair into two breaks.
    // "a\r\nb\r" gives "a" and "b", and empty text gives no lines.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the line end of the last line starts no line of its own
    return lines;
}

} // namespace

TzLogFile::~TzLogFile()
{
    if (FKeepOpened)
        CloseFile();
}

// Joins the parts without separators: folder "/logs/", name "Log", format "_yyyy_MM_dd" and
// extension ".log" give "/logs/Log_", then year, month and day, then ".log". It takes no lock,
// since Prepare and Add call it while holding the non-recursive FLock.
QString TzLogFile::GetLogFileName() const
{
    return FFileDir + FFileName + FormatDateTime(FFormatDateStr, FClock()) + FFileExt;
}

void TzLogFile::SetFileDir(const QString &Value)
{
    // Folders stored by Windows programs arrive with backslashes.
    QString dir = QString(Value).replace(u'\\', u'/');
    // Stored before the early return so that an empty value clears the folder; file names are then
    // relative to the working directory.
    FFileDir = dir;
    if (dir.isEmpty())
        return;
    // ".\logs" is "./logs" by now, and mid(2) drops the "./", leaving "logs" to be put below the
    // program's folder.
    if (dir.startsWith(u'.'))
        dir = IncludeTrailingPathDelimiter(ExecutableDir()) + dir.mid(2);
    ForceDirectories(dir);
    FFileDir = IncludeTrailingPathDelimiter(dir);
}

// Call with FLock held. The new file reaches FFile only after it has opened; on failure FFile
// stays empty, which makes the next Add try again.
void TzLogFile::OpenForAppend(const QString &AName)
{
    CloseFile();
    auto file = std::make_unique<QFile>(AName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        RaiseIO(QStringLiteral("Cannot open log file"), AName, *file);
    FFile = std::move(file);
}

void TzLogFile::CloseFile()
{
    if (FFile)
        FFile->close();
    FFile.reset();
}

// Failures are shown and returned as false. The lock lives inside the try block, so it is already
// released when the message box opens. FCurrentFileName is set even with FKeepOpened off, because
// SaveToStream reads it when given no name.
bool TzLogFile::Prepare()
{
    try {
        QMutexLocker lock(&FLock);
        FCurrentFileName = GetLogFileName();
        if (FKeepOpened)
            OpenForAppend(FCurrentFileName);
        return true;
    } catch (const Exception &e) {
        ShowError(cErrorWhilePrepareFile, e);
        return false;
    }
}

void TzLogFile::Add(TLogLevel Level, const QString &Text)
{
    // Levels compare by their order in the enum: with FLogLevel at llERROR, llINFO and llERROR
    // pass and llTRACE is dropped. Dropped lines touch neither the lock nor the disk.
    if (!FActive || Level > FLogLevel)
        return;
    QMutexLocker lock(&FLock);
    const QString name = GetLogFileName();
    if (!FKeepOpened) {
        OpenForAppend(name);
    } else if (name != FCurrentFileName || !FFile) {
        // A new day or a changed setting: the old file is closed first.
        CloseFile();
        // The name is recorded before opening; if that throws, the empty FFile still sends the
        // next call through this branch.
        FCurrentFileName = name;
        OpenForAppend(name);
    }
    WriteLine(Level, Text);
    if (!FKeepOpened)
        CloseFile();
}

// Needs FLock held and FFile open. With both options on, a stamp of "12:30", llERROR and "No
// paper" become "12:30 E No paper".
void TzLogFile::WriteLine(TLogLevel Level, const QString &Text)
{
    QString line;
    if (FAddDateTimeToLog)
        line += FormatDateTime(FFormatDateTimeToLog, FClock()) + u' ';
    if (FAddMessageTypeToLog)
        line += LevelMark(Level);
    line += Text;
    // The file is not opened in text mode, so the CR LF must be added here and is written
    // unchanged.
    const QByteArray bytes = line.toUtf8() + "\r\n";
    // Written through at once, so that no line waits in a buffer for a crash.
    if (FFile->write(bytes) != bytes.size() || !FFile->flush()) {
        const QString name = FFile->fileName();
        throw EInOutError(QStringLiteral("Cannot write log file \"%1\": %2").arg(name, FFile->errorString()), 101);
    }
}

// The heading goes in first, so it stays in the log even if the file cannot be opened. The file is
// opened even when Add drops the lines, so a bad name throws with logging off too. The lock is
// taken per line, and lines from other threads may fall between.
void TzLogFile::AddFile(TLogLevel Level, const QString &FileName)
{
    Add(Level, infoAddToLogFile + FileName);
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        RaiseIO(QStringLiteral("Cannot open file"), FileName, file);
    const QStringList lines = TextLines(StreamText(file.readAll()));
    file.close();
    for (const QString &line : lines)
        Add(Level, line);
}

void TzLogFile::AddStrings(TLogLevel Level, const TStrings &Strings)
{
    for (int i = 0; i < Strings.Count(); ++i)
        Add(Level, Strings.Get(i));
}

// Unlike AddFile, this passes the whole text to one Add, so a stamp and mark appear only before
// its first line. Reading starts at the beginning, whatever the stream's position was.
void TzLogFile::AddFromStream(TLogLevel Level, QIODevice *Stream, int)
{
    if (!Stream)
        return;
    Add(Level, infoAddFromStream);
    Stream->seek(0);
    Add(Level, StreamText(Stream->read(Stream->size())));
}

// The order matters: close the kept file, read the copy into memory, reopen the log, and only then
// report a failed read. A given FileName is looked up below FFileDir.
void TzLogFile::SaveToStream(QIODevice *Stream, const QString &FileName)
{
    if (!Stream)
        return;
    QMutexLocker lock(&FLock);
    if (FKeepOpened)
        CloseFile();
    const QString name = FileName.isEmpty() ? FCurrentFileName : FFileDir + FileName;
    QFile file(name);
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray content = opened ? file.readAll() : QByteArray();
    // The log goes on in its own file whatever happened to the copy.
    if (FKeepOpened && !FCurrentFileName.isEmpty())
        OpenForAppend(FCurrentFileName);
    if (!opened)
        RaiseIO(QStringLiteral("Cannot open log file"), name, file);
    if (Stream->write(content) != content.size())
        throw EInOutError(QStringLiteral("Cannot write the stream: %1").arg(Stream->errorString()), 101);
}

// Missing keys take the defaults given here, which differ from a new component's: KeepOpened and
// both line prefixes are on. After a failure, settings already applied remain.
bool TzLogFile::LoadFromIniFile()
{
    if (FIniFileName.isEmpty())
        return false;
    try {
        TIniFile ini(FIniFileName);
        const QString s = FIniFileSectionName;
        const int level = ini.ReadInteger(s, QStringLiteral("LogLevel"), 0);
        // Clamped before the cast, so the enum never holds an undeclared value: -1 becomes llINFO
        // and 9 becomes llInfinity.
        SetLogLevel(TLogLevel(qBound(int(llINFO), level, int(llInfinity))));
        SetFileName(ini.ReadString(s, QStringLiteral("FileName"), QStringLiteral("Log")));
        SetFileDir(ini.ReadString(s, QStringLiteral("FileDir"), ExtractFilePath(FIniFileName)));
        SetActive(ini.ReadBool(s, QStringLiteral("Active"), false));
        SetKeepOpened(ini.ReadBool(s, QStringLiteral("KeepOpened"), true));
        SetAddDateTimeToLog(ini.ReadBool(s, QStringLiteral("AddDateTimeToLog"), true));
        SetFileExt(ini.ReadString(s, QStringLiteral("FileExt"), QStringLiteral(".log")));
        SetFormatDateStr(ini.ReadString(s, QStringLiteral("FormatDateStr"), QStringLiteral("_yyyy_MM_dd")));
        SetFormatDateTimeToLog(
            ini.ReadString(s, QStringLiteral("FormatDateTimeToLog"), QStringLiteral("_yyyy_MM_dd")));
        SetAddMessageTypeToLog(ini.ReadBool(s, QStringLiteral("AddMessageTypeToLog"), true));
        return true;
    } catch (const Exception &e) {
        ShowError(cErrorWhileOpenIniFile, e);
        return false;
    }
}

// Used by Prepare and LoadFromIniFile, which return false afterwards; Add and the methods built on
// it throw to their caller instead.
void TzLogFile::ShowError(const QString &AText, const Exception &e) const
{
    MessageBox(AText + e.Message(), Application->Name(), MB_OK | MB_ICONSTOP);
}

} // namespace vel

void vel::uLogFile::RegisterStreamClasses()
{
    RegisterClasses<TzLogFile>();
}
