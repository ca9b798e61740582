// The standard forms join the runtime's start from above it: their dialog bindings come with
// InitVelStd and go with DoneVelStd, and their item classes take their places again each time
// the project model starts.
#include "engine/registry/ScriptNameRegistry.h"
#include "project/model/KRItems.h"
#include "project/run/VelStdInit.h"
#include <gtest/gtest.h>

namespace vel::test {
namespace {

class StdFormsInRuntimeStart : public ::testing::Test {
protected:
    void SetUp() override { InitVelStd(); }
    void TearDown() override { DoneVelStd(); }
    // A constant, a form variable and a class of the three dialog units.
    static bool DialogUnitsFiled()
    {
        return FindConstInfo(QStringLiteral("stFolder")) && FindVarInfo(QStringLiteral("frmLoginDlg")) &&
               FindRegisteredClass(QStringLiteral("TfrmReportDlg"));
    }
    static bool NoDialogUnitFiled()
    {
        return !FindConstInfo(QStringLiteral("stFolder")) && !FindVarInfo(QStringLiteral("frmLoginDlg")) &&
               !FindRegisteredClass(QStringLiteral("TfrmReportDlg"));
    }
    // The ResKeys of the registered item classes, in their order.
    static QStringList ItemClassKeys()
    {
        QStringList keys;
        for (int i = 0; ProjectItemManager && i < ProjectItemManager->GetFactoryCount(); ++i)
            keys << ProjectItemManager->GetFactory(i)->ResKey;
        return keys;
    }
};

TEST_F(StdFormsInRuntimeStart, TheDialogUnitsComeWithTheStartAndGoWithItsEnd)
{
    EXPECT_TRUE(DialogUnitsFiled());
    InitVelStd(); // a nested start files nothing twice, and its end withdraws nothing yet
    DoneVelStd();
    EXPECT_TRUE(DialogUnitsFiled());
    DoneVelStd();
    EXPECT_TRUE(NoDialogUnitFiled());
    InitVelStd(); // TearDown ends it again
    EXPECT_TRUE(DialogUnitsFiled());
}

TEST_F(StdFormsInRuntimeStart, EveryStartOfTheModelRegistersTheStandardFormsInTheirPlaces)
{
    const QStringList standard = {"PROJECT",  "LIBRARY",          "FORMINVOICE",  "FORMINVOICELIST", "FORMTREEGUIDE",
                                  "FORMTREEGUIDESim", "FORMGUIDEEXT", "FORMGUIDE", "FORM", "FORMEVENT",
                                  "DM", "UNIT", "FOLDER"};
    EXPECT_EQ(ItemClassKeys(), standard);
    DoneVelStd();
    EXPECT_EQ(ProjectItemManager, nullptr);
    InitVelStd();
    EXPECT_EQ(ItemClassKeys(), standard);
    TItemFactory *event = ProjectItemManager->GetItemFactory(ITEMID_DLGEVENT);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->ComponentClass->ClassName(), QStringLiteral("TcxVelSchedulerEventEditorForm"));
}

} // namespace
} // namespace vel::test
