// A project that holds the standard forms as items: each item makes its form from the layout,
// and the designed changes come back after the project is saved and opened again.
#include "StdFormsFixture.h"
#include "engine/pascal/DelphiRunner.h"
#include "engine/registry/NativeThunks.h"
#include "kernel/OrnPeriodComboEdit.h"
#include "platform/cx/CxEditors.h"
#include "platform/cx/CxGrid.h"
#include "platform/rtl/DateUtils.h"
#include "stdforms/PeriodRule.h"
#include "project/model/ItemFactory.h"
#include "project/model/ItemTypes.h"
#include "project/model/Projects.h"
#include "project/model/RootItem.h"
#include <QTemporaryDir>

using namespace vel;
using namespace vel::stdformstest;

TEST_F(StdFormsTest, AProjectWithTheStandardFormsReopensWithTheSameForms)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shop.vapp"));
    TRootItem *root = CreateNewProject(ITEMID_MAINFORM, file, QStringLiteral("DelphiScript"), QStringLiteral("Shop"),
                                       QStringLiteral("Shop"));
    ASSERT_NE(root, nullptr);
    // The order counts: after reopening, child number i is compared with pair number i.
    const std::pair<TGUID, const char *> kinds[] = {
        {ITEMID_GUIDEEXT, "Goods"},       {ITEMID_TREEGUIDE, "GoodsByGroup"}, {ITEMID_TREEGUIDESIM, "Groups"},
        {ITEMID_GUIDE, "Clients"},        {ITEMID_PAPERLIST, "Receipts"},     {ITEMID_INVOICE, "Receipt"},
    };
    for (const auto &[id, name] : kinds) {
        // Parent, name and Events are set before Init, which has to leave the item with a form
        // made from the layout of its kind.
        TProjectItem *item = ProjectItemManager->GetItemFactory(id)->CreateItem();
        item->SetParent(root);
        item->SetCaption(QString::fromLatin1(name));
        item->SetName(QString::fromLatin1(name));
        item->Events = root->Events;
        ASSERT_EQ(item->Init(), S_OK) << name;
        ASSERT_NE(item->VCLObject(), nullptr) << name;
        // Just one kind is changed. It is first in the list, so its form is that of Children()[0]
        // after reopening.
        if (id == ITEMID_GUIDEEXT) {
            // the developer adds a column to the goods book
            auto *grid = dynamic_cast<TcxCustomGridTableView *>(item->VCLObject()->FindComponent(QStringLiteral("GridList")));
            ASSERT_NE(grid, nullptr);
            TcxCustomGridTableItem *column = grid->CreateColumn();
            column->SetName(QStringLiteral("GridListTEXT"));
            column->SetCaption(QStringLiteral("Name"));
            column->DataBinding()->SetFieldName(QStringLiteral("TEXT"));
        }
        // Marked by hand, so that the save does not depend on whether the edits above marked the
        // item.
        item->SetModified(true);
        ASSERT_EQ(item->Save(), S_OK) << name;
    }
    // After this, root and the items are not used again; the rest of the test sees just what was
    // written to the file.
    CloseProjects();

    TRootItem *again = LoadProject(file);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->Children().size(), std::size(kinds));
    for (size_t i = 0; i < std::size(kinds); ++i) {
        TProjectItem *item = again->Children()[i];
        SCOPED_TRACE(kinds[i].second);
        // LoadProject gives the list of items; Load is called on each one before its form is
        // looked at.
        ASSERT_EQ(item->Load(), S_OK);
        ASSERT_NE(item->VCLObject(), nullptr);
        // The form must come back as the class its factory names. ActionList1 is a component from
        // the layout, so finding it shows that more than the bare form was restored.
        EXPECT_EQ(item->VCLObject()->ClassType(), ProjectItemManager->GetItemFactory(kinds[i].first)->ComponentClass);
        EXPECT_NE(item->VCLObject()->FindComponent(QStringLiteral("ActionList1")), nullptr);
    }
    auto *grid = dynamic_cast<TcxCustomGridTableView *>(
        again->Children()[0]->VCLObject()->FindComponent(QStringLiteral("GridList")));
    ASSERT_NE(grid, nullptr);
    // One column, neither lost nor doubled: the layout brings none of its own and the saved change
    // adds one.
    ASSERT_EQ(grid->ColumnCount(), 1);
    EXPECT_EQ(grid->Columns(0)->Caption(), QStringLiteral("Name"));
    CloseProjects();
}

// The journal's script answers the period choice itself; the journal's own period rule still
// runs after it (the handler the form had before the script's), and the script runs once.
TEST_F(StdFormsTest, AScriptHandlerOnAStandardFormsEventIsFollowedByTheFormsOwn)
{
    // What the engine's start and the form bindings register in a program.
    RegisterDelphiRunner();
    RegisterNativeEvent<TNotifyEvent>();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shop.vapp"));
    TRootItem *root = CreateNewProject(ITEMID_MAINFORM, file, QStringLiteral("DelphiScript"), QStringLiteral("Shop"),
                                       QStringLiteral("Shop"));
    ASSERT_NE(root, nullptr);
    TProjectItem *item = ProjectItemManager->GetItemFactory(ITEMID_PAPERLIST)->CreateItem();
    item->SetParent(root);
    item->SetName(QStringLiteral("Receipts"));
    item->Events = root->Events;
    ASSERT_EQ(item->Init(), S_OK);
    // The procedure's name joins the control and its event, ComboPeriodFast and Change, and that
    // ties it to OnChange. It appends to the hint instead of setting it, so a second run would
    // leave xx.
    item->Designer()->SetScriptText(QStringLiteral("procedure ComboPeriodFastChange(Sender);\r\n"
                                                   "begin\r\n  ComboPeriodFast.Hint := ComboPeriodFast.Hint + 'x';\r\nend;\r\n\r\n"
                                                   "begin\r\nend."));
    item->SetModified(true);
    ASSERT_EQ(item->Save(), S_OK);
    CloseProjects();

    // The script now comes from the file, and RunScript is called without a Load before it.
    TRootItem *again = LoadProject(file);
    ASSERT_NE(again, nullptr);
    TProjectItem *journal = again->Children().at(0);
    ASSERT_EQ(journal->RunScript(), S_OK);
    auto *fast = Get<TcxComboBox>(journal->VCLObject(), "ComboPeriodFast");
    auto *period = Get<TOrnPeriodComboEdit>(journal->VCLObject(), "ComboPeriod");
    // Cleared after RunScript, so the hint counts runs from here on.
    fast->SetHint(QString());
    fast->SetItemIndex(7);  // last month
    // Raised by hand, as a choice by the user would do. If SetItemIndex ran the script as well,
    // the hint would be xx.
    TNotifyEvent::Call(fast->OnChange, fast);
    EXPECT_EQ(fast->Hint(), QStringLiteral("x")) << "the script procedure runs once";
    QDate first, last;
    // The expected dates depend on today, so they are worked out with PeriodOfChoice instead of
    // being written down.
    ASSERT_TRUE(stdforms::PeriodOfChoice(7, QDate::currentDate(), first, last));
    EXPECT_EQ(period->Date1(), EncodeDate(first.year(), first.month(), first.day())) << "the form's own rule ran too";
    EXPECT_EQ(period->Date2(), EncodeDate(last.year(), last.month(), last.day()));
    CloseProjects();
}
