// Forms: TCustomForm and TForm, the application and screen objects.
#include "project/bindings/ClassLibraryImp.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Screen.h"

namespace vel {

namespace {
// Binds forms, the application and the screen to scripts, mostly by pointing straight at their
// member functions. The application's message box goes through a free function that takes the
// object as its first parameter and forwards the rest. Body groups the members by class, and
// Forms_imp returns the one static unit filled by it.
int AppMessageBox(TApplication *App, const QString &Text, const QString &Caption, int Flags)
{
    return App->MessageBox(Text, Caption, Flags);
}

void Body(TBindingUnit &u)
{
    const TClass form = TCustomForm::StaticClass();
    const TClass app = TApplication::StaticClass();
    const TClass screen = TScreen::StaticClass();
    u.Classes({form, TForm::StaticClass(), app, screen});
    u.Method<&TCustomForm::Show>(form, "Show");
    // ShowModal and CloseQuery carry bfVirtual; the other form methods here are bound without it.
    u.Method<&TCustomForm::ShowModal>(form, "ShowModal", bfVirtual);
    u.Method<&TCustomForm::Close>(form, "Close");
    u.Method<&TCustomForm::Release>(form, "Release");
    u.Method<&TCustomForm::CloseQuery>(form, "CloseQuery", bfVirtual);
    u.Property<&TCustomForm::ModalResult, &TCustomForm::SetModalResult>(form, "ModalResult");
    u.Property<&TCustomForm::ActiveControl, &TCustomForm::SetActiveControl>(form, "ActiveControl");

    u.Method<&TApplication::Terminate>(app, "Terminate");
    u.Method<&TApplication::ProcessMessages>(app, "ProcessMessages");
    // MethodFn binds a free function as a method, with App standing for the object it is called
    // on.
    u.MethodFn<&AppMessageBox>(app, "MessageBox");
    u.Property<&TApplication::Title, &TApplication::SetTitle>(app, "Title");
    u.Property<&TApplication::ExeName>(app, "ExeName");
    u.Property<&TApplication::Terminated>(app, "Terminated");

    u.Property<&TScreen::Cursor, &TScreen::SetCursor>(screen, "Cursor");
    // ActiveForm, Forms and FormCount have no setter here, while Cursor has one.
    u.Property<&TScreen::ActiveForm>(screen, "ActiveForm");
    u.IndexedProperty<&TScreen::Forms>(screen, "Forms");
    u.Property<&TScreen::FormCount>(screen, "FormCount");
}
} // namespace

TBindingUnit &Forms_imp()
{
    static TBindingUnit unit(QStringLiteral("Forms_imp"), Body);
    return unit;
}

} // namespace vel
