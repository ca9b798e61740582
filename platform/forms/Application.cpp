// TApplication: title, main form, the message loop, the exception hook, and the offscreen platform
// without a desktop.
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Screen.h"
#include "platform/forms/DataModule.h"
#include "platform/vcl/ComponentReference.h"
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace vel {

// Manages the life of a forms program: the application and screen objects are created on first
// request, the event loop runs, exceptions are reported, and everything is torn down in order.
// CreateForm makes the first form the main one, Run shows it and loops until Terminate sets the
// flag and stops the nested loops. DoneApplication, also run when Qt shuts down, frees the
// application before the screen. The platform choice near the end works through environment
// variables, so it must be made before the Qt application is constructed.
QString ApplicationTitle()
{
    return TApplicationRef::Exists() ? Application->Title() : QFileInfo(QCoreApplication::applicationFilePath()).baseName();
}

namespace {

// Returns a reference to the slot, so that the callers below can fill and clear it; null means no
// application exists.
TApplication *&Instance()
{
    static TApplication *app = nullptr;
    return app;
}

} // namespace

VEL_PUBLISHED(TApplication) {}

// The hook captures this, so the destructor has to clear it. Idle passes are connected only if the
// thread already has an event dispatcher, so the Qt application should exist first.
TApplication::TApplication(TComponent *AOwner) : TComponent(AOwner), FIcon(new TIcon)
{
    SetExceptionHook([this](QObject *sender, std::exception_ptr error) { HandleException(sender, error); });
    // The loop is idle when it is about to wait: actions refresh then.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                         [this] { SafeDispatch(this, [this] { Idle(); }); });
}

TApplication::~TApplication()
{
    // Cleared first, so that the hook cannot call into an object that is being destroyed.
    SetExceptionHook({});
    // The forms go while the application object is whole: their handlers may ask it.
    DestroyComponents();
    DeallocateHWnd(FHandle);
    delete FIcon;
}

QString TApplication::Title() const
{
    // baseName stops at the first dot: a program file named demo.1.bin gives the title "demo".
    return FTitle.isEmpty() ? QFileInfo(ExeName()).baseName() : FTitle;
}

void TApplication::SetMainForm(TCustomForm *v)
{
    SetComponentReference(this, FMainForm, v);
}

void TApplication::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // Without this, Run could show a freed form. Once it is cleared, the next form made by
    // CreateForm becomes the main form.
    if (Operation == opRemove && AComponent == FMainForm)
        FMainForm = nullptr;
}

