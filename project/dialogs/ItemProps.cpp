// TItemPropsForm ("Свойства"): an item's picture, caption, class, times and size, with its name,
// order and AutoLoad to edit.
#include "project/dialogs/ItemProps.h"
#include "project/dialogs/ProjectImages.h"
#include "platform/com/HResult.h"
#include "platform/forms/Application.h"
#include "platform/rtl/DateUtils.h"
#include "project/model/ItemFactory.h"
#include "project/model/ProjectItem.h"
#include "project/model/ProjectBrowser.h"
#include <QPainter>

namespace vel {

// Shows one project item on a properties form and stores the edits once the form is closed with
// OK. EditItemProps sets the order: Fill copies the item into the controls, ExecuteDialog waits
// for the answer, Apply writes back, and the project is unlocked last. ShowItemProps makes a new
// form for the call, and ItemPropsForm points to it while it runs.
TItemPropsForm *ItemPropsForm = nullptr;

VEL_PUBLISHED(TItemPropsForm) {}

namespace {

QPixmap DrawnPicture(bool Folder)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(Qt::black);
    if (Folder) {
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(2, 10, 27, 18);
        p.drawRect(2, 6, 11, 4);
    } else {
        p.setBrush(Qt::white);
        p.drawRect(6, 2, 20, 27);
        // Five lines of text, at y = 8, 12, 16, 20 and 24.
        for (int y = 8; y < 26; y += 4)
            p.drawLine(10, y, 22, y);
    }
    return picture;
}

// The storage's creation and modification times (0 when it cannot be read).
void StorageTimes(TProjectItem *Item, FILETIME &Created, FILETIME &Modified)
{
    // Both times stay 0 if the storage cannot be opened or Stat fails; Fill then leaves the texts
    // empty.
    Created = Modified = 0;
    if (Failed(Item->EnsureStorage()) || !Item->Storage())
        return;
    // STATFLAG_NONAME leaves the name out of the result, so there is no string to free.
    STATSTG stat;
    if (Succeeded(Item->Storage()->Stat(&stat, STATFLAG_NONAME))) {
        Created = stat.ctime;
        Modified = stat.mtime;
    }
}

void CheckWrite(TProjectItem *Item)
{
    // Raises when the storage cannot be opened, before the caller goes on to WriteAttributes.
    OleCheck(Item->EnsureStorage());
}

} // namespace

QPixmap ItemClassPicture(const QString &ResKey, const QList<QPixmap> &Defaults, quintptr Module)
{
    // The folder key is matched in any case and needs no resource. Another key, say "Doc", is
    // looked up as "Doc_L", and a null picture falls back to entry 0.
    if (ResKey.compare(QLatin1String("FOLDER"), Qt::CaseInsensitive) == 0)
        return Defaults.value(1);
    const QPixmap picture = ItemBitmap(ResKey + QStringLiteral("_L"), Module);
    return picture.isNull() ? Defaults.value(0) : picture;
}

