// The about box and splash from the root's meta-information and "ABOUT" stream, and the
// action that runs an item by its path.
#include "DialogFixture.h"
#include "platform/vcl/Filer.h"
#include "project/dialogs/KRStdActns.h"
#include "project/dialogs/ProjectDlg.h"
#include "project/dialogs/PrAbout.h"

using namespace vel;
using namespace vel::test;

namespace {

// The fixture pairs a writer for the root's meta-information with a reader of the about box's
// labels. Shown opens the box anew on each call, so a value changed between two calls is seen in
// the second.
class AboutBoxes : public DialogFixture {
protected:
    void SetMeta(const char *Name, const QString &Value)
    {
        // A name for which GetMetaInfos gives null is passed over silently, so a mistyped name
        // shows up only as a wrong label later.
        if (TMetaInfo *info = Root->GetMetaInfos(Variant(QString::fromLatin1(Name))))
            info->SetValue(Variant(Value));
    }
    // What the modal about box showed: product, version, copyright.
    QStringList Shown()
    {
        QStringList out;
        Answer<TAboutBox>(mrOk, [&](TAboutBox *f) {
            for (TLabel *label : {f->Product(), f->Version(), f->Copyright()})
                out << (label ? label->Caption() : QStringLiteral("<none>"));
        });
        ShowAppAbout(Root);
        return out;
    }
};

TEST_F(AboutBoxes, TextsComeFromTheMetaInformation)
{
    SetMeta("ProductName", "Касса плюс");
    SetMeta("Version", "3.2");
    SetMeta("Company", "Alpha");
    SetMeta("ReleaseYear", "2013");
    // Company and release year share the third label, joined by a space: "Alpha" and "2013" give
    // "Alpha 2013".
    EXPECT_EQ(Shown(), (QStringList{"Касса плюс", "3.2", "Alpha 2013"}));
    EXPECT_EQ(TDialogService::Instance().LastAsked().Request.Caption, "О программе");

    // Without a product name the box falls back to another text, "Касса", and doesn't leave the
    // label empty.
    Root->DeleteValue(Variant(QStringLiteral("ProductName")));
    EXPECT_EQ(Shown().first(), "Касса");
}

TEST_F(AboutBoxes, AStoredAboutFormReplacesThePlainOne)
{
    // The stored layout is a plain TForm with two labels, yet it is shown through TAboutBox.
    // "Product" is a label the box fills by itself, while "Slogan" is unknown to it and has to be
    // found with FindComponent.
    TForm stored(nullptr);
    stored.SetName("AboutBox");
    stored.SetCaption("О кассе");
    auto *product = new TLabel(&stored);
    product->SetName("Product");
    product->SetParent(&stored);
    auto *slogan = new TLabel(&stored);
    slogan->SetName("Slogan");
    slogan->SetParent(&stored);
    slogan->SetCaption("Быстро и точно");
    SaveComponent(Root, "ABOUT", &stored);

    QString caption, sloganText;
    // Starts as true so that the last check fails if the callback never runs.
    bool hasVersion = true;
    Answer<TAboutBox>(mrOk, [&](TAboutBox *f) {
        caption = f->Caption();
        hasVersion = f->Version() != nullptr;
        if (auto *label = dynamic_cast<TLabel *>(f->FindComponent("Slogan")))
            sloganText = label->Caption();
        // The stored label was given no caption, so this text is filled in after the layout has
        // been read.
        EXPECT_EQ(f->Product()->Caption(), "Приложение Велмора");
    });
    ShowAppAbout(Root);
    EXPECT_EQ(caption, "О кассе");
    EXPECT_EQ(sloganText, "Быстро и точно");
    EXPECT_FALSE(hasVersion);  // the stored form has none: skipped
}

TEST_F(AboutBoxes, AnUnreadableAboutStreamIsLeftAsItIs)
{
    // The start is well formed: four signature characters, the length byte 9 and the nine letters
    // of the class name make the 14 bytes passed as the size. The 0xFF bytes stand where the rest
    // of the component belongs.
    const QByteArray broken = QByteArray("TPF0\x09TAboutBox", 14) + QByteArray(7, '\xFF');
    WriteStream(Root, "ABOUT", broken);
    const QStringList shown = Shown();
    EXPECT_EQ(shown.at(1), "1.0 beta");  // the plain layout
    // Comparing all the bytes shows that the fallback to the plain layout wrote nothing back to
    // the stream.
    EXPECT_EQ(ReadStream(Root, "ABOUT"), broken);
    EXPECT_FALSE(Root->GetActive());
}

TEST_F(AboutBoxes, SplashIsABorderlessWindowWithoutButtons)
{
    ShowAppSplash(Root);
    // The splash isn't modal, so ShowAppSplash returns with the window open and the test looks at
    // it through the global AboutBox. The assertion stops the test before a null pointer is used.
    ASSERT_NE(AboutBox, nullptr);
    EXPECT_TRUE(AboutBox->Visible());
    EXPECT_EQ(AboutBox->BorderStyle(), bsNone);
    EXPECT_FALSE(AboutBox->FormState().Contains(fsModal));
    EXPECT_FALSE(AboutBox->BPanel()->Visible());
    EXPECT_EQ(AboutBox->Product()->Caption(), "Приложение Велмора");
    HideAppSplash();
    EXPECT_EQ(AboutBox, nullptr);
    EXPECT_TRUE(TDialogService::Instance().Asked().isEmpty());  // never asked anything
}

TEST_F(AboutBoxes, RunningTheApplicationShowsTheSplashOnlyWhileItStarts)
{
    Root->ShowSplash = true;
    EXPECT_EQ(Root->Run(), 0);
    EXPECT_EQ(AboutBox, nullptr);
    EXPECT_TRUE(TDialogService::Instance().Asked().isEmpty());
}

class ItemActions : public DialogFixture {};

TEST_F(ItemActions, TargetIsTheItemAtThePath)
{
    TKRItemAction action(nullptr);
    // Enabled is read after Update throughout this test, because Update is what sets it from the
    // current target.
    action.Update();
    EXPECT_FALSE(action.Enabled());  // no name: no target
    action.SetItemName("Формы\\Продажа");
    EXPECT_EQ(action.Target(), Sale);
    EXPECT_EQ(action.Caption(), "Продажа");
    action.Update();
    EXPECT_TRUE(action.Enabled());
    action.SetItemName("Формы\\Нет");
    action.Update();
    EXPECT_FALSE(action.Enabled());

    // A caption of its own stays.
    TKRItemAction named(nullptr);
    named.SetCaption("Продать");
    named.SetItemName("Отчёт");
    EXPECT_EQ(named.Caption(), "Продать");
}

TEST_F(ItemActions, ExecuteRunsTheItemOrANewInstance)
{
    TKRItemAction action(nullptr);
    action.SetItemName("Отчёт");
    EXPECT_TRUE(action.Execute());
    EXPECT_EQ(Report->State(), isRunning);
    // The new instance is added beside the original, so the parent's item count shows it. The
    // first run, without CreateNew, worked on Report itself.
    const int before = Report->Parent()->GetItemCount();
    action.SetCreateNew(true);
    EXPECT_TRUE(action.Execute());
    EXPECT_GT(Report->Parent()->GetItemCount(), before);

    // Registering twice must still leave one entry. The loop counts by action class, since the
    // list may hold other actions too.
    Register();
    Register();
    int registered = 0;
    for (const TRegisteredAction &a : RegisteredActions())
        if (a.ActionClass == TKRItemAction::StaticClass()) {
            ++registered;
            EXPECT_EQ(a.Category, "KR Project Actions");
        }
    EXPECT_EQ(registered, 1);
    ASSERT_FALSE(RegisteredPropertyEditors().isEmpty());
    EXPECT_EQ(RegisteredPropertyEditors().first().PropertyName, "ItemName");
}

TEST_F(ItemActions, PropertyEditorStoresTheChosenPath)
{
    TKRItemAction action(nullptr);
    // The mrNone answer leaves closing to the callback. Folder has to be chosen first: that opens
    // it, and only then does the list contain Refund, whose choice closes the dialog.
    Answer<TProjectDialogForm>(mrNone, [&](TProjectDialogForm *f) {
        f->List->SetItemIndex(f->List->IndexOf(Folder));
        f->ChooseEntry();
        f->List->SetItemIndex(f->List->IndexOf(Refund));
        f->ChooseEntry();
    });
    EXPECT_TRUE(TItemNamePropertyEditor::Edit(&action));
    EXPECT_EQ(action.Target(), Refund);
    EXPECT_EQ(action.ItemName(), Refund->GetPath());
}

} // namespace
