// TAboutBox: an application's about box and splash window from its "ABOUT" stream or a plain
// layout.
#include "project/dialogs/PrAbout.h"
#include "project/dialogs/KRStdActns.h"
#include "platform/forms/Application.h"
#include "platform/vcl/ClassRegistry.h"
#include "project/model/RootItem.h"

namespace vel {

// Builds a small form for a project and shows it as a modal dialog or as a frameless splash. Both
// routes go through MakeAboutBox, which makes the default controls and then has Prepare read the
// project's stored form and fill in the texts. Controls are looked up by name at each use, since
// the stored form may lack some. AboutBox tracks the splash alone; the modal box lives just as
// long as ShowAppAbout runs.
TAboutBox *AboutBox = nullptr;

VEL_PUBLISHED(TAboutBox) {}

namespace {

// Gives null both when no component has the name and when the one found is of another class.
template <typename C> C *Named(const TComponent *Form, const char *Name)
{
    return dynamic_cast<C *>(Form->FindComponent(QString::fromLatin1(Name)));
}

// Present separates a missing entry from one with an empty value, as both return an empty string.
QString MetaText(TRootItem *Root, const char *Name, bool &Present)
{
    TMetaInfo *info = Root->GetMetaInfos(Variant(QString::fromLatin1(Name)));
    Present = info != nullptr;
    return info ? VarToStr(info->Value()) : QString();
}

TAboutBox *MakeAboutBox(TRootItem *Root)
{
    auto *form = new TAboutBox(Application);
    form->BuildDefaultLayout();
    try {
        form->Prepare(Root);
    } catch (...) {
        // Application owns the form, so a failed Prepare would otherwise leave it allocated until
        // the program ends.
        form->Free();
        throw;
    }
    return form;
}

} // namespace

TAboutBox::TAboutBox(TComponent *AOwner) : TForm(AOwner) {}

void TAboutBox::BuildDefaultLayout()
{
    SetName(QStringLiteral("AboutBox"));
    SetCaption(QStringLiteral("О программе"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(380);
    SetClientHeight(230);
    SetColor(clWhite);

    auto *background = new TImage(this);
    background->SetName(QStringLiteral("Background"));
    background->SetParent(this);
    background->SetAlign(alClient);
    background->SetStretch(true);
    auto *logo = new TImage(this);
    logo->SetName(QStringLiteral("Logo"));
    logo->SetParent(this);
    logo->SetBounds(16, 16, 64, 64);

    // The texts start at 96, which is the logo's right edge (16 + 64 = 80) plus a gap of 16.
    auto *product = AddLabel(this, {}, 96, 24);
    product->SetName(QStringLiteral("Product"));
    product->SetCaption(QString());
    product->SetWidth(270);
    product->SetHeight(28);
    product->Font()->SetName(QStringLiteral("Arial"));
    product->Font()->SetSize(16);
    product->Font()->SetStyle(TFontStyles{fsBold});
    product->Font()->SetColor(clFuchsia);
    product->Font()->SetCharset(RUSSIAN_CHARSET);
    auto *version = AddLabel(this, {}, 96, 70);
    version->SetName(QStringLiteral("Version"));
    version->SetCaption(QString());
    version->SetWidth(270);
    auto *copyright = AddLabel(this, {}, 96, 96);
    copyright->SetName(QStringLiteral("Copyright"));
    copyright->SetCaption(QString());
    copyright->SetWidth(270);

    // Over the background picture: the texts show it through.
    for (TLabel *label : {product, version, copyright})
        label->SetTransparent(true);

    auto *panel = new TPanel(this);
    panel->SetName(QStringLiteral("BPanel"));
    panel->SetParent(this);
    panel->SetAlign(alBottom);
    panel->SetHeight(41);
    panel->SetCaption(QString());
    auto *ok = AddButton(panel, QStringLiteral("OKButton"), QStringLiteral("OK"), 152, 8, mrOk);
    ok->SetDefault(true);
}

TLabel *TAboutBox::Product() const { return Named<TLabel>(this, "Product"); }
TLabel *TAboutBox::Version() const { return Named<TLabel>(this, "Version"); }
TLabel *TAboutBox::Copyright() const { return Named<TLabel>(this, "Copyright"); }
TControl *TAboutBox::BPanel() const { return Named<TControl>(this, "BPanel"); }

void TAboutBox::Prepare(TRootItem *Root)
{
    // A stream that cannot be read leaves the plain layout (and the stream) as they are.
    LoadComponent(Root, QStringLiteral("ABOUT"), this);
    bool present = false;
    const QString product = MetaText(Root, "ProductName", present);
    // The project title stands in for a missing ProductName; an entry that exists but is empty is
    // shown empty.
    if (TLabel *label = Product())
        label->SetCaption(present ? product : Root->Title);
    const QString version = MetaText(Root, "Version", present);
    // With no Version entry the label keeps the text it already has, for instance from the stored
    // form.
    if (TLabel *label = Version(); label && present)
        label->SetCaption(version);
    QString copyright;
    if (TLabel *label = Copyright()) {
        copyright = MetaText(Root, "Company", present);
        if (present)
            label->SetCaption(copyright);
        // The year is appended to whatever the label holds by now: a company "Firm" and year
        // "2004" give "Firm 2004". Without a company entry it follows the label's own text.
        const QString year = MetaText(Root, "ReleaseYear", present);
        if (present)
            label->SetCaption(label->Caption() + QLatin1Char(' ') + year);
    }
}

void ShowAppSplash(TRootItem *Root)
{
    HideAppSplash();
    TAboutBox *form = MakeAboutBox(Root);
    // Set after MakeAboutBox, because the stored form read there can bring its own border and
    // position.
    form->SetBorderStyle(bsNone);
    form->SetPosition(poDesktopCenter);
    if (TControl *panel = form->BPanel())
        panel->SetVisible(false);
    // Assigned once the form is ready, so an exception in MakeAboutBox leaves the pointer null.
    AboutBox = form;
    form->Show();
    // repaint draws immediately. A queued update would wait for the event loop, which may not run
    // while the program is loading.
    if (QWidget *peer = form->Peer())
        peer->repaint();
}

void HideAppSplash()
{
    // The global is emptied before the form is freed, so nothing running during Free can reach it
    // through AboutBox. A second call finds null and does nothing.
    TAboutBox *form = std::exchange(AboutBox, nullptr);
    if (form)
        form->Free();
}

void ShowAppAbout(TRootItem *Root)
{
    TAboutBox *form = MakeAboutBox(Root);
    // Frees the form even when the dialog ends with an exception.
    auto free = qScopeGuard([form] { form->Free(); });
    ExecuteDialog(form);
}

void RegisterDialogClasses()
{
    RegisterClasses({TAboutBox::StaticClass()});
    // A form holding a project-item action reads in every program, not only where the
    // design entry ran.
    RegisterClasses({TKRItemAction::StaticClass()});
}

} // namespace vel
