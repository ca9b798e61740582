#pragma once
// The about box of an application and its splash window: the form stored in the project's
// "ABOUT" stream when there is one (else a plain layout), with the product, version and
// company texts of the root's meta-information.
#include "project/dialogs/DialogRun.h"

namespace vel {

class TRootItem;

class TAboutBox : public TForm {
    VEL_CLASS(TAboutBox, TForm)

public:
    // An empty form, as a stream reads it; BuildDefaultLayout gives the plain layout.
    explicit TAboutBox(TComponent *AOwner);
    void BuildDefaultLayout();

    // The form's controls by name (nothing when the stored form has no such control).
    TLabel *Product() const;
    TLabel *Version() const;
    TLabel *Copyright() const;
    TControl *BPanel() const;

    // The stored form of Root, then the texts.
    void Prepare(TRootItem *Root);
};

extern TAboutBox *AboutBox;

// The splash: the about box without border, centred on the desktop, without its buttons,
// not modal, painted at once. HideAppSplash closes and frees it.
void ShowAppSplash(TRootItem *Root);
void HideAppSplash();
// The about box as a modal dialog; freed when closed.
void ShowAppAbout(TRootItem *Root);

void RegisterDialogClasses();

} // namespace vel
