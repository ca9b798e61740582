// The splash window and the environment's about box: the picture, the edition text and
// the link to the product's web page, which the desktop opens only as a web address.
#include "ide/core/IdeAbout.h"
#include "ide/core/tests/IdeFixture.h"
#include "platform/settings/SettingsRegistry.h"
#include "project/app/KRApp.h"
#include "project/app/KRConsts.h"
#include <QGuiApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>

using namespace vel;
using namespace vel::test;

namespace {

class IdeAbout : public IdeFixture {};

// An ASSERT in a void helper leaves only the helper: if the key fails to open, the calling test
// goes on without the setting.
void WriteHomePage(const QString &Address)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\") + SIdeRegistryKey + QStringLiteral("\\IDE"), true));
    reg.WriteString(QStringLiteral("HomePage"), Address);
}

// The expected text for both windows: SEdition when it is set, else the built-in SEditionType.
QString Edition()
{
    return SEdition.isEmpty() ? KRConsts::SEditionType : SEdition;
}

} // namespace

TEST_F(IdeAbout, TheSplashIsBorderlessCentredAndShowsTheEdition)
{
    TSplashForm splash;
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    ASSERT_NE(splash.findChild<QLabel *>(QStringLiteral("Edition")), nullptr);
    EXPECT_EQ(splash.Edition()->text(), Edition());
    EXPECT_FALSE(splash.findChild<QLabel *>(QStringLiteral("ProgramIcon"))->pixmap().isNull());
    splash.ShowNow();
    EXPECT_TRUE(splash.isVisible());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Whole-pixel centres may round differently, so one pixel off on each axis (1 + 1 = 2) still
    // passes; 2 + 1 = 3 fails.
    EXPECT_LE((splash.geometry().center() - area.center()).manhattanLength(), 2);
    const QString kept = SEdition;
    // SEdition is shared by the whole process, so the guard puts it back however the test ends.
    const auto restore = qScopeGuard([kept] { SEdition = kept; });
    SEdition = QStringLiteral("Тестовая редакция");
    splash.RefreshEdition();
    EXPECT_EQ(splash.Edition()->text(), QStringLiteral("Тестовая редакция"));
}

TEST_F(IdeAbout, TheAboutBoxOfTheHelpMenuAndItsLink)
{
    QList<QUrl> opened;
    auto &opener = TMyAboutBox::UrlOpener();
    const auto kept = opener;
    // The replacement opener holds a reference to the local list. Declared after that list, the
    // guard is destroyed first, so the shared opener never keeps a dangling reference.
    const auto restore = qScopeGuard([&opener, kept] { opener = kept; });
    opener = [&opened](const QUrl &Url) {
        opened << Url;
        return true;
    };

    bool asked = false;
    // Queued before the menu command, since the answer runs while the box is shown. A failed
    // ASSERT inside leaves only the lambda; asked then stays false and the check after the trigger
    // fails.
    TDialogService::Instance().QueueFormAnswer(mrOk, [&](QObject *Form) {
        auto *box = qobject_cast<TMyAboutBox *>(Form);
        ASSERT_NE(box, nullptr);
        asked = true;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("О программе"));
        EXPECT_EQ(box->EditionLabel()->objectName(), QStringLiteral("EditionLabel"));
        EXPECT_EQ(box->EditionLabel()->text(), Edition());
        EXPECT_EQ(box->Link()->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(box->Link()->text().contains(SDefaultHomePage));
        // The link's click, as the label reports it.
        emit box->Link()->linkActivated(SDefaultHomePage);
    });
    Ide().Actions()->MenuCommand(QStringLiteral("О программе..."))->trigger();
    EXPECT_TRUE(asked);
    // Comparing the whole list also catches a click that opens the page twice.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(SDefaultHomePage)});

    // The address is a setting; only a web address goes to the desktop.
    struct Case {
        QString Address;
        bool Opens;
    } cases[] = {
        {QStringLiteral("https://shop.example/velmora"), true},
        {QStringLiteral("http://intranet.example/ide"), true},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("/usr/bin/xterm"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Address.toStdString());
        WriteHomePage(c.Address);
        // The list still holds the address from the click or the previous case.
        opened.clear();
        TMyAboutBox box;
        // A refused address is still reported as it was set; the refusal comes only on opening.
        // For "/usr/bin/xterm", HomePage() returns it, OpenHomePage() gives false and the list
        // stays empty. As the replaced opener returns true, false can't come from it.
        EXPECT_EQ(box.HomePage(), QUrl(c.Address));
        EXPECT_EQ(box.OpenHomePage(), c.Opens);
        EXPECT_EQ(opened.size(), c.Opens ? 1 : 0);
    }
}
