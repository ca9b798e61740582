// Each standard form on a real X display (xvfb-run), shown over a shop database: the window
// is drawn, not blank. Skips when there is no display.
#include "../StdFormsFixture.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/vcl/ClassRegistry.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QSet>
#include <QTest>

using namespace vel;
using namespace vel::stdformstest;

class LayoutScreenshot : public ::testing::TestWithParam<const char *> {};

TEST_P(LayoutScreenshot, TheFormIsDrawn)
{
    VEL_SKIP_WITHOUT_DISPLAY();
    screenshot::EnsureGuiApplication("stdforms_gui_tests");
    RegisterStdFormClasses();
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    dbtest::PrepareEmbeddedFirebird();
    dbtest::TTestDatabase t;
    CreateShop(t);

    TClass cls = GetClass(QString::fromLatin1(GetParam()));
    ASSERT_NE(cls, nullptr);
    TComponent *made = cls->CreateComponent(Application);
    auto *form = dynamic_cast<TKRForm *>(made);
    ASSERT_NE(form, nullptr);
    Attach(form, t);
    for (const char *name : {"GroupsDataSet", "ListDataSet", "DocTitle", "DocInside"})
        if (auto *ds = dynamic_cast<TpFIBDataSet *>(form->FindComponent(QString::fromLatin1(name)))) {
            const bool detail = ds->DataSource() != nullptr;
            if (QLatin1String(name) == QLatin1String("GroupsDataSet"))
                SetSQL(ds, QStringLiteral("SELECT IDKEY, IDPARENT, TEXT FROM GROUPS ORDER BY IDKEY"));
            else if (QLatin1String(name) == QLatin1String("DocInside"))
                SetSQL(ds, QStringLiteral("SELECT IDKEY, IDDOC, QTY FROM DOCLINE WHERE IDDOC = :IDKEY"));
            else if (QLatin1String(name) == QLatin1String("DocTitle"))
                SetSQL(ds, QStringLiteral("SELECT IDKEY, DOCDATE, TEXT FROM DOC"));
            else
                SetSQL(ds, detail ? QStringLiteral("SELECT IDKEY, TEXT, PRICE FROM GOODS WHERE IDGROUP = :IDKEY")
                                  : QStringLiteral("SELECT IDKEY, TEXT, PRICE FROM GOODS"));
            ds->Open();
        }
    form->SetResources(2);
    form->Show();
    QWidget *window = form->Peer();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto seen = screenshot::ColoursAndInk(screenshot::GrabWindowUntil(window, [](const QImage &Shot) {
        const auto drawn = screenshot::ColoursAndInk(Shot);
        return drawn.first >= 4 && drawn.second >= 20;
    }));
    EXPECT_GE(seen.first, 4) << GetParam();
    EXPECT_GE(seen.second, 20) << GetParam();
    form->Free();
}

INSTANTIATE_TEST_SUITE_P(Forms, LayoutScreenshot,
                         ::testing::Values("TfrmGuide", "Tfrmtreeguide", "TfrmTreeGuidsim", "TfrmGuideExt",
                                           "TfrmPeriodList", "TfrmInvoice"));
