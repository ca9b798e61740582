// vappbuild: makes an application project file from sources kept as text: a description
// (INI) naming the root and its items, each with its form (component text) and its script.
//   vappbuild <description.vappsrc> <project file>
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include "project/model/ItemFactory.h"
#include "project/model/RootItem.h"
#include "project/run/VelStdInit.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

using namespace vel;

QString ReadSource(const QString &Folder, const QString &Name)
{
    QFile f(QDir(Folder).filePath(Name));
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(f.fileName(), f.errorString()));
    return QString::fromUtf8(f.readAll());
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

void Build(const QString &Description, const QString &Output)
{
    if (!QFileInfo(Description).isFile())
        throw Exception(QStringLiteral("No such description: ") + Description);
    TMemIniFile ini(Description);
    const QString folder = QFileInfo(Description).absolutePath();
    const QString p = QStringLiteral("Project");
    QFile::remove(Output);  // a build replaces the file, never merges into it
    auto *root = dynamic_cast<TRootItem *>(FactoryByResKey(ini.ReadString(p, "Class", "PROJECT"))->CreateItem());
    if (!root)
        throw Exception(QStringLiteral("[Project] Class is not a project class"));
    root->SetFileName(QFileInfo(Output).absoluteFilePath());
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
    root->Unlock();
    delete root;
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
    int code = 0;
    try {
        Build(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    } catch (const vel::Exception &e) {
        std::fprintf(stderr, "vappbuild: %s\n", qPrintable(e.Message()));
        code = 1;
    }
    vel::DoneVelStd();
    return code;
}
