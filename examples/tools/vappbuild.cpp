// vappbuild: makes an application project file from sources kept as text: a description
// (INI) naming the root and its items, each with its form (component text) and its script.
//   vappbuild <description.vappsrc> <project file>
// The packages listed in the project's package file (<project>.ini) are loaded first.
// The project is built into a temporary file beside the target and renamed over it only
// when every item succeeded: a failed or killed build leaves the old file as it was.
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include "project/app/KRApp.h"
#include "project/model/ItemFactory.h"
#include "project/model/RootItem.h"
#include "project/dialogs/KRStdActns.h"
#include "project/run/VelStdInit.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace vel;

// Sources are text files people write: larger ones are a mistake.
constexpr qint64 MaxSourceBytes = 16 << 20;

// A regular file's bytes; a device, a fifo or a folder is refused before it is read
// (it could block or never end), and so is a file past the size limit.
QByteArray ReadRegularFile(const QString &Path)
{
    const QByteArray name = QFile::encodeName(Path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(Path, QString::fromLocal8Bit(std::strerror(errno))));
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw Exception(QStringLiteral("Cannot read %1: not a regular file").arg(Path));
    if (st.st_size > MaxSourceBytes)
        throw Exception(QStringLiteral("Cannot read %1: larger than %2 bytes").arg(Path).arg(MaxSourceBytes));
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(Path, f.errorString()));
    QByteArray bytes = f.read(MaxSourceBytes + 1);
    if (bytes.size() > MaxSourceBytes)
        throw Exception(QStringLiteral("Cannot read %1: larger than %2 bytes").arg(Path).arg(MaxSourceBytes));
    return bytes;
}

QString ReadSource(const QString &Folder, const QString &Name)
{
    return QString::fromUtf8(ReadRegularFile(QDir(Folder).filePath(Name)));
}

// Where a build of Output writes before the rename: a hidden name beside it with this
// process's id, keeping the extension.
QString TemporaryNameFor(const QString &Output, qint64 Pid)
{
    const QFileInfo info(Output);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return info.absoluteDir().filePath(
        QStringLiteral(".%1.vappbuild-%2%3").arg(info.completeBaseName()).arg(Pid).arg(suffix));
}

// Temporary files that builds of Output killed before their end left behind: theirs,
// and the compound-file writer's own beside them ("." + their name + a suffix).
void RemoveAbandonedBuilds(const QString &Output)
{
    const QFileInfo info(Output);
    const QString prefix = QStringLiteral(".%1.vappbuild-").arg(info.completeBaseName());
    const QDir dir = info.absoluteDir();
    for (const QString &name : dir.entryList({prefix + u'*', u'.' + prefix + u'*'}, QDir::Files | QDir::Hidden)) {
        bool ok = false;
        const qint64 pid = name.mid(name.indexOf(prefix) + prefix.size()).section(u'.', 0, 0).toLongLong(&ok);
        if (ok && pid > 0 && pid != QCoreApplication::applicationPid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(dir.filePath(name));
    }
}

// Makes the finished file durable, then puts it in Output's place in one step.
void ReplaceAtomically(const QString &Temporary, const QString &Output)
{
    const QByteArray from = QFile::encodeName(Temporary), to = QFile::encodeName(QFileInfo(Output).absoluteFilePath());
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(from.constData(), to.constData()) != 0)
        throw Exception(QStringLiteral("Cannot replace %1: %2").arg(Output, QString::fromLocal8Bit(std::strerror(errno))));
}

TItemFactory *FactoryByResKey(const QString &Key)
{
    for (int i = 0; i < ProjectItemManager->GetFactoryCount(); ++i)
        if (ProjectItemManager->GetFactory(i)->ResKey.compare(Key, Qt::CaseInsensitive) == 0)
            return ProjectItemManager->GetFactory(i);
    throw Exception(QStringLiteral("Unknown item class \"%1\"").arg(Key));
}

void Check(HRESULT Result, const QString &What)
{
    if (Failed(Result))
        throw Exception(QStringLiteral("%1 failed (0x%2)").arg(What).arg(quint32(Result), 8, 16, QLatin1Char('0')));
}

