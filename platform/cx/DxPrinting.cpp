// TdxComponentPrinter and TdxGridReportLink: a grid view laid out on pages, previewed with Qt's
// print preview, printed or exported.
#include "platform/cx/DxPrinting.h"
#include "platform/cx/CxTexts.h"
#include "platform/forms/Dialogs.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/ComponentReference.h"
#include "platform/vcl/Published.h"
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace vel {

// Prints a grid view as a table on pages and offers it as a preview or a PDF file. A printer keeps
// a list of report links; each link refers to a grid and owns a page description whose lengths are
// in thousandths of a millimetre. Preview and ExportToPdf first settle on a link, then pass a
// paint device to its Render, which does all of the layout. Link and printer point at each other,
// so both sides must be changed together, and each destructor undoes its half.
VEL_PUBLISHED(TdxPrinterPageSize)
{
    // Render divides by 1000 to get millimetres: 215900 by 279400 is a page of 215.9 by 279.4 mm.
    p.Property("X", &TdxPrinterPageSize::X).Default(215900);
    p.Property("Y", &TdxPrinterPageSize::Y).Default(279400);
}

VEL_PUBLISHED(TdxPrinterPageMargins)
{
    p.Property("Bottom", &TdxPrinterPageMargins::Bottom).Default(12700);
    p.Property("Left", &TdxPrinterPageMargins::Left).Default(12700);
    p.Property("Right", &TdxPrinterPageMargins::Right).Default(12700);
    p.Property("Top", &TdxPrinterPageMargins::Top).Default(12700);
}

VEL_PUBLISHED(TdxPrinterPage)
{
    // The heights of the bands that hold the page number and the title. They are taken from inside
    // the margins, so larger values leave fewer rows on a page.
    p.Property("Footer", &TdxPrinterPage::Footer).Default(6350);
    p.Property("Header", &TdxPrinterPage::Header).Default(6350);
    p.Property("Margins", &TdxPrinterPage::Margins, &TdxPrinterPage::SetMargins);
    p.Property("PageSize", &TdxPrinterPage::PageSize, &TdxPrinterPage::SetPageSize);
}

VEL_PUBLISHED(TdxGridReportLink)
{
    p.Property("Caption", &TdxGridReportLink::Caption, &TdxGridReportLink::SetCaption);
    p.Property("Component", &TdxGridReportLink::Component, &TdxGridReportLink::SetComponent);
    p.Property("PrinterPage", &TdxGridReportLink::PrinterPage, &TdxGridReportLink::SetPrinterPage);
}

VEL_PUBLISHED(TdxComponentPrinter)
{
    p.Property("CurrentLink", &TdxComponentPrinter::CurrentLink, &TdxComponentPrinter::SetCurrentLink);
}

void TdxPrinterPageSize::Assign(TPersistent *Source)
{
    auto *s = dynamic_cast<TdxPrinterPageSize *>(Source);
    if (!s)
        return TPersistent::Assign(Source);
    X = s->X;
    Y = s->Y;
}

void TdxPrinterPageMargins::Assign(TPersistent *Source)
{
    auto *s = dynamic_cast<TdxPrinterPageMargins *>(Source);
    if (!s)
        return TPersistent::Assign(Source);
    Left = s->Left;
    Top = s->Top;
    Right = s->Right;
    Bottom = s->Bottom;
}

TdxPrinterPage::TdxPrinterPage() : FPageSize(new TdxPrinterPageSize), FMargins(new TdxPrinterPageMargins) {}

TdxPrinterPage::~TdxPrinterPage()
{
    delete FPageSize;
    delete FMargins;
}

void TdxPrinterPage::Assign(TPersistent *Source)
{
    auto *s = dynamic_cast<TdxPrinterPage *>(Source);
    if (!s)
        return TPersistent::Assign(Source);
    // Copies the values into this page's own objects and never takes over the pointers, because
    // each page deletes its size and margins itself.
    FPageSize->Assign(s->FPageSize);
    FMargins->Assign(s->FMargins);
    Header = s->Header;
    Footer = s->Footer;
}

// ------------------------------------------------------------------ link

TdxGridReportLink::TdxGridReportLink(TComponent *AOwner) : TComponent(AOwner), FPrinterPage(new TdxPrinterPage) {}

TdxGridReportLink::~TdxGridReportLink()
{
    // Takes the link out of its printer's list before it goes.
    SetComponentPrinter(nullptr);
    delete FPrinterPage;
}

void TdxGridReportLink::SetComponentPrinter(TdxComponentPrinter *Value)
{
    // Setting the same printer again returns early, so the link keeps its place in the list;
    // CurrentLink falls back on that order.
    if (Value == FPrinter)
        return;
    if (FPrinter)
        FPrinter->FLinks.removeAll(this);
    FPrinter = Value;
    if (Value)
        Value->FLinks.append(this);
}

void TdxGridReportLink::SetComponent(TcxGrid *v)
{
    SetComponentReference(this, FComponent, v);
}

void TdxGridReportLink::Notification(TComponent *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // Once the grid is removed the link has no view, and Render throws EListError rather than
    // using a dead pointer.
    if (Operation == opRemove && AComponent == FComponent)
        FComponent = nullptr;
}

TComponent *TdxGridReportLink::GetParentComponent() const { return FPrinter; }

void TdxGridReportLink::SetParentComponent(TComponent *Value)
{
    // A parent that is null or not a printer makes the cast null, which detaches the link from its
    // present printer.
    SetComponentPrinter(dynamic_cast<TdxComponentPrinter *>(Value));
}

// Lays out the records on the device and returns the number of pages. Throws EListError when there
// is no grid or its active view is not a table view.
int TdxGridReportLink::Render(QPagedPaintDevice &Device) const
{
    auto *view = FComponent ? dynamic_cast<TcxCustomGridTableView *>(FComponent->ActiveView()) : nullptr;
    if (!view)
        throw EListError(QStringLiteral("%1: no grid view to print").arg(Name()));
    TcxGridDBDataController *dc = view->DataController();
    // Fetches until FetchMore returns false, since the page count below is fixed from RecordCount
    // before anything is drawn.
    while (dc->FetchMore(cxGridFetchPage * 16)) {
    }
    const TdxPrinterPageMargins *m = FPrinterPage->Margins();
    // Set before the painter opens, so that the first page already has this size and these
    // margins.
    Device.setPageLayout(QPageLayout(QPageSize(QSizeF(FPrinterPage->PageSize()->X / 1000.0, FPrinterPage->PageSize()->Y / 1000.0),
                                               QPageSize::Millimeter),
                                     QPageLayout::Portrait,
                                     QMarginsF(m->Left / 1000.0, m->Top / 1000.0, m->Right / 1000.0, m->Bottom / 1000.0),
                                     QPageLayout::Millimeter));
    QPainter painter(&Device);
    // The painter's origin is the corner of the printable area, so only the size of the paint
    // rectangle is used.
    const QRectF area = QRectF(QPointF(0, 0), Device.pageLayout().paintRectPixels(Device.logicalDpiX()).size());
    const double dotsPerMm = Device.logicalDpiX() / 25.4;
    // At 300 dots per inch a header of 6350 becomes 6.35 mm, or 75 dots.
    const double header = FPrinterPage->Header / 1000.0 * dotsPerMm, footer = FPrinterPage->Footer / 1000.0 * dotsPerMm;
    const QList<TcxCustomGridTableItem *> columns = view->VisibleItemsInOrder();
    double totalWidth = 0;
    for (auto *c : columns)
        totalWidth += std::max(c->Width(), 1);
    QList<double> widths;
    // Shares the full width in proportion to the column widths: columns of 100 and 300 on an area
    // of 800 get 200 and 600. A width below 1 counts as 1, which also keeps the divisor above
    // zero.
    for (auto *c : columns)
        widths << area.width() * std::max(c->Width(), 1) / std::max(totalWidth, 1.0);
    const double rowHeight = painter.fontMetrics().height() * 1.4;
    const double bodyTop = area.top() + header, bodyBottom = area.bottom() - footer;
    // A body 1000 high with rows of 30 fits 33 lines, so 32 records. At least one record is placed
    // per page, however small the body, which keeps the division below valid.
    const int rowsPerPage = std::max(1, int((bodyBottom - bodyTop) / rowHeight) - 1); // one line for the captions
    const int rows = dc->RecordCount();
    // Rounds up: 65 records at 32 per page give (65 + 31) / 32 = 3 pages. With no records there is
    // still one page, showing the captions.
    const int pages = std::max(1, (rows + rowsPerPage - 1) / rowsPerPage);
    const QString title = FCaption.isEmpty() ? view->Name() : FCaption;
    auto drawRow = [&](double y, const std::function<QString(int)> &text, bool bold) {
        QFont f = painter.font();
        f.setBold(bold);
        painter.setFont(f);
        double x = area.left();
        for (int c = 0; c < columns.size(); ++c) {
            const QRectF cell(x, y, widths[c], rowHeight);
            painter.drawRect(cell);
            painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text(c));
            x += widths[c];
        }
    };
    for (int page = 0; page < pages; ++page) {
        // The device starts on its first page, so a new one is needed only between pages.
        if (page > 0)
            Device.newPage();
        painter.drawText(QRectF(area.left(), area.top(), area.width(), header), Qt::AlignCenter, title);
        drawRow(bodyTop, [&](int c) { return columns[c]->Caption(); }, true);
        for (int i = 0; i < rowsPerPage; ++i) {
            const int row = page * rowsPerPage + i;
            if (row >= rows)
                break;
            drawRow(bodyTop + (i + 1) * rowHeight, [&](int c) { return dc->DisplayTexts(row, columns[c]->Index()); }, false);
        }
        painter.drawText(QRectF(area.left(), bodyBottom, area.width(), footer), Qt::AlignCenter,
                         cxGetResourceString(QStringLiteral("scxPrintPage")).arg(page + 1).arg(pages));
    }
    return pages;
}

