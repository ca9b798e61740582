// TScreen: the process's forms and data modules, the active form and the global cursor.
#include "platform/forms/Screen.h"
#include "platform/forms/DataModule.h"
#include "platform/forms/Forms.h"
#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace vel {

VEL_PUBLISHED(TScreen) {}

TScreen::TScreen(TComponent *AOwner)
    : TComponent(AOwner), FHintFont(new TFont), FIconFont(new TFont), FMenuFont(new TFont)
{
}

TScreen::~TScreen()
{
    // Owned components may still talk to the screen as they go.
    DestroyComponents();
    // Takes back an override cursor this object may still have on the application, which would
    // otherwise outlive it.
    SetCursor(crDefault);
    delete FHintFont;
    delete FIconFont;
    delete FMenuFont;
}

TCustomForm *TScreen::Forms(int Index) const
{
    if (Index < 0 || Index >= FForms.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FForms[Index];
}

TDataModule *TScreen::DataModules(int Index) const
{
    if (Index < 0 || Index >= FDataModules.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FDataModules[Index];
}

TWinControl *TScreen::ActiveControl() const
{
    return FActiveForm ? FActiveForm->ActiveControl() : nullptr;
}

void TScreen::SetCursor(TCursor v)
{
    FCursor = v;
    // Without a QApplication, as in a console process, the cursor is just remembered.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // Qt keeps override cursors on a stack. Taking the old one off first keeps this object's share
    // at one entry at most: going from one special cursor to another restores once and sets once,
    // and crDefault then leaves none.
    if (FCursorOverridden) {
        QApplication::restoreOverrideCursor();
        FCursorOverridden = false;
    }
    if (v != crDefault) {
        QApplication::setOverrideCursor(QCursor(CursorToQt(v)));
        FCursorOverridden = true;
    }
}

int TScreen::Width() const
{
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
}

int TScreen::Height() const
{
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

QStringList TScreen::Fonts() const
{
    return QFontDatabase::families();
}

void TScreen::AddForm(TCustomForm *Form)
{
    if (!FForms.contains(Form))
        FForms << Form;
}

void TScreen::RemoveForm(TCustomForm *Form)
{
    FForms.removeAll(Form);
    // A form that leaves while active is not sent Deactivate. The pointer is cleared before the
    // event, so a handler sees no active form.
    if (FActiveForm == Form) {
        FActiveForm = nullptr;
        TNotifyEvent::Call(OnActiveFormChange, this);
    }
}

void TScreen::AddDataModule(TDataModule *DataModule)
{
    if (!FDataModules.contains(DataModule))
        FDataModules << DataModule;
}

void TScreen::RemoveDataModule(TDataModule *DataModule)
{
    FDataModules.removeAll(DataModule);
}

void TScreen::SetActiveForm(TCustomForm *Form)
{
    if (Form == FActiveForm)
        return;
    TCustomForm *old = FActiveForm;
    FActiveForm = Form;
    if (Form) {
        // The active form leads the list, as the window order does.
        FForms.removeAll(Form);
        // Removing before prepending keeps each form in the list once: with A, B, C listed,
        // activating C gives C, A, B. A form not yet added enters the list here.
        FForms.prepend(Form);
    }
    if (old)
        old->Deactivate();
    // Deactivate may itself have made another form active. Testing again keeps Activate from
    // reaching a form that has already been replaced.
    if (Form && FActiveForm == Form)
        Form->Activate();
    TNotifyEvent::Call(OnActiveFormChange, this);
}

void TScreen::ActiveControlChanged()
{
    TNotifyEvent::Call(OnActiveControlChange, this);
}

} // namespace vel
