// The turnstile panel component on a form, as gate staff see it: one row per turnstile in
// the scroll box with its two gate buttons, caption bar and state picture; a press on a
// gate raises the event with the row's address and gate; status reports change the
// caption bar and the state picture; the selected row has a border.
#include "turnstile/panel/TurnstilePanel.h"
#include "turnstile/panel/TurnstilePictures.h"
#include "platform/cx/DxBars.h"
#include "platform/forms/Application.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vel;

namespace {

struct TPanelForm {
    TPanelForm()
    {
        RegisterFormsClasses();
        RegisterClasses<TTurnStyler>();
        Form = new TForm(nullptr);
        Form->SetName(QStringLiteral("Desk"));
        Form->SetClientWidth(400);
        Form->SetClientHeight(300);
        Box = new TScrollBox(Form);
        Box->SetName(QStringLiteral("Gates"));
        Box->SetParent(Form);
        Box->SetAlign(alClient);
        Panel = new TTurnStyler(Form);
        Panel->SetName(QStringLiteral("TurnStyler1"));
        Panel->SetScrollBox(Box);
        const struct {
            const char *Caption, *IP, *GateA, *GateB;
        } rows[] = {{"Main entrance", "10.0.0.5", "1", "2"}, {"Staff door", "10.0.0.6", "3", ""}};
        for (const auto &r : rows) {
            TTurnStylerItem *item = Panel->TurnStylerList()->Add();
            item->SetCaption(QString::fromUtf8(r.Caption));
            item->SetIP(QString::fromLatin1(r.IP));
            item->SetGateA(QString::fromLatin1(r.GateA));
            item->SetGateB(QString::fromLatin1(r.GateB));
        }
    }
    ~TPanelForm() { Form->Free(); }
    TTurnStylerItem *Row(int i) const { return Panel->TurnStylerList()->Items(i); }

    TForm *Form;
    TScrollBox *Box;
    TTurnStyler *Panel;
};

} // namespace

