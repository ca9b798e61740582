// The standard components on the palette: the pages "Стандартные", "Система" and
// "Диалоги", the classes without an icon, the property and component editors.
#include "engine/designers/LiteDesigner.h"
#include "kernel/KernelBindings.h"
#include "platform/designer/DesignRegistry.h"
#include "platform/forms/ActnList.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/DialogComponents.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/PaletteControls.h"
#include "platform/forms/PaletteDialogs.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/Timer.h"
#include "platform/cx/DxBars.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel {
namespace {

// Puts the standard components on the designer's palette and attaches editors whose verbs act on a
// selected component. Start and Stop are counted: the first Start registers the classes, fills the
// verb lists and registers the package, and the Stop that matches it undoes the package and
// empties the lists. The toolbar and animation editors read their verbs from those shared lists,
// while the two OLE editors ask their component for them.
int gStarts = 0;
// Passed to both the register and the unregister call, so the two work on the same record of
// whether the package is in place.
bool gDone = false;
// The verbs' texts, loaded at the module's start and released at its stop.
QStringList gToolBarVerbs, gAnimateVerbs;

// Verb 0 adds a button and verb 1 a separator. These numbers are positions in gToolBarVerbs, so
// the order in which Start fills that list must match ExecuteVerb.
class TToolBarEditor : public TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    int GetVerbCount() const override { return int(gToolBarVerbs.size()); }
    // value() gives an empty string for an index outside the list, which is also what happens once
    // Stop has cleared it.
    QString GetVerb(int Index) const override { return gToolBarVerbs.value(Index); }
    void ExecuteVerb(int Index) override
    {
        auto *bar = static_cast<TToolBar *>(Component());
        // Looked up before the new button exists, so that it is the neighbour to place the new one
        // after. It is nullptr on an empty bar.
        TToolButton *last = bar->ButtonCount() > 0 ? bar->Buttons(bar->ButtonCount() - 1) : nullptr;
        TComponent *owner = bar->Owner();
        auto *button = new TToolButton(owner);
        // The new button shares the bar's owner, and its name is made unique there. A bar without
        // an owner serves as the scope itself.
        button->SetName(TLiteFormDesigner::UniqueName(owner ? owner : bar, QStringLiteral("ToolButton")));
        if (Index == 1) {
            button->SetStyle(tbsSeparator);
            button->SetWidth(8);
        }
        // Places the button one pixel past the right edge of the last one: with Left 46 and Width
        // 23 the new Left is 70.
        if (last)
            button->SetLeft(last->Left() + last->Width() + 1);
        // The parent comes last, so the bar receives a button that already has its name, style and
        // position.
        button->SetParent(bar);
    }
};

class TAnimateEditor : public TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    int GetVerbCount() const override { return int(gAnimateVerbs.size()); }
    QString GetVerb(int Index) const override { return gAnimateVerbs.value(Index); }
    void ExecuteVerb(int Index) override
    {
        auto *animate = static_cast<TAnimate *>(Component());
        // Verb 0 moves the start frame forward by one and verb 1 back by one: from frame 5 to 6 or
        // to 4. The order matches gAnimateVerbs.
        animate->SetStartFrame(animate->StartFrame() + (Index == 0 ? 1 : -1));
    }
};

// The insert-object verb; with an object also its properties and its own verbs.
class TOleContainerEditor : public TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    // The cast is unchecked and relies on this editor being registered for TOleContainer.
    TOleContainer *Container() const { return static_cast<TOleContainer *>(Component()); }
    int GetVerbCount() const override
    {
        // The two fixed verbs come first and the object's own follow. An object with three verbs
        // gives five in all; an empty container offers only the insert verb.
        return Container()->HasObject() ? 2 + int(Container()->ObjectVerbs().size()) : 1;
    }
    QString GetVerb(int Index) const override
    {
        if (Index == 0)
            return QStringLiteral("Вставить объект...");
        if (Index == 1)
            return QStringLiteral("Свойства объекта...");
        // Takes off the two fixed verbs, so menu index 2 is the object's verb 0.
        return Container()->ObjectVerbs().value(Index - 2);
    }
    void ExecuteVerb(int Index) override
    {
        if (Index == 0)
            Container()->InsertObjectDialog();
    }
};