// ------------------------------------------------------------------ printer

TdxComponentPrinter::~TdxComponentPrinter()
{
    // Clears the back pointers directly: SetComponentPrinter would change FLinks during this loop,
    // and a link that outlives the printer must not reach into its list later.
    for (const auto &link : FLinks)
        if (link)
            link->FPrinter = nullptr;
}

// The link chosen explicitly, else the first one still alive in the list, else null.
TdxGridReportLink *TdxComponentPrinter::CurrentLink() const
{
    if (FCurrentLink)
        return FCurrentLink;
    for (const auto &link : FLinks)
        if (link)
            return link;
    return nullptr;
}

TdxGridReportLink *TdxComponentPrinter::CheckedLink(TdxGridReportLink *Link) const
{
    TdxGridReportLink *link = Link ? Link : CurrentLink();
    if (!link)
        throw EListError(QStringLiteral("%1: no report link to print").arg(Name()));
    return link;
}

void TdxComponentPrinter::Preview(bool Modal, TdxGridReportLink *Link)
{
    TdxGridReportLink *link = CheckedLink(Link);
    QPrinter printer(QPrinter::ScreenResolution);
    if (!TDialogService::Instance().Interactive() || QGuiApplication::platformName() == u"offscreen") {
        // No one to look at it: the pages are laid out (errors show) into a file nobody keeps.
        QPdfWriter sink(QStringLiteral("/dev/null"));
        link->Render(sink);
        return;
    }
    QPrintPreviewDialog dialog(&printer);
    dialog.setWindowTitle(cxGetResourceString(QStringLiteral("scxPrintPreview")));
    // Qt can ask for the pages more than once while the dialog is open; each request runs the
    // whole Render again.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [link](QPrinter *p) { SafeDispatch(link, [&] { link->Render(*p); }); });
    // A modeless preview would outlive the call and could outlive its link: both are modal.
    Q_UNUSED(Modal);
    dialog.exec();
}

int TdxComponentPrinter::ExportToPdf(const QString &FileName, TdxGridReportLink *Link)
{
    // With no link to print this throws before a writer is made.
    TdxGridReportLink *link = CheckedLink(Link);
    QPdfWriter writer(FileName);
    writer.setResolution(300);
    writer.setTitle(link->Caption());
    return link->Render(writer);
}

void TdxComponentPrinter::GetChildren(const TGetChildProc &Proc, TComponent *Root)
{
    // Passes on only the links that Root owns; links in the list with another owner are left out.
    for (const auto &link : FLinks)
        if (link && link->Owner() == Root)
            Proc(link);
}

void RegisterDxPrintingClasses()
{
    RegisterClasses<TdxComponentPrinter, TdxGridReportLink>();
}

} // namespace vel
