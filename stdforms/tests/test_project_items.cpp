// A project that holds the standard forms as items: each item makes its form from the layout,
// and the designed changes come back after the project is saved and opened again.
#include "StdFormsFixture.h"
#include "platform/cx/CxGrid.h"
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
    const std::pair<TGUID, const char *> kinds[] = {
        {ITEMID_GUIDEEXT, "Goods"},       {ITEMID_TREEGUIDE, "GoodsByGroup"}, {ITEMID_TREEGUIDESIM, "Groups"},
        {ITEMID_GUIDE, "Clients"},        {ITEMID_PAPERLIST, "Receipts"},     {ITEMID_INVOICE, "Receipt"},
    };
    for (const auto &[id, name] : kinds) {
        TProjectItem *item = ProjectItemManager->GetItemFactory(id)->CreateItem();
        item->SetParent(root);
        item->SetCaption(QString::fromLatin1(name));
        item->SetName(QString::fromLatin1(name));
        item->Events = root->Events;
        ASSERT_EQ(item->Init(), S_OK) << name;
        ASSERT_NE(item->VCLObject(), nullptr) << name;
        if (id == ITEMID_GUIDEEXT) {
            // the developer adds a column to the goods book
            auto *grid = dynamic_cast<TcxCustomGridTableView *>(item->VCLObject()->FindComponent(QStringLiteral("GridList")));
            ASSERT_NE(grid, nullptr);
            TcxCustomGridTableItem *column = grid->CreateColumn();
            column->SetName(QStringLiteral("GridListTEXT"));
            column->SetCaption(QStringLiteral("Name"));
            column->DataBinding()->SetFieldName(QStringLiteral("TEXT"));
        }
        item->SetModified(true);
        ASSERT_EQ(item->Save(), S_OK) << name;
    }
    CloseProjects();

    TRootItem *again = LoadProject(file);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->Children().size(), std::size(kinds));
    for (size_t i = 0; i < std::size(kinds); ++i) {
        TProjectItem *item = again->Children()[i];
        SCOPED_TRACE(kinds[i].second);
        ASSERT_EQ(item->Load(), S_OK);
        ASSERT_NE(item->VCLObject(), nullptr);
        EXPECT_EQ(item->VCLObject()->ClassType(), ProjectItemManager->GetItemFactory(kinds[i].first)->ComponentClass);
        EXPECT_NE(item->VCLObject()->FindComponent(QStringLiteral("ActionList1")), nullptr);
    }
    auto *grid = dynamic_cast<TcxCustomGridTableView *>(
        again->Children()[0]->VCLObject()->FindComponent(QStringLiteral("GridList")));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->ColumnCount(), 1);
    EXPECT_EQ(grid->Columns(0)->Caption(), QStringLiteral("Name"));
    CloseProjects();
}
