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
} // namespace

void Start()
{
    if (gStarts++ > 0)
        return;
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
    RegisterComponents(QStringLiteral("Печать и планировщик"),
                       {TdxComponentPrinter::StaticClass(), TcxSchedulerStorage::StaticClass(),
                        TcxSchedulerDBStorage::StaticClass()});
    RegisterNoIcon({TcxTabSheet::StaticClass(), TcxGridLevel::StaticClass(), TcxCustomGridView::StaticClass(),
                    TcxCustomGridTableItem::StaticClass(), TcxTreeListColumn::StaticClass(), TdxBarItem::StaticClass()});
}

void Stop()
{
    if (gStarts == 0 || --gStarts > 0)
        return;
    UnregisterDesignPackage(kPackage);
}

} // namespace vel::CxReg
