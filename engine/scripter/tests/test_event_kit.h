#pragma once
// What the event-link tests share: a component with one event of every shape
// the bindings meet, a form whose published methods are the native handlers,
// and a script side that logs each call, keeps the arguments it got and may
// write var parameters back. The script side is reached either directly as a
// dispatcher or through the test language "EventScript" (extension "evs"),
// whose script text lists the procedures it declares, one a line.
#include "FakeRunner.h"
#include "engine/scripter/EventItems.h"
#include "engine/scripter/EventRestorer.h"
#include "platform/forms/Controls.h"
#include "platform/forms/DataModule.h"
#include "platform/forms/Forms.h"
#include <gtest/gtest.h>

// Readable expectations on call logs.
inline void PrintTo(const QString &s, std::ostream *Os)
{
    *Os << '"' << qUtf8Printable(s) << '"';
}

namespace vel::test {

VEL_EVENT(TQueryEvent, bool(TObject *Sender, const QString &Text))
VEL_EVENT(TPickEvent, void(TObject *Sender, TComponent *&Picked))
VEL_EVENT(TUnregisteredEvent, void(TObject *Sender, int Value))
VEL_EVENT(TDropEvent, void(TObject *Sender, TObject *Source, int X, int Y))
VEL_EVENT(TPulseEvent, void())

// Every call, native or script, in order.
QStringList &CallLog();

class TEventPanel : public TComponent {
    VEL_CLASS(TEventPanel, TComponent)
public:
    explicit TEventPanel(TComponent *AOwner) : TComponent(AOwner) {}
    TMethod FOnClick, FOnKeyDown, FOnClose, FOnQuery, FOnPick, FOnCreate, FOnUnregistered, FOnDrop, FOnPulse;

    void Click() { TNotifyEvent::Call(FOnClick, this); }
    Word KeyDown(Word Key, TShiftState Shift)
    {
        TKeyEvent::Call(FOnKeyDown, this, Key, Shift);
        return Key;
    }
    TCloseAction Close(TCloseAction Action)
    {
        TCloseEvent::Call(FOnClose, this, Action);
        return Action;
    }
    bool Query(const QString &Text) { return TQueryEvent::Call(FOnQuery, this, Text); }
    TComponent *Pick(TComponent *Picked)
    {
        TPickEvent::Call(FOnPick, this, Picked);
        return Picked;
    }
    void Drop(TObject *Source, int X, int Y) { TDropEvent::Call(FOnDrop, this, Source, X, Y); }
    void Pulse() { TPulseEvent::Call(FOnPulse); }
};

// The native handlers; each logs "native:<name>" and what it saw.
class TEventForm : public TDataModule {
    VEL_CLASS(TEventForm, TDataModule)
public:
    explicit TEventForm(TComponent *AOwner) : TDataModule(AOwner) {}
    void PanelClick(TObject *Sender);
    void PanelKeyDown(TObject *Sender, Word &Key, TShiftState Shift);
    void PanelClose(TObject *Sender, TCloseAction &Action);
    bool PanelQuery(TObject *Sender, const QString &Text);
    void PanelPick(TObject *Sender, TComponent *&Picked);

    Word KeySeen = 0;
    qint64 ShiftSeen = -1;
    int ActionSeen = -1;
    TComponent *PickedSeen = nullptr;
    bool NativeAnswer = false;
};

// The script procedures. Body (when set) runs for every call; Params are in
// dispatch order (last argument first), var arguments by reference.
struct TScriptSide {
    std::function<Variant(const QString &Name, int Count, Variant *Params)> Body;
    QList<Variant> Args;  // of the last call, first argument first, values read through references
    QList<bool> ByRef;
    TObject *ModuleObject = nullptr;
    int Calls = 0;

    void Reset() { *this = TScriptSide(); }
    Variant Call(const QString &Name, int Count, Variant *Params);
    TEventDispatcher Dispatcher();
};
TScriptSide &Script();

// Registers the event types (all but TUnregisteredEvent), the classes and the test language once.
void RegisterEventTestKit();

// A form with a panel, the panel's events bound by name to the form's
// methods as a form stream leaves them (names kept, object the form).
struct TNamedForm {
    TEventForm *Form;
    TEventPanel *Panel;
};
TNamedForm MakeNamedForm();

class EventLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEventTestKit();
        CallLog().clear();
        Script().Reset();
        DCShowWarnIfNoEventType = true;
        TDialogService::Instance().SetMode(TDialogService::dmHeadless);
        TDialogService::Instance().ClearAsked();
        Codes = EventCodeCount();
    }
    void TearDown() override
    {
        DCShowWarnIfNoEventType = true;
        // Nothing a test made may stay behind.
        EXPECT_EQ(EventCodeCount(), Codes);
    }
    int Codes = 0;
};

} // namespace vel::test
