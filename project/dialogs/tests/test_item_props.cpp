// The item properties dialog: what it shows, and name, order and AutoLoad saved to the file.
#include "DialogFixture.h"
#include "project/dialogs/ItemProps.h"
#include "project/model/ItemFactory.h"

using namespace vel;
using namespace vel::test;

namespace {

// The tests compare what a second reading of the project file gives, so a change that stayed in
// memory only would be noticed.
class ItemProps : public DialogFixture {
protected:
    // The children of the reopened file's folder: "name:index:autoload" in order.
    QStringList StoredFolder()
    {
        // A separate tree is opened from the same file and deleted before returning; the strings
        // in out don't depend on it. The flag prints as 1 or 0, so "Sell:0:1" is the first child,
        // with AutoLoad on.
        TRootItem *again = OpenProjectTree(Root->FileName());
        QStringList out;
        TProjectItem *folder = again->ItemByName("Forms");
        for (TProjectItem *child : folder->Children())
            out << QStringLiteral("%1:%2:%3").arg(child->Name()).arg(child->GetIndex()).arg(child->AutoLoad());
        delete again;
        return out;
    }
};

TEST_F(ItemProps, ShowsTheItemAndSavesWhatWasEdited)
{
    QString type, caption, order, created, size;
    // The texts are copied into locals because the form is gone once EditProps returns. The label
    // shows the item's caption, while the edit box holds its name.
    Answer<TItemPropsForm>(mrOk, [&](TItemPropsForm *f) {
        caption = f->NameLabel->Caption();
        type = f->TypeLabel->Caption();
        order = f->COEdit->Text();
        created = f->CLabel->Caption();
        size = f->SLabel->Caption();
        EXPECT_EQ(f->NameEdit->Text(), "Sale");
        EXPECT_FALSE(f->Image->Picture()->Empty());
        f->NameEdit->SetText("Sell");
        f->AutoLoadCheck->SetChecked(true);
    });
    EXPECT_EQ(Sale->EditProps(), 0);
    EXPECT_EQ(caption, "Продажа");
    EXPECT_EQ(type, Sale->Factory()->Caption);
    // The dialog counts from one and the model from zero: Sale is shown as 1 and stored with index
    // 0.
    EXPECT_EQ(order, "1");
    EXPECT_FALSE(created.isEmpty());
    EXPECT_FALSE(size.isEmpty());
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Caption, "Свойства");
    EXPECT_EQ(Sale->Name(), "Sell");
    // Every storage is released again.
    EXPECT_FALSE(Root->GetActive());
    EXPECT_FALSE(Sale->GetActive());
    EXPECT_EQ(StoredFolder(), (QStringList{"Sell:0:1", "Refund:1:0"}));
}

TEST_F(ItemProps, CreationOrderMovesTheItem)
{
    // The typed position is one-based: "2" gives index 1. "99" lies past the end and puts the item
    // last. "два" isn't a number, so the order stays, but AutoLoad is still saved.
    struct Case {
        const char *Typed;
        QStringList Expected;
    };
    const Case cases[] = {
        {"2", {"Refund:0:0", "Sale:1:1"}},
        {"99", {"Refund:0:0", "Sale:1:1"}},
        {"два", {"Sale:0:1", "Refund:1:0"}},
        {"1", {"Sale:0:1", "Refund:1:0"}},
    };
    for (const Case &c : cases) {
        // Each case first puts Sale back in first place with AutoLoad off, so no case depends on
        // the one before it. AutoLoad is then switched on to show that the second dialog was
        // saved.
        Answer<TItemPropsForm>(mrOk, [](TItemPropsForm *f) {
            f->COEdit->SetText("1");
            f->AutoLoadCheck->SetChecked(false);
        });
        Sale->EditProps();
        ASSERT_EQ(StoredFolder(), (QStringList{"Sale:0:0", "Refund:1:0"}));
        Answer<TItemPropsForm>(mrOk, [&](TItemPropsForm *f) {
            f->COEdit->SetText(QString::fromUtf8(c.Typed));
            f->AutoLoadCheck->SetChecked(true);
        });
        Sale->EditProps();
        EXPECT_EQ(StoredFolder(), c.Expected) << c.Typed;
    }
}

TEST_F(ItemProps, CancelChangesNothing)
{
    // The fields are really edited before the cancel, so an edit written through to the item at
    // once would be caught.
    Answer<TItemPropsForm>(mrCancel, [](TItemPropsForm *f) {
        f->NameEdit->SetText("Other");
        f->COEdit->SetText("2");
    });
    Sale->EditProps();
    EXPECT_EQ(Sale->Name(), "Sale");
    EXPECT_EQ(StoredFolder(), (QStringList{"Sale:0:0", "Refund:1:0"}));
    // Headless with nothing scripted the dialog is cancelled at once.
    Refund->EditProps();
    // The source tells an answer by default from a scripted one; the result alone would be
    // mrCancel in both cases.
    EXPECT_EQ(TDialogService::Instance().LastAsked().Source, TDialogRecord::dsDefault);
    EXPECT_EQ(TDialogService::Instance().LastAsked().Result, mrCancel);
    EXPECT_EQ(ItemPropsForm, nullptr);
}

TEST_F(ItemProps, AnItemClassShowsItsOwnLargePicture)
{
    TItemPropsForm form(nullptr);
    for (const char *key : {"FORM", "UNIT", "PROJECT", "DM", "LIBRARY"}) {
        // The size alone proves little if the fallback is just as large, so the picture is also
        // compared with the default at index 0.
        const QImage picture = ItemClassPicture(key, form.DefaultImages).toImage();
        EXPECT_EQ(picture.size(), QSize(32, 32)) << key;
        EXPECT_NE(picture, form.DefaultImages.at(0).toImage()) << key;
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << key << ": the key colour is transparent";
    }
    // Two classes must differ from each other too, not just from the default.
    EXPECT_NE(ItemClassPicture("FORM", form.DefaultImages).toImage(), ItemClassPicture("UNIT", form.DefaultImages).toImage());
}

TEST_F(ItemProps, FoldersAndUnknownClassesGetTheDefaultPictures)
{
    TItemPropsForm form(nullptr);
    const QImage folder = ItemClassPicture("FOLDER", form.DefaultImages).toImage();
    const QImage generic = ItemClassPicture("NO_SUCH_CLASS", form.DefaultImages).toImage();
    // Index 1 of the defaults is the folder and index 0 the picture for any class without one of
    // its own.
    EXPECT_EQ(folder, form.DefaultImages.at(1).toImage());
    EXPECT_EQ(generic, form.DefaultImages.at(0).toImage());
    // If the two defaults were equal, the checks above couldn't tell which one was chosen.
    EXPECT_NE(folder, generic);
}

} // namespace