TItemPropsForm::TItemPropsForm(TComponent *AOwner) : TForm(AOwner)
{
    SetName(QStringLiteral("ItemPropsForm"));
    SetCaption(QStringLiteral("Свойства"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(360);
    SetClientHeight(330);
    // The order matters: ItemClassPicture takes entry 0 as the generic picture and entry 1 as the
    // folder.
    DefaultImages = {DrawnPicture(false), DrawnPicture(true)};

    PageControl = new TPageControl(this);
    PageControl->SetName(QStringLiteral("PageControl"));
    PageControl->SetParent(this);
    PageControl->SetBounds(8, 8, 344, 280);
    GeneralSheet = new TTabSheet(this);
    GeneralSheet->SetName(QStringLiteral("GeneralSheet"));
    GeneralSheet->SetPageControl(PageControl);
    GeneralSheet->SetCaption(QStringLiteral("Общие"));

    Image = new TImage(this);
    Image->SetName(QStringLiteral("Image"));
    Image->SetParent(GeneralSheet);
    Image->SetBounds(12, 12, 32, 32);
    NameLabel = AddLabel(GeneralSheet, {}, 60, 12);
    NameLabel->SetName(QStringLiteral("NameLabel"));
    NameLabel->SetCaption(QString());
    TypeLabel = AddLabel(GeneralSheet, {}, 60, 30);
    TypeLabel->SetName(QStringLiteral("TypeLabel"));
    TypeLabel->SetCaption(QString());

    AddLabel(GeneralSheet, QStringLiteral("Имя:"), 12, 62);
    NameEdit = AddEdit(GeneralSheet, QStringLiteral("NameEdit"), 130, 58, 196);
    AddLabel(GeneralSheet, QStringLiteral("Порядок создания:"), 12, 90);
    COEdit = AddEdit(GeneralSheet, QStringLiteral("COEdit"), 130, 86, 60);
    AutoLoadCheck = AddCheck(GeneralSheet, QStringLiteral("AutoLoadCheck"), QStringLiteral("Автозагрузка:"), 12, 116,
                             150);
    const char16_t *captions[] = {u"Создан:", u"Изменён:", u"Открыт:", u"Размер:"};
    // Pointers to the members let one loop make and store the value labels. The three arrays must
    // keep the same order; the rows land at 150, 172, 194 and 216.
    TLabel **values[] = {&CLabel, &MLabel, &OLabel, &SLabel};
    const char *names[] = {"CLabel", "MLabel", "OLabel", "SLabel"};
    for (int i = 0; i < 4; ++i) {
        FCaption[i] = AddLabel(GeneralSheet, QString::fromUtf16(captions[i]), 12, 150 + 22 * i);
        *values[i] = AddLabel(GeneralSheet, {}, 130, 150 + 22 * i);
        (*values[i])->SetName(QString::fromLatin1(names[i]));
        (*values[i])->SetCaption(QString());
    }
    OKButton = AddButton(this, QStringLiteral("OKButton"), QStringLiteral("OK"), 196, 298, mrOk);
    OKButton->SetDefault(true);
    CancelButton = AddButton(this, QStringLiteral("CancelButton"), QStringLiteral("Отмена"), 277, 298, mrCancel);
    CancelButton->SetCancel(true);
}

void TItemPropsForm::Fill(TProjectItem *Item)
{
    TItemFactory *factory = Item->Factory();
    const QPixmap picture = ItemClassPicture(factory ? factory->ResKey : QString(), DefaultImages,
                                             factory ? factory->Module : RuntimeModule);
    Image->Picture()->SetImage(picture.toImage());
    NameLabel->SetCaption(Item->Caption());
    TypeLabel->SetCaption(factory ? factory->Caption : QString());
    NameEdit->SetText(Item->Name());
    // Positions count from 0 in the item and from 1 on the form; Apply takes the 1 off again.
    COEdit->SetText(QString::number(Item->GetIndex() + 1));
    const qint64 size = Item->GetSize();
    SLabel->SetCaption(size > 0 ? SizeToStr(size) : QString());
    AutoLoadCheck->SetChecked(Item->AutoLoad());
    FILETIME created, modified;
    StorageTimes(Item, created, modified);
    CLabel->SetCaption(created ? FileTimeToStr(created) : QString());
    MLabel->SetCaption(modified ? FileTimeToStr(modified) : QString());
    // This is the moment the form was filled, not a time read from the storage.
    OLabel->SetCaption(DateTimeToStr(Now()));
}

void TItemPropsForm::Apply(TProjectItem *Item)
{
    if (NameEdit->Text() != Item->Name())
        Item->SetName(NameEdit->Text());
    Item->SetAutoLoad(AutoLoadCheck->Checked());
    bool number = false;
    const int typed = COEdit->Text().trimmed().toInt(&number);
    // Text that is not a number keeps the present position; "3" gives index 2.
    const int index = number ? typed - 1 : Item->GetIndex();
    // With the position unchanged, or for an item without a parent, there are no siblings to
    // update and this item alone is written.
    if (index == Item->GetIndex() || !Item->Parent()) {
        CheckWrite(Item);
        Item->WriteAttributes();
        return;
    }
    Item->SetIndex(index);
    // A move can shift the siblings as well, so every child of the parent is written, the moved
    // item among them.
    for (TProjectItem *sibling : Item->Parent()->Children()) {
        CheckWrite(sibling);
        sibling->WriteAttributes();
    }
}

void TItemPropsForm::EditItemProps(TProjectItem *Item)
{
    // The guard covers the ways out by exception from Fill, the dialog or Apply. The normal path
    // calls UnlockProject itself at the end, so that a failure there is raised.
    TUnlockGuard unlock(Item);
    Fill(Item);
    if (ExecuteDialog(this) == mrOk)
        Apply(Item);
    OleCheck(Item->UnlockProject());
}

void ShowItemProps(TProjectItem *Item)
{
    EditPropsOnce(ItemPropsForm, Item);
}

} // namespace vel