// Adds no verbs of its own, so the index goes to the control unchanged, for the text as well as
// for the action.
class TOleControlEditor : public TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    TOleControl *Control() const { return static_cast<TOleControl *>(Component()); }
    int GetVerbCount() const override { return int(Control()->ObjectVerbs().size()); }
    QString GetVerb(int Index) const override { return Control()->ObjectVerbs().value(Index); }
    void ExecuteVerb(int Index) override { Control()->DoObjectVerb(Index); }
};

} // namespace

// Has no guard against a second run. Start hands it to RegisterDesignPackageOnce together with
// gDone instead of calling it directly.
void Vclstdreg::InstantRegister()
{
    RegisterClass(TAction::StaticClass());
    RegisterComponents(QStringLiteral("Стандартные"),
                       {TMainMenu::StaticClass(), TPopupMenu::StaticClass(), TLabel::StaticClass(), TEdit::StaticClass(),
                        TMemo::StaticClass(), TButton::StaticClass(), TCheckBox::StaticClass(),
                        TRadioButton::StaticClass(), TListBox::StaticClass(), TComboBox::StaticClass(),
                        TGroupBox::StaticClass(), TRadioGroup::StaticClass(), TPanel::StaticClass(),
                        TShape::StaticClass(), TBevel::StaticClass(), TImageList::StaticClass(),
                        TRichEdit::StaticClass(), TScrollBox::StaticClass(), TActionList::StaticClass()});
    RegisterComponents(QStringLiteral("Система"), {TAnimate::StaticClass(), TTimer::StaticClass(),
                                                   TPaintBox::StaticClass(), TOleContainer::StaticClass()});
    RegisterComponents(QStringLiteral("Диалоги"),
                       {TOpenDialog::StaticClass(), TSaveDialog::StaticClass(), TOpenPictureDialog::StaticClass(),
                        TSavePictureDialog::StaticClass(), TFontDialog::StaticClass(), TColorDialog::StaticClass(),
                        TPrintDialog::StaticClass(), TPrinterSetupDialog::StaticClass(), TFindDialog::StaticClass(),
                        TReplaceDialog::StaticClass()});
    RegisterNoIcon({TMenuItem::StaticClass(), TCustomAction::StaticClass()});
    // The editor is bound to the FileName property of this one class; TAnimate gets its own
    // registration below.
    RegisterPropertyEditor(TypeInfoOf<QString>(), TMediaPlayer::StaticClass(), QStringLiteral("FileName"),
                           PropertyEditorOf<TFileNameProperty>());
    RegisterClass(TTabSheet::StaticClass());
    RegisterComponentEditor(TOleControl::StaticClass(), ComponentEditorOf<TOleControlEditor>());
    RegisterComponentEditor(TToolBar::StaticClass(), ComponentEditorOf<TToolBarEditor>());
    RegisterComponentEditor(TAnimate::StaticClass(), ComponentEditorOf<TAnimateEditor>());
    RegisterComponentEditor(TOleContainer::StaticClass(), ComponentEditorOf<TOleContainerEditor>());
    RegisterPropertyEditor(TypeInfoOf<QString>(), TAnimate::StaticClass(), QStringLiteral("FileName"),
                           PropertyEditorOf<TFileNameProperty>());
}

void Vclstdreg::Start()
{
    // The old count is tested, so only the call that finds 0 goes on; later calls just add to the
    // count.
    if (gStarts++ > 0)
        return;
    RegisterPaletteControlClasses();
    RegisterPaletteDialogClasses();
    // List positions are the verb indexes: the separator must stay at 1, the value ToolBarEditor's
    // ExecuteVerb tests for.
    gToolBarVerbs = {QStringLiteral("Новая &кнопка"), QStringLiteral("Новый &разделитель")};
    gAnimateVerbs = {QStringLiteral("&Следующий кадр"), QStringLiteral("&Предыдущий кадр")};
    RegisterDesignPackageOnce(QStringLiteral("Vclstdreg"), gDone, &Vclstdreg::InstantRegister);
}

void Vclstdreg::Stop()
{
    // The test for 0 comes first so that a Stop without a Start leaves the count alone. After two
    // Starts the first Stop only lowers the count to 1.
    if (gStarts == 0 || --gStarts > 0)
        return;
    UnregisterDesignPackageOnce(QStringLiteral("Vclstdreg"), gDone);
    // Cleared after the package has been unregistered, so the verbs are still there while the
    // editors are being withdrawn.
    gToolBarVerbs.clear();
    gAnimateVerbs.clear();
}

} // namespace vel
