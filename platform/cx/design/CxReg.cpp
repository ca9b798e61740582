// The grid suite's palette pages, registered at start and taken back at stop.
#include "platform/cx/design/CxReg.h"
#include "platform/cx/CxEditors.h"
#include "platform/cx/CxGrid.h"
#include "platform/cx/CxPC.h"
#include "platform/cx/CxPropertiesStore.h"
#include "platform/cx/CxSchedulerDBStorage.h"
#include "platform/cx/CxSchedulerDialogs.h"
#include "platform/cx/CxTreeList.h"
#include "platform/cx/DxBars.h"
#include "platform/cx/DxPrinting.h"
#include "platform/designer/DesignRegistry.h"

namespace vel::CxReg {

namespace {
int gStarts = 0;
const QString kPackage = QStringLiteral("DevExpress");

// Base + the first number that no component of Owner has.
QString FreeName(TComponent *Owner, const QString &Base)
{
    // Tries 1, 2, 3 and so on: for a grid cxGrid1 the view becomes cxGrid1DBTableView1, or
    // cxGrid1DBTableView2 if the owner already has the first. Without an owner nothing can clash
    // and 1 is taken.
    for (int n = 1;; ++n)
        if (const QString name = Base + QString::number(n); !Owner || !Owner->FindComponent(name))
            return name;
}

// A grid shows nothing until it has a view: the first verb (a double click) gives it a
// data table view on a new level, named after the grid, as the suite's designer does.
class TcxGridEditor : public TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    int GetVerbCount() const override { return 1; }
    QString GetVerb(int) const override { return QStringLiteral("Добавить &таблицу данных"); }
    void ExecuteVerb(int) override
    {
        // The cast relies on Start registering this editor for TcxGrid.
        auto *grid = static_cast<TcxGrid *>(Component());
        TComponent *owner = grid->Owner();
        TcxCustomGridView *view = grid->CreateView(TcxGridDBTableView::StaticClass());
        view->SetName(FreeName(owner, grid->Name() + QStringLiteral("DBTableView")));
        TcxGridLevel *level = grid->AddLevel();
        level->SetName(FreeName(owner, grid->Name() + QStringLiteral("Level")));
        // The link that puts the new view on the new level; until it is made they are two separate
        // parts of the grid.
        level->SetGridView(view);
    }
};
} // namespace

void Start()
{
    // The count goes up on every call, but only the call that finds 0 goes on to register.
    if (gStarts++ > 0)
        return;
    // Has to stay alive through all the registrations below: they are made under kPackage, the
    // name by which Stop takes them back.
    TDesignPackageScope scope(kPackage);
    RegisterComponents(QStringLiteral("Таблицы и деревья"),
                       {TcxGrid::StaticClass(), TcxTreeList::StaticClass(), TcxDBTreeList::StaticClass()});
    RegisterComponents(QStringLiteral("Редакторы"),
                       {TcxTextEdit::StaticClass(), TcxButtonEdit::StaticClass(), TcxDateEdit::StaticClass(),
                        TcxTimeEdit::StaticClass(), TcxCalcEdit::StaticClass(), TcxSpinEdit::StaticClass(),
                        TcxComboBox::StaticClass(), TcxImageComboBox::StaticClass(), TcxCheckComboBox::StaticClass(),
                        TcxCheckBox::StaticClass(), TcxMemo::StaticClass(), TcxImage::StaticClass(),
                        TcxLabel::StaticClass()});
    RegisterComponents(QStringLiteral("Панели и меню"),
                       {TcxPageControl::StaticClass(), TcxTabControl::StaticClass(), TcxSplitter::StaticClass(),
                        TdxBarManager::StaticClass(), TcxPropertiesStore::StaticClass()});
    RegisterComponents(
        QStringLiteral("Печать и планировщик"),
        {TdxComponentPrinter::StaticClass(), TcxSchedulerStorage::StaticClass(), TcxSchedulerDBStorage::StaticClass()});
    RegisterComponentEditor(TcxGrid::StaticClass(), ComponentEditorOf<TcxGridEditor>());
    // Classes the designer must know but that get no palette icon, because they are made inside
    // another component, as the grid editor above makes a level. None of them is on the pages
    // above.
    RegisterNoIcon({TcxTabSheet::StaticClass(), TcxGridLevel::StaticClass(), TcxCustomGridView::StaticClass(),
                    TcxCustomGridTableItem::StaticClass(), TcxTreeListColumn::StaticClass(),
                    TdxBarItem::StaticClass()});
}

void Stop()
{
    // A Stop without a Start is ignored, so the count cannot fall below zero. After two Starts the
    // first Stop only lowers the count to 1; the second reaches 0 and unregisters.
    if (gStarts == 0 || --gStarts > 0)
        return;
    UnregisterDesignPackage(kPackage);
}

} // namespace vel::CxReg