QString TApplication::ExeName() const
{
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

HWND TApplication::Handle()
{
    if (!FHandle)
        FHandle = AllocateHWnd([this](TMessage &m) { WndProc(m); }, this);
    return FHandle;
}

void TApplication::WndProc(TMessage &Message)
{
    // Either message to the application's window ends the whole program, not just that window.
    if (Message.Msg == WM_QUIT || Message.Msg == WM_CLOSE)
        Terminate();
}

TComponent *TApplication::CreateForm(TClass InstanceClass)
{
    TComponent *instance = InstanceClass->CreateComponent(this);
    auto *form = dynamic_cast<TCustomForm *>(instance);
    // Set before DoCreate, so code run by the form's creation already finds the main form.
    if (form && !FMainForm)
        SetMainForm(form);
    if (form)
        form->DoCreate();
    else if (auto *module = dynamic_cast<TDataModule *>(instance))
        module->DoCreate();
    return instance;
}

void TApplication::Run()
{
    if (FRunning)
        throw EInvalidOperation(QStringLiteral("The application is already running"));
    FRunning = true;
    if (FMainForm && FShowMainForm)
        FMainForm->Show();
    QEventLoop loop;
    FMainLoop = &loop;
    // Something other than Terminate may quit the loop, so it is entered again until the flag is
    // set. If Terminate was called before Run, the loop never starts.
    while (!FTerminated)
        loop.exec();
    FMainLoop = nullptr;
    FRunning = false;
}

void TApplication::ProcessMessages()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleMessage()
{
    // Unlike ProcessMessages, this waits until there is something to process.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TApplication::Terminate()
{
    // The flag comes before the quits, because Run tests it as soon as exec returns. The modal
    // loops run inside the main one, which cannot return until they have ended.
    FTerminated = true;
    if (FMainLoop)
        FMainLoop->quit();
    for (QEventLoop *loop : std::as_const(FModalLoops))
        loop->quit();
    // Qt's own modal windows (message boxes, file, colour and font dialogs) run loops of their
    // own: they close as if cancelled (a signal's stop waited behind a script's message box).
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible() && dialog->isModal())
                dialog->reject();
}

void TApplication::Idle()
{
    // Handlers may pump messages themselves; one idle pass at a time.
    if (FInIdle)
        return;
    FInIdle = true;
    // Clears the flag on the early return and when a handler throws; otherwise one exception would
    // stop idle passes for good.
    struct Reset {
        bool &Flag;
        ~Reset() { Flag = false; }
    } reset{FInIdle};
    bool done = true;
    TIdleEvent::Call(OnIdle, this, done);
    if (!TScreenRef::Exists())
        return;
    // Action lists of the shown forms refresh their actions' state.
    for (TCustomForm *form : Screen->FormList())
        if (form->Visible())
            for (TComponent *c : form->ComponentList())
                if (auto *list = dynamic_cast<TCustomActionList *>(c))
                    list->UpdateActions();
}

void TApplication::HandleException(TObject *Sender)
{
    // Takes the exception in flight, so this overload may only be called from inside a catch
    // block.
    HandleException(dynamic_cast<QObject *>(Sender), std::current_exception());
}

void TApplication::HandleException(QObject *Sender, std::exception_ptr Error)
{
    auto *senderObject = dynamic_cast<TObject *>(Sender);
    auto report = [&](Exception &e) {
        if (OnException)
            TExceptionEvent::Call(OnException, senderObject, &e);
        else
            ShowException(e);
    };
    try {
        // Two levels are needed: a catch does not cover its sibling catches, so what report throws
        // can only be caught by the outer try.
        try {
            // Rethrown to sort it by type. EAbort has to be caught ahead of the wider types, or it
            // would be reported like the rest.
            std::rethrow_exception(Error);
        } catch (const EAbort &) {
            // Silent by design.
        } catch (Exception &e) {
            report(e);
        } catch (const std::exception &e) {
            // Wrapped so that OnException and ShowException receive the same type whatever library
            // threw.
            Exception wrapped(QString::fromUtf8(e.what()));
            report(wrapped);
        }
    } catch (const std::exception &e) {
        // The exception handler itself failed: nothing is left to tell but the log.
        qWarning("Exception in the exception handler: %s", e.what());
    }
}

void CallNotifyHandled(const TMethod &Event, TObject *Sender)
{
    // The exception is handed on while it is still current, as HandleException requires, and the
    // caller then carries on after the event.
    try {
        TNotifyEvent::Call(Event, Sender);
    } catch (...) {
        Application->HandleException(Sender);
    }
}

void TApplication::ShowException(const Exception &E)
{
    QString message = E.Message();
    // "File not found" is shown as "File not found."; an empty message stays empty.
    if (!message.isEmpty() && !message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
    MessageDlgCaption(Title(), message, mtError, {mbOK});
}

int TApplication::MessageBox(const QString &Text, const QString &Caption, int Flags)
{
    // The vel:: is essential: the bare name would find this method and call it without end.
    return vel::MessageBox(Text, Caption, Flags);
}

// ------------------------------------------------------------------ process objects

namespace {

TScreen *&ScreenInstance()
{
    static TScreen *screen = nullptr;
    return screen;
}

void DoneOnQtExit()
{
    DoneApplication();
}

void WatchQtExit()
{
    static bool registered = false;
    // A post routine runs as the Qt application is destroyed, so forms go before that is over. One
    // registration serves both the application and the screen; without a Qt application the flag
    // stays false and the next object created tries again.
    if (!registered && QCoreApplication::instance()) {
        registered = true;
        qAddPostRoutine(DoneOnQtExit);
    }
}

} // namespace

TApplication *TApplicationRef::Get()
{
    TApplication *&app = Instance();
    if (!app) {
        RegisterFormsClasses();
        // The slot is filled only after the constructor returns, so the constructor must not
        // itself call Get: it would find null and build a second application.
        app = new TApplication(nullptr);
        app->SetName(QStringLiteral("Application"));
        WatchQtExit();
    }
    return app;
}

// Asks without creating, unlike Get.
bool TApplicationRef::Exists()
{
    return Instance() != nullptr;
}

TScreen *TScreenRef::Get()
{
    TScreen *&screen = ScreenInstance();
    if (!screen) {
        screen = new TScreen(nullptr);
        screen->SetName(QStringLiteral("Screen"));
        WatchQtExit();
    }
    return screen;
}

bool TScreenRef::Exists()
{
    return ScreenInstance() != nullptr;
}

void DoneApplication()
{
    if (TApplication *app = Instance()) {
        // Freed before the slot is cleared, because form handlers may still ask for the
        // application. With the slot already null, Get would create a new one in the middle of the
        // shutdown.
        app->Free();
        Instance() = nullptr;
    }
    // The screen goes last, since its lists are still needed while forms are freed. Each turn
    // takes last() afresh, because freeing one form may take others with it; the loops end because
    // freed forms and modules leave these lists.
    if (TScreen *screen = ScreenInstance()) {
        // Forms and modules owned by nobody still go before the screen.
        while (!screen->FormList().isEmpty())
            screen->FormList().last()->Free();
        while (!screen->DataModuleList().isEmpty())
            screen->DataModuleList().last()->Free();
        screen->Free();
        ScreenInstance() = nullptr;
    }
}

} // namespace vel

#include "platform/forms/DataModule.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/DialogComponents.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/Timer.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel {

bool DesktopNamed()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// With none of the three variables set, the result is "offscreen". With only DISPLAY set, Qt gets
// a list that it tries in order, xcb first. An explicit QT_QPA_PLATFORM or a Wayland display is
// left as it is.
void UseOffscreenWithoutDesktop()
{
    if (!DesktopNamed())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // An X display named but not there (a DISPLAY left from another session): Qt would end
    // the program with a core dump; it goes on as without a desktop instead.
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
}

bool InstallQtTranslation(const QString &Locale)
{
    static std::unique_ptr<QTranslator> installed;
    // The old translation goes before the new one is tried, so an empty locale or a failed load
    // leaves none installed by this function.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    if (Locale.isEmpty() || !QCoreApplication::instance() ||
        !translator->load(QStringLiteral("qtbase_") + Locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // Qt does not take ownership of an installed translator, so the static pointer keeps it alive
    // until the next call.
    installed = std::move(translator);
    return true;
}

bool OnADesktop()
{
    // Needs a running QGuiApplication: before that the name is empty, which counts as a desktop
    // here.
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void RegisterFormsClasses()
{
    // The initialiser of a local static runs once, so repeated calls register nothing twice.
    static const bool done = [] {
        RegisterClasses<TFont, TPicture, TIcon, TForm, TFrame, TScrollBox, TDataModule, TLabel, TButton, TEdit, TMemo,
                        TCheckBox, TRadioButton, TComboBox, TListBox, TGroupBox, TMainMenu, TPopupMenu, TMenuItem,
                        TAction, THelpOnHelp, TActionList, TTimer, TPanel, TBevel, TImage, TSplitter, TStatusBar,
                        TPageControl, TTabSheet, TOpenDialog, TSaveDialog>();
        return true;
    }();
    (void)done;
}

} // namespace vel
