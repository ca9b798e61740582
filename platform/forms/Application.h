#pragma once
// The application object: title, main form, the message loop and the hook for
// exceptions no handler caught. One per process, made on first use.
#include "platform/forms/Dialogs.h"
#include "platform/forms/Graphics.h"
#include "platform/forms/Messages.h"
#include "platform/vcl/Component.h"
#include <QList>

class QEventLoop;

namespace vel {

class TCustomForm;

VEL_EVENT(TExceptionEvent, void(TObject *Sender, Exception *E))
VEL_EVENT(TIdleEvent, void(TObject *Sender, bool &Done))

class TApplication : public TComponent {
    VEL_CLASS(TApplication, TComponent)

public:
    explicit TApplication(TComponent *AOwner);
    ~TApplication() override;

    void Initialize() {}
    QString Title() const;
    void SetTitle(const QString &v) { FTitle = v; }
    TCustomForm *MainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm *v);
    bool ShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool v) { FShowMainForm = v; }
    QString HelpFile() const { return FHelpFile; }
    void SetHelpFile(const QString &v) { FHelpFile = v; }
    TIcon *Icon() const { return FIcon; }
    void SetIcon(TIcon *v) { FIcon->Assign(v); }
    QString ExeName() const;
    // The hidden window of the application: messages posted to it reach WndProc.
    HWND Handle();
    bool Terminated() const { return FTerminated; }

    // Makes a form (or any component) of the class, owned by the application;
    // the first form made becomes the main form.
    TComponent *CreateForm(TClass InstanceClass);
    template <typename T> T *CreateForm(T *&Reference)
    {
        Reference = static_cast<T *>(CreateForm(T::StaticClass()));
        return Reference;
    }

    // Shows the main form (unless ShowMainForm is off) and runs the loop until Terminate.
    void Run();
    // Handles every pending message and returns.
    void ProcessMessages();
    // Handles pending messages, waiting for one when there are none.
    void HandleMessage();
    // Ends Run and every modal loop.
    void Terminate();
    // Runs OnIdle and the actions' updates; the loop calls it whenever it is about to wait.
    void Idle();

    // Passes the current exception to OnException, else shows it.
    void HandleException(TObject *Sender);
    void HandleException(QObject *Sender, std::exception_ptr Error);
    void ShowException(const Exception &E);
    int MessageBox(const QString &Text, const QString &Caption, int Flags = MB_OK);

    TMethod OnException, OnIdle, OnActivate, OnDeactivate;

    void WndProc(TMessage &Message);

    // Nested loops of modal forms, ended by Terminate.
    void EnterModalLoop(QEventLoop *Loop) { FModalLoops << Loop; }
    void LeaveModalLoop(QEventLoop *Loop) { FModalLoops.removeAll(Loop); }

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    QString FTitle;
    TCustomForm *FMainForm = nullptr;
    bool FShowMainForm = true;
    QString FHelpFile;
    TIcon *FIcon;
    HWND FHandle = 0;
    bool FTerminated = false;
    bool FRunning = false;
    bool FInIdle = false;
    QEventLoop *FMainLoop = nullptr;
    QList<QEventLoop *> FModalLoops;
};

// `Application->Title`: the process's application object, made on first use.
struct TApplicationRef {
    TApplication *operator->() const { return Get(); }
    operator TApplication *() const { return Get(); }
    static TApplication *Get();
    // Whether it has been made (it is never made just to ask).
    static bool Exists();
};
inline constexpr TApplicationRef Application{};

// Fires a notify event; an exception from the handler goes to the application's
// exception handling instead of the caller (create and destroy events).
void CallNotifyHandled(const TMethod &Event, TObject *Sender);

// Frees the application and screen objects with every form they own. Runs by
// itself when Qt's application object goes; call it earlier to free them sooner.
void DoneApplication();
// Registers the classes of the visual layer with the class registry.
void RegisterFormsClasses();

// Before Qt's application object is made: without a desktop (and no platform chosen),
// windows go offscreen rather than the program not starting at all; so too where the X
// display named cannot be reached.
void UseOffscreenWithoutDesktop();
// After it is made: whether windows open on a desktop (not offscreen or minimal).
bool OnADesktop();
// Qt's own texts (its dialogs' labels and buttons) in the language Locale names ("ru", "uk");
// the translation installed before goes. Empty Locale, or one Qt has no translation for:
// Qt's English. True when a translation was installed.
bool InstallQtTranslation(const QString &Locale);
// Whether the program has a desktop to open its windows on, or was told which platform to use.
bool DesktopNamed();

} // namespace vel
