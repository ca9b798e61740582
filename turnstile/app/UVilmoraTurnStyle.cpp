// The turnstile service's start, stop and connection retries, logged to the day log.
#include "turnstile/app/UVilmoraTurnStyle.h"
#include "platform/rtl/SysUtils.h"
#include "platform/svc/ServiceShell.h"
#include "turnstile/app/AppLog.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vel {

namespace {

// Why a folder could not be made or written, for the person installing the service.
QString FolderProblem(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("нет прав на запись");
    case EROFS: return QStringLiteral("файловая система доступна только для чтения");
    case ENOTDIR:
    case EEXIST: return QStringLiteral("на этом пути лежит файл, а не папка");
    case ENOSPC: return QStringLiteral("на диске нет места");
    case ENAMETOOLONG: return QStringLiteral("слишком длинное имя");
    default: return QStringLiteral("ошибка %1").arg(error);
    }
}

// Makes the folder and every folder above it that is missing; throws, in Russian, why not.
void MakeUnitFolder(const QString &dir)
{
    // An absolute, cleaned path lets the loop build each prefix from the root: from /srv,
    // "units/../etc" becomes /srv/etc, tried as /srv and then /srv/etc.
    const QString absolute = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    QString path;
    for (const QString &part : absolute.split(u'/', Qt::SkipEmptyParts)) {
        path += u'/' + part;
        struct stat st {};
        // stat follows symbolic links, so a link to a folder counts as a folder. A plain file on
        // the way ends the walk here with the ENOTDIR text, since no errno is set when stat
        // succeeds.
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                throw Exception(QStringLiteral("Не удалось создать папку %1 для файла службы: %2")
                                    .arg(absolute, FolderProblem(ENOTDIR)));
            continue;
        }
        // EEXIST is let through because another process may make the folder between the stat and
        // this call.
        if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0 && errno != EEXIST)
            throw Exception(
                QStringLiteral("Не удалось создать папку %1 для файла службы: %2").arg(absolute, FolderProblem(errno)));
    }
    // The loop proves only that the folders exist; one that was there before may still refuse
    // writing.
    if (::access(QFile::encodeName(absolute).constData(), W_OK) != 0)
        throw Exception(
            QStringLiteral("Не удалось записать файл службы в папку %1: %2").arg(absolute, FolderProblem(errno)));
}

} // namespace

// A null clock means the system clock. FClock must stay declared before FTimer, which is made from
// it during initialisation.
TVilmoraTurnStyle::TVilmoraTurnStyle(TAppDM &dm, const QString &programPath, Clock *clock)
    : FDM(dm), FProgramPath(programPath), FClock(clock ? *clock : Clock::System()),
      FTimer(FClock.NewTimer(RetryInterval))
{
    FTimer->OnTimer = [this] { Timer1Timer(); };
}

void TVilmoraTurnStyle::ServiceLog(const QString &text)
{
    AppendLogLine(TAppDM::LogFileOf(FProgramPath, QStringLiteral(".log")), FClock.Now(), text, false);
}

void TVilmoraTurnStyle::ServiceStart()
{
    ServiceLog(QStringLiteral("Service Started"));
    FDM.LoadSetting();
    // The timer is enabled only when this first attempt fails, and "Service go" is logged either
    // way, so that line does not prove a connection.
    if (!FDM.CheckConnction())
        FTimer->SetEnabled(true);
    ServiceLog(QStringLiteral("Service go"));
}

void TVilmoraTurnStyle::ServiceStop()
{
    ServiceLog(QStringLiteral("Service Stoped"));
}

void TVilmoraTurnStyle::Timer1Timer()
{
    // Settings are loaded again on each tick, so a corrected setting.ini takes effect without a
    // restart. The first success disables the timer.
    FDM.LoadSetting();
    if (FDM.CheckConnction())
        FTimer->SetEnabled(false);
}

QString TVilmoraTurnStyle::ServiceAfterInstall(const QString &unitDir, const QString &programPath)
{
    // Kept outside the try: its message already names the folder and the reason, and would
    // otherwise be wrapped a second time.
    MakeUnitFolder(unitDir);
    try {
        return WriteSystemdUnit(unitDir, {Name, DisplayName, Description, programPath, false});
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Не удалось записать файл службы в папку %1 (%2)").arg(unitDir, e.Message()));
    }
}

void TVilmoraTurnStyle::ServiceAfterUninstall(const QString &unitDir)
{
    RemoveSystemdUnit(unitDir, Name);
}

} // namespace vel
