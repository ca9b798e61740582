// The splash window and the about box with the product picture and the edition text.
#include "ide/core/IdeAbout.h"
#include "ide/core/IdeMain.h"
#include "platform/forms/DesktopOpener.h"
#include "platform/forms/Dialogs.h"
#include "platform/settings/SettingsRegistry.h"
#include "project/app/KRApp.h"
#include "project/app/KRConsts.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace vel {

namespace {

// Builds the splash and the about box from one painted picture and one edition text, and opens the
// product's home page. An empty edition string gives way to the default text; the splash shows a
// later change only after RefreshEdition, while each new about box reads the current one. The box
// reads the home page address once, when it is made. A click on its link runs through OpenHomePage
// to OpenWebPage, which checks the address and hands it to a replaceable opener.
QString EditionText()
{
    return SEdition.isEmpty() ? KRConsts::SEditionType : SEdition;
}

QLabel *PictureLabel(QWidget *Parent)
{
    auto *picture = new QLabel(Parent);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    picture->setPixmap(ProductPicture());
    return picture;
}

} // namespace

QPixmap ProductPicture()
{
    QPixmap pixmap(360, 120);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, 360, 120);
    g.setColorAt(0, QColor(0x1F, 0x3A, 0x68));
    g.setColorAt(1, QColor(0x3C, 0x8D, 0xBC));
    p.fillRect(pixmap.rect(), g);
    p.setPen(Qt::white);
    QFont font = p.font();
    // Sized in pixels, not points, so the title keeps its proportion to the 120-pixel picture at
    // any screen resolution.
    font.setPixelSize(36);
    font.setBold(true);
    p.setFont(font);
    p.drawText(pixmap.rect(), Qt::AlignCenter, SIdeTitle);
    return pixmap;
}

// A missing key, a missing value and a value of blanks all leave the address empty and give the
// default. The scheme is not checked here but in OpenWebPage.
QUrl IdeHomePage()
{
    TRegistry reg;
    QString address;
    if (reg.OpenKeyReadOnly(QStringLiteral("\\") + SIdeRegistryKey + QStringLiteral("\\IDE")) &&
        reg.ValueExists(QStringLiteral("HomePage")))
        address = reg.ReadString(QStringLiteral("HomePage")).trimmed();
    return QUrl(address.isEmpty() ? SDefaultHomePage : address);
}

// ---- the splash ----

TSplashForm::TSplashForm() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    // Closing the splash only hides it; the object stays valid for whoever created it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(0, 0, 0, 6);
    inner->addWidget(PictureLabel(frame));
    FEdition = new QLabel(EditionText(), frame);
    FEdition->setObjectName(QStringLiteral("Edition"));
    FEdition->setAlignment(Qt::AlignCenter);
    inner->addWidget(FEdition);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    adjustSize();
}

void TSplashForm::ShowNow()
{
    // Centres within the area that panels leave free. This needs the final size, which adjustSize
    // has set in the constructor.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    repaint();
    // Lets the splash appear even when no event loop is running yet. Clicks and keys stay queued,
    // so they cannot start anything in the middle of the work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSplashForm::RefreshEdition()
{
    FEdition->setText(EditionText());
    // Painted at once, since the caller may be busy and not return to the event loop for a while.
    FEdition->repaint();
}

// ---- the about box ----

std::function<bool(const QUrl &)> &TMyAboutBox::UrlOpener()
{
    // One function serves all callers and is returned by reference, so assigning to the result
    // changes how pages are opened from then on.
    static std::function<bool(const QUrl &)> opener = [](const QUrl &Url) {
        const QString page = Url.toString(QUrl::FullyEncoded);
        // The address is captured by value because the failure handler may run after this function
        // has returned.
        OpenOnDesktop(page, [page] {
            ShowMessage(
                QStringLiteral("Не удалось открыть страницу %1: на этом компьютере не нашлось программы для "
                               "просмотра веб-страниц или она не запустилась. Откройте адрес в обозревателе сами.")
                    .arg(page));
        });
        // True means the page was handed over, not that it opened; a failure is reported by the
        // message above.
        return true;
    };
    return opener;
}

TMyAboutBox::TMyAboutBox(QWidget *Parent) : QDialog(Parent), FHomePage(IdeHomePage())
{
    setObjectName(QStringLiteral("MyAboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PictureLabel(this));
    FEditionLabel = new QLabel(EditionText(), this);
    FEditionLabel->setObjectName(QStringLiteral("EditionLabel"));
    FEditionLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(FEditionLabel);
    // Drawn as a link; the click goes through OpenHomePage, never straight to the desktop.
    FLink = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color:blue\">%2</a>")
                           .arg(FHomePage.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                FHomePage.toDisplayString().toHtmlEscaped()),
                       this);
    FLink->setObjectName(QStringLiteral("HomePageLabel"));
    FLink->setAlignment(Qt::AlignCenter);
    FLink->setTextFormat(Qt::RichText);
    // With external links on, QLabel would open the address itself and linkActivated would not be
    // emitted.
    FLink->setOpenExternalLinks(false);
    FLink->setCursor(Qt::PointingHandCursor);
    connect(FLink, &QLabel::linkActivated, this, [this] { OpenHomePage(); });
    layout->addWidget(FLink);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("OKButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

bool TMyAboutBox::OpenHomePage()
{
    return OpenWebPage(FHomePage);
}

bool OpenWebPage(const QUrl &Page)
{
    // The address is a setting: only a web page is handed to the desktop.
    const QString scheme = Page.scheme().toLower();
    // Refuses a file or mailto address, say, before the opener is reached; the scheme was lowered
    // first, so HTTPS passes as https.
    if (!Page.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return false;
    // An opener set to empty gives false here, where calling it would throw.
    return TMyAboutBox::UrlOpener() && TMyAboutBox::UrlOpener()(Page);
}

int TMyAboutBox::Ask()
{
    return ExecuteQtDialog(this);
}

} // namespace vel
