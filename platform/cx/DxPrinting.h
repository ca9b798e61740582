#pragma once
// Printing a grid: TdxComponentPrinter holds report links; TdxGridReportLink lays out the
// rows of a grid's view (its visible columns, every row) on pages of its PrinterPage. The
// preview is Qt's print preview dialog; ExportToPdf writes the same pages to a PDF file.
// Lengths are in thousandths of a millimetre.
#include "platform/cx/CxGrid.h"
#include "platform/vcl/Component.h"
#include <QPointer>

class QPainter;
class QPagedPaintDevice;

namespace vel {

class TdxComponentPrinter;

class TdxPrinterPageSize : public TPersistent {
    VEL_CLASS(TdxPrinterPageSize, TPersistent)
public:
    qint32 X = 215900; // Letter
    qint32 Y = 279400;
    void Assign(TPersistent *Source) override;
};

class TdxPrinterPageMargins : public TPersistent {
    VEL_CLASS(TdxPrinterPageMargins, TPersistent)
public:
    qint32 Left = 12700, Top = 12700, Right = 12700, Bottom = 12700;
    void Assign(TPersistent *Source) override;
};

class TdxPrinterPage : public TPersistent {
    VEL_CLASS(TdxPrinterPage, TPersistent)
public:
    TdxPrinterPage();
    ~TdxPrinterPage() override;
    TdxPrinterPageSize *PageSize() const { return FPageSize; }
    void SetPageSize(TdxPrinterPageSize *v) { FPageSize->Assign(v); }
    TdxPrinterPageMargins *Margins() const { return FMargins; }
    void SetMargins(TdxPrinterPageMargins *v) { FMargins->Assign(v); }
    // Heights of the page header (the caption) and footer (the page number), inside the margins.
    qint32 Header = 6350;
    qint32 Footer = 6350;
    void Assign(TPersistent *Source) override;

private:
    TdxPrinterPageSize *FPageSize;
    TdxPrinterPageMargins *FMargins;
};

class TdxGridReportLink : public TComponent {
    VEL_CLASS(TdxGridReportLink, TComponent)
public:
    explicit TdxGridReportLink(TComponent *AOwner);
    ~TdxGridReportLink() override;
    TdxComponentPrinter *ComponentPrinter() const { return FPrinter; }
    void SetComponentPrinter(TdxComponentPrinter *Value);
    // The grid printed (its active view).
    TcxGrid *Component() const { return FComponent; }
    void SetComponent(TcxGrid *v);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &v) { FCaption = v; }
    TdxPrinterPage *PrinterPage() const { return FPrinterPage; }
    void SetPrinterPage(TdxPrinterPage *v) { FPrinterPage->Assign(v); }

    // Draws the report on a paged device (a printer, a PDF writer); the number of pages.
    int Render(QPagedPaintDevice &Device) const;

    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *Value) override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    friend class TdxComponentPrinter;
    QPointer<TdxComponentPrinter> FPrinter;
    TcxGrid *FComponent = nullptr;
    QString FCaption;
    TdxPrinterPage *FPrinterPage;
};

class TdxComponentPrinter : public TComponent {
    VEL_CLASS(TdxComponentPrinter, TComponent)
public:
    explicit TdxComponentPrinter(TComponent *AOwner) : TComponent(AOwner) {}
    ~TdxComponentPrinter() override;
    int LinkCount() const { return int(FLinks.size()); }
    TdxGridReportLink *ReportLink(int Index) const { return FLinks.value(Index); }
    TdxGridReportLink *CurrentLink() const;
    void SetCurrentLink(TdxGridReportLink *v) { FCurrentLink = v; }
    // The print preview of a link (the current one when none is given). Without a desktop
    // the pages are laid out and nothing waits for a person.
    void Preview(bool Modal = true, TdxGridReportLink *Link = nullptr);
    // The pages written to a PDF file; the number of pages.
    int ExportToPdf(const QString &FileName, TdxGridReportLink *Link = nullptr);

    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;

private:
    friend class TdxGridReportLink;
    TdxGridReportLink *CheckedLink(TdxGridReportLink *Link) const;
    QList<QPointer<TdxGridReportLink>> FLinks;
    QPointer<TdxGridReportLink> FCurrentLink;
};

void RegisterDxPrintingClasses();

} // namespace vel
