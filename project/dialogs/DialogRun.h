#pragma once
// Showing a dialog form of the project modally through the dialog service: a scripted
// answer fills and answers it (tests), a person answers it on a desktop, and headless with
// nothing scripted it is cancelled at once. Also the small builders the dialogs lay out
// their controls with.
#include "platform/forms/Application.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include <QScopeGuard>

namespace vel {

TModalResult ExecuteDialog(TCustomForm *Form);

// A properties dialog made for one call: owned by the application, named by Global while it
// runs, then freed.
template <typename F, typename I> void EditPropsOnce(F *&Global, I *Item)
{
    auto *form = new F(Application);
    Global = form;
    auto free = qScopeGuard([&Global, form] {
        Global = nullptr;
        form->Free();
    });
    form->EditItemProps(Item);
}

// Controls placed on Parent (owned by Parent's form).
TLabel *AddLabel(TWinControl *Parent, const QString &Caption, int Left, int Top);
TEdit *AddEdit(TWinControl *Parent, const QString &Name, int Left, int Top, int Width);
TCheckBox *AddCheck(TWinControl *Parent, const QString &Name, const QString &Caption, int Left, int Top, int Width);
// The width a button needs to show its caption whole.
int TextButtonWidth(TButton *Button);
TButton *AddButton(TWinControl *Parent, const QString &Name, const QString &Caption, int Left, int Top,
                   TModalResult Result = mrNone);

} // namespace vel
