// ExecuteDialog: a project dialog form shown modally through the dialog service; the width of a
// button's text.
#include "project/dialogs/DialogRun.h"
#include <QApplication>
#include <QStyle>

namespace vel {

// Runs a form modally and builds the labels, edits, check boxes and buttons of the dialogs. The
// Add functions go through Place, which makes the control with the form as its owner, then sets
// name, parent and bounds; the caption or text follows.
TModalResult ExecuteDialog(TCustomForm *Form)
{
    return ExecuteDialogForm(Form);
}

namespace {

TComponent *FormOf(TControl *Control)
{
    // The search starts at the control itself, so a form is its own owner for new controls. If the
    // chain of owners ends without a form, the control takes that part.
    TComponent *owner = Control;
    while (owner && !dynamic_cast<TCustomForm *>(owner))
        owner = owner->Owner();
    return owner ? owner : Control;
}

template <typename C> C *Place(TWinControl *Parent, const QString &Name, int Left, int Top, int Width, int Height)
{
    auto *c = new C(FormOf(Parent));
    if (!Name.isEmpty())
        c->SetName(Name);
    c->SetParent(Parent);
    c->SetBounds(Left, Top, Width, Height);
    return c;
}

} // namespace

TLabel *AddLabel(TWinControl *Parent, const QString &Caption, int Left, int Top)
{
    auto *label = Place<TLabel>(Parent, {}, Left, Top, 160, 13);
    label->SetCaption(Caption);
    return label;
}

TEdit *AddEdit(TWinControl *Parent, const QString &Name, int Left, int Top, int Width)
{
    auto *edit = Place<TEdit>(Parent, Name, Left, Top, Width, 21);
    edit->SetText(QString());
    return edit;
}

TCheckBox *AddCheck(TWinControl *Parent, const QString &Name, const QString &Caption, int Left, int Top, int Width)
{
    auto *check = Place<TCheckBox>(Parent, Name, Left, Top, Width, 17);
    check->SetCaption(Caption);
    return check;
}

TButton *AddButton(TWinControl *Parent, const QString &Name, const QString &Caption, int Left, int Top,
                   TModalResult Result)
{
    auto *button = Place<TButton>(Parent, Name, Left, Top, 75, 25);
    button->SetCaption(Caption);
    button->SetModalResult(Result);
    return button;
}

int TextButtonWidth(TButton *Button)
{
    // A button without a handle is measured with the application's push button font and style.
    QWidget *peer = Button->Handle() ? Button->Peer() : nullptr;
    const QFontMetrics metrics = peer ? peer->fontMetrics() : QFontMetrics(QApplication::font("QPushButton"));
    QStyle *style = peer ? peer->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, peer);
    // The ampersand marks the shortcut letter and takes no room. A text 40 wide with a margin of 6
    // gives 40 + 12 + 8 = 60.
    return metrics.horizontalAdvance(QString(Button->Caption()).remove(QLatin1Char('&'))) + 2 * margin + 8;
}

} // namespace vel