// The item's form and script from the section's Form= and Script= files.
void FillItem(TProjectItem *Item, TMemIniFile &Ini, const QString &Section, const QString &Folder)
{
    const QString form = Ini.ReadString(Section, QStringLiteral("Form"), QString());
    if (!form.isEmpty()) {
        if (!Item->VCLObject())
            throw Exception(QStringLiteral("Item \"%1\" holds no form").arg(Section));
        BytesToComponent(ObjectTextToBinary(ReadSource(Folder, form)), Item->VCLObject());
    }
    const QString script = Ini.ReadString(Section, QStringLiteral("Script"), QString());
    if (!script.isEmpty()) {
        if (!Item->Designer())
            throw Exception(QStringLiteral("Item \"%1\" holds no script").arg(Section));
        Item->Designer()->SetScriptText(ReadSource(Folder, script));
    }
    Item->SetAutoLoad(Ini.ReadBool(Section, QStringLiteral("AutoLoad"), false));
    Item->SetModified(true);
    Check(Item->Save(), QStringLiteral("Saving \"%1\"").arg(Section));
}

// Builds the project into Temporary (made anew).
void BuildInto(const QString &Description, const QString &Output, const QString &Temporary)
{
    if (!QFileInfo::exists(Description))
        throw Exception(QStringLiteral("No such description: ") + Description);
    TMemIniFile ini(QString{});
    {
        TStringList lines;
        lines.SetText(QString::fromUtf8(ReadRegularFile(Description)));
        ini.SetStrings(lines);
    }
    const QString folder = QFileInfo(Description).absolutePath();
    const QString p = QStringLiteral("Project");
    QFile::remove(Temporary);
    auto *root = dynamic_cast<TRootItem *>(FactoryByResKey(ini.ReadString(p, "Class", "PROJECT"))->CreateItem());
    if (!root)
        throw Exception(QStringLiteral("[Project] Class is not a project class"));
    // Whatever happens below, the root and its open storage go before the file is used.
    std::unique_ptr<TRootItem, void (*)(TRootItem *)> owned(root, [](TRootItem *r) {
        r->Unlock();
        delete r;
    });
    root->SetFileName(QFileInfo(Temporary).absoluteFilePath());
    root->SetCaption(ini.ReadString(p, "Caption", QFileInfo(Output).completeBaseName()));
    root->Title = ini.ReadString(p, "Title", root->Caption());
    root->SetName(ini.ReadString(p, "Name", "MainForm"));
    root->Language = ini.ReadString(p, "Language", "DelphiScript");
    Check(root->Init(), QStringLiteral("Creating ") + Output);
    const int count = ini.ReadInteger(QStringLiteral("Items"), QStringLiteral("Count"), 0);
    for (int i = 0; i < count; ++i) {
        const QString section = ini.ReadString(QStringLiteral("Items"), QStringLiteral("Item%1").arg(i), QString());
        if (section.isEmpty())
            throw Exception(QStringLiteral("[Items] Item%1 is missing").arg(i));
        TProjectItem *item = FactoryByResKey(ini.ReadString(section, "Class", QString()))->CreateItem();
        item->SetParent(root);
        item->SetCaption(ini.ReadString(section, "Caption", section));
        item->SetName(ini.ReadString(section, "Name", section));
        item->Events = root->Events;
        Check(item->Init(), QStringLiteral("Creating \"%1\"").arg(section));
        FillItem(item, ini, section, folder);
    }
    FillItem(root, ini, p, folder);
}

void Build(const QString &Description, const QString &Output)
{
    RemoveAbandonedBuilds(Output);
    const QString temporary = TemporaryNameFor(Output, QCoreApplication::applicationPid());
    try {
        BuildInto(Description, Output, temporary);
        ReplaceAtomically(temporary, Output);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: vappbuild <description.vappsrc> <project file>\n");
        return 2;
    }
    vel::InitVelStd();
    // The runtime package's design entries, as a design tool runs them at start.
    vel::Register();
    int code = 0;
    try {
        // Forms may hold components of the packages the project's package list names
        // (the ".ini" beside the project file, which the loader reads too).
        const QString packages = vel::ChangeFileExt(QString::fromLocal8Bit(argv[2]), QStringLiteral(".ini"));
        if (QFileInfo(packages).isFile()) {
            vel::PackageLoader->IniFile = packages;
            vel::PackageLoader->LoadConfig();
        }
        Build(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    } catch (const vel::Exception &e) {
        std::fprintf(stderr, "vappbuild: %s\n", qPrintable(e.Message()));
        code = 1;
    }
    vel::CloseKRApp();
    vel::DoneVelStd();
    return code;
}
