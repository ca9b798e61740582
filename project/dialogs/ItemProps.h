#pragma once
// The item properties dialog "Свойства": picture, caption, class, times and size of an
// item, and its name, creation order and AutoLoad flag to edit.
#include "platform/forms/ComCtrls.h"
#include "project/dialogs/DialogRun.h"
#include "project/model/ItemFactory.h"
#include <QPixmap>

namespace vel {

class TProjectItem;

class TItemPropsForm : public TForm {
    VEL_CLASS(TItemPropsForm, TForm)

public:
    explicit TItemPropsForm(TComponent *AOwner);

    // Shows the dialog for Item; on OK stores name, AutoLoad and position. The project is
    // unlocked whatever happens; a failing write raises.
    void EditItemProps(TProjectItem *Item);

    TPageControl *PageControl = nullptr;
    TTabSheet *GeneralSheet = nullptr;
    TImage *Image = nullptr;
    TLabel *NameLabel = nullptr, *TypeLabel = nullptr;
    TLabel *CLabel = nullptr, *MLabel = nullptr, *OLabel = nullptr, *SLabel = nullptr;
    TEdit *NameEdit = nullptr, *COEdit = nullptr;
    TCheckBox *AutoLoadCheck = nullptr;
    TButton *OKButton = nullptr, *CancelButton = nullptr;
    // Entry 0 a generic item picture, entry 1 a folder.
    QList<QPixmap> DefaultImages;

    // Fills the controls from Item (the picture, texts and times).
    void Fill(TProjectItem *Item);
    // Stores what the controls hold into Item.
    void Apply(TProjectItem *Item);

private:
    TLabel *FCaption[4];
};

extern TItemPropsForm *ItemPropsForm;

// What an item's EditProps does: the dialog made for the call (ItemPropsForm meanwhile),
// shown once and freed.
void ShowItemProps(TProjectItem *Item);

// The picture of an item class in the dialog: the resource "<KEY>_L" of the class's module, the
// folder picture for "FOLDER", the generic one when the class has none.
QPixmap ItemClassPicture(const QString &ResKey, const QList<QPixmap> &Defaults, quintptr Module = RuntimeModule);

} // namespace vel