TEST(TurnStylerPanel, RowsAreBuiltInTheScrollBoxAndTheirGatesRaiseTheEvent)
{
    TPanelForm f;
    f.Panel->SetUpItems();
    f.Form->Show();
    ASSERT_TRUE(f.Row(0)->Built() && f.Row(1)->Built());
    for (int i = 0; i < 2; ++i) {
        TTurnStylerItem *row = f.Row(i);
        ASSERT_TRUE(row->MainPanel->Peer()) << i;
        EXPECT_TRUE(row->MainPanel->Peer()->isVisible()) << i;
        EXPECT_EQ(row->MainPanel->Parent(), f.Box);
        EXPECT_EQ(row->MainPanel->Height(), 85);    // ButtonSize 80 + 5
        EXPECT_EQ(row->CaptionPanel->Height(), 20); // 80 / 4
        EXPECT_EQ(row->MainPanel->Top(), i * 85);   // stacked from the top in order
        EXPECT_TRUE(row->ButtonA->Peer()->isVisible());
        EXPECT_EQ(row->ButtonA->Width(), 79);
    }
    EXPECT_EQ(f.Row(0)->CaptionPanel->Caption(), QStringLiteral("Main entrance"));
    EXPECT_TRUE(f.Row(0)->ButtonB->Peer()->isEnabled());
    EXPECT_FALSE(f.Row(1)->ButtonB->Peer()->isEnabled()); // no gate B on that side

    QStringList pressed;
    f.Panel->OnTurnStylerBtnClick = TTurnStylerBtnClick::FromFunction([&](TTurnStylerItem *Sender, const Variant &Index,
                                                                          const Variant &IP, const Variant &Gate) {
        pressed
            << QStringLiteral("%1 %2 %3 %4").arg(Sender->Caption(), Index.AsString(), IP.AsString(), Gate.AsString());
    });
    QTest::mouseClick(static_cast<QAbstractButton *>(f.Row(0)->ButtonB->Peer()), Qt::LeftButton);
    QTest::mouseClick(static_cast<QAbstractButton *>(f.Row(1)->ButtonA->Peer()), Qt::LeftButton);
    QTest::mouseClick(static_cast<QAbstractButton *>(f.Row(1)->ButtonB->Peer()), Qt::LeftButton); // disabled
    EXPECT_EQ(pressed,
              (QStringList{QStringLiteral("Main entrance 0 10.0.0.5 2"), QStringLiteral("Staff door 1 10.0.0.6 3")}));
    EXPECT_EQ(f.Panel->ASelectedIndex(), 1);
    EXPECT_EQ(f.Row(1)->MainPanel->BorderStyle(), bsSingle);
    EXPECT_EQ(f.Row(0)->MainPanel->BorderStyle(), bsNone);
    f.Panel->SetASelectedIndex(2); // beyond the rows: none highlighted
    EXPECT_EQ(f.Row(1)->MainPanel->BorderStyle(), bsNone);

    // A status report shows on the caption bar of the first row with the gate.
    f.Panel->Setitemstate(QStringLiteral("3"), 1, QStringLiteral("open"));
    EXPECT_EQ(f.Row(1)->CaptionPanel->Caption(), QStringLiteral("Staff door [open]"));
    f.Panel->Setitemstate(QStringLiteral("9"), 1, QStringLiteral("x"));
    EXPECT_EQ(f.Row(0)->CaptionPanel->Caption(), QStringLiteral("Main entrance"));

    // A second set-up builds only the new row, below the others.
    TPanel *first = f.Row(0)->MainPanel;
    TTurnStylerItem *added = f.Panel->TurnStylerList()->Add();
    added->SetCaption(QStringLiteral("Yard"));
    f.Panel->SetUpItems();
    EXPECT_EQ(f.Row(0)->MainPanel, first);
    ASSERT_TRUE(added->Built());
    EXPECT_EQ(added->MainPanel->Top(), 2 * 85);
    EXPECT_FALSE(added->ButtonA->Enabled());

    // The rows are the component's, not the form's: the stored form holds none of them.
    const QString text = ObjectBinaryToText(ComponentToBytes(f.Form));
    EXPECT_FALSE(text.contains(QStringLiteral("TPanel"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ScrollBox = Gates"))) << text.toStdString();

    // Cleared rows leave the scroll box.
    f.Panel->ClearItems();
    EXPECT_EQ(f.Box->ControlCount(), 0);
}

TEST(TurnStylerPanel, WithoutAScrollBoxNothingIsBuiltAndAFreedBoxTakesItsRows)
{
    TPanelForm f;
    f.Panel->SetScrollBox(nullptr);
    f.Panel->SetUpItems();
    EXPECT_FALSE(f.Row(0)->Built());
    f.Panel->SetScrollBox(f.Box);
    f.Panel->SetUpItems();
    ASSERT_TRUE(f.Row(0)->Built());
    f.Box->Free();
    EXPECT_EQ(f.Panel->ScrollBox(), nullptr);
    EXPECT_FALSE(f.Row(0)->Built());
    f.Panel->ClearItems(); // nothing left to free twice
}

namespace {

// The colour a person sees at (x, y) of a picture shown centred in the row's picture control.
QRgb ShownPixel(const TTurnStylerItem *Row, int x, int y)
{
    QWidget *w = Row->StateImage->Peer();
    const QImage shown = w->grab().toImage();
    const QPoint origin((w->width() - TTurnStylerPictures::StateSize) / 2,
                        (w->height() - TTurnStylerPictures::StateSize) / 2);
    return shown.pixel(origin + QPoint(x, y));
}

QImage Solid(QRgb Colour)
{
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Colour);
    return image;
}

} // namespace

TEST(TurnStylerPanel, EachRowShowsTheStatePictureOfItsLastReport)
{
    using P = TTurnStylerPictures;
    TPanelForm f;
    f.Panel->SetUpItems();
    f.Form->Show();
    // Without an image list the panel's own pictures serve; a new row shows none.
    EXPECT_TRUE(f.Row(0)->StateImage->Picture()->Empty());
    EXPECT_FALSE(static_cast<QAbstractButton *>(f.Row(0)->ButtonA->Peer())->icon().isNull());
    f.Panel->Setitemstate(QStringLiteral("1"), P::PicRefused, QStringLiteral("Запрешено..."));
    EXPECT_EQ(f.Row(0)->CaptionPanel->Peer()->accessibleName(), QStringLiteral("Main entrance [Запрешено...]"));
    QRgb c = ShownPixel(f.Row(0), 10, 24); // refused: red
    EXPECT_GT(qRed(c), 150);
    EXPECT_LT(qGreen(c), 100);
    f.Panel->Setitemstate(QStringLiteral("2"), P::PicPassed, QStringLiteral("Прошел..."));
    c = ShownPixel(f.Row(0), 10, 24); // passed: green
    EXPECT_GT(qGreen(c), qRed(c) + 40);
    EXPECT_TRUE(f.Row(1)->StateImage->Picture()->Empty()); // the other row keeps its own

    // An image list given to the panel is used instead, by index; a number beyond it
    // shows nothing. The default picture goes on rows built afterwards.
    auto *images = new TImageList(f.Form);
    images->Add(Solid(qRgb(0, 0, 255)));
    images->Add(Solid(qRgb(255, 255, 0)));
    f.Panel->SetImages(images);
    f.Panel->Setitemstate(QStringLiteral("3"), 1, QStringLiteral("open"));
    EXPECT_EQ(ShownPixel(f.Row(1), 24, 24), qRgb(255, 255, 0));
    f.Panel->Setitemstate(QStringLiteral("3"), 5, QStringLiteral("x"));
    EXPECT_TRUE(f.Row(1)->StateImage->Picture()->Empty());
    f.Panel->DefaultImage = 0;
    f.Panel->SetImagesBtn(images); // glyphs too: picture 0 on gate A, 1 on gate B
    f.Panel->TurnStylerList()->Add()->SetGateA(QStringLiteral("7"));
    f.Panel->SetUpItems();
    EXPECT_EQ(f.Row(2)->StateIndex(), 0);
    EXPECT_EQ(ShownPixel(f.Row(2), 24, 24), qRgb(0, 0, 255));
    const auto glyph = [&](TButton *b) {
        return static_cast<QAbstractButton *>(b->Peer())->icon().pixmap(16).toImage().pixel(8, 8);
    };
    EXPECT_EQ(glyph(f.Row(2)->ButtonA), qRgb(0, 0, 255));
    EXPECT_EQ(glyph(f.Row(2)->ButtonB), qRgb(255, 255, 0));
    // A freed list is no longer used: the panel's own pictures serve again.
    images->Free();
    EXPECT_EQ(f.Panel->Images(), nullptr);
    f.Panel->Setitemstate(QStringLiteral("3"), P::PicRefused, QStringLiteral("x"));
    c = ShownPixel(f.Row(1), 10, 24);
    EXPECT_GT(qRed(c), 150);
}
