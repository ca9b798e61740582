// The run-time shell: a project file given to the loader run as its application or library, with
// the tray icon of a running library.
#include "project/run/KRStdRun.h"
#include "engine/scripter/AppName.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "project/app/KRApp.h"
#include "project/model/Projects.h"
#include "project/model/RootItem.h"
#include "project/run/Uvelmora.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vel {

VEL_PUBLISHED(TVelTrayIcon) {}

TVelTrayIcon::TVelTrayIcon(TComponent *AOwner) : TRxTrayIcon(AOwner), FMenu(new TPopupMenu(this))
{
    for (const QString &caption : {QStringLiteral("Закрыть приложение "), QStringLiteral("Показать главное окно")}) {
        auto *item = new TMenuItem(FMenu);
        item->SetCaption(caption);
        item->OnClick = TNotifyEvent::FromFunction([this](TObject *Sender) { MyPopupHandler(Sender); });
        FMenu->Items()->Add(item);
    }
    SetPopupMenu(FMenu);
}

TVelTrayIcon::~TVelTrayIcon()
{
    SetPopupMenu(nullptr);
    delete FMenu;
}

void TVelTrayIcon::MyPopupHandler(TObject *Sender)
{
    auto *item = dynamic_cast<TMenuItem *>(Sender);
    if (!item)
        return;
    if (item->MenuIndex() == 0)
        Application->Terminate();
    else if (item->MenuIndex() == 1 && Application->MainForm())
        Application->MainForm()->Show();
}

namespace {

QString LoaderFolder() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }

// The project runs under its absolute, link-free name: the current folder changes below, and
// the root reopens its storage and companion files by that name.
void RunProjectFile(const QString &ChosenName)
{
    const QString FileName = QFileInfo(ChosenName).canonicalFilePath();
    if (FileName.isEmpty())
        return;  // the file went between choosing and opening
    Application->Initialize();
    Application->SetTitle(SStdRunTitle);
    TRootItem *root = LoadProject(FileName, false);
    if (!root)
        return;  // the file went between choosing and opening
    if (root->HideMainCheckBox)
        Application->SetShowMainForm(false);
    const bool tray = root->HideTraceProtect;
    QDir::setCurrent(QFileInfo(FileName).absolutePath());
    root->Run();
    if (root->Designer() && root->State() != isRunning && !TDialogService::Instance().Interactive()) {
        // The main script did not start (its error is reported). On a desktop its form still
        // opens, without handlers, for a person to close; without one nobody could, so the
        // run ends with the error.
        CloseKRApp();
        throw Exception(QStringLiteral("the script of %1 could not start; the application ends").arg(root->Name()));
    }
    TVelTrayIcon *icon = nullptr;
    if (QFileInfo(FileName).suffix().toUpper() != QLatin1String("VAPPL")) {
        Application->Run();
    } else {
        if (tray) {
            icon = new TVelTrayIcon(Application);
            icon->SetIcon(Application->Icon());
            icon->SetEnabled(true);
            icon->SetActive(true);
        }
        while (!Application->Terminated())
            Application->HandleMessage();
    }
    delete icon;
    CloseKRApp();
}

} // namespace

void RunProject(const QString &Param)
{
    if (Param == QLatin1String("install")) {
        VelInstall(LoaderFolder());
        return;
    }
    if (Param == QLatin1String("uninstall")) {
        VelUnInstall();
        return;
    }
    QString file = Param;
    if (file.isEmpty() || !QFileInfo(file).isFile())
        file = GetFile();
    if (file == QLatin1String("install")) {
        VelInstall(LoaderFolder());
        return;
    }
    if (!file.isEmpty() && QFileInfo(file).isFile())
        RunProjectFile(file);
}

QString ProjectArgumentProblem(const QString &Param)
{
    if (Param == QLatin1String("install") || Param == QLatin1String("uninstall"))
        return {};
    if (Param.isEmpty())
        return QStringLiteral("No project file given.");
    const QFileInfo info(Param);
    if (!info.exists())
        return QStringLiteral("File not found ") + Param;
    if (info.isDir())
        return QStringLiteral("Not a project file (a folder): ") + Param;
    if (!info.isFile())
        return QStringLiteral("Not a project file (a pipe, socket or device): ") + Param;
    return {};
}

void InitKRStdRun()
{
    AppName = SStdRunTitle;
}

} // namespace vel
