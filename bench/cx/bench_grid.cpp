// The grid over 1,000,000 rows of an embedded table, shown on the offscreen platform: the
// time from opening the data set to the first page drawn, the time a page down takes with
// the page drawn (on average and at worst, paging through the first 100,000 rows), the
// jump to the last row (every row fetched) and the memory the rows hold afterwards. Each
// figure is printed beside its goal.
#include "platform/cx/CxGrid.h"
#include "platform/cx/CxRegistration.h"
#include "bench/db/GoodsTable.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <cstdio>

using namespace vel;

namespace {

constexpr int Rows = 1000000;
constexpr int PagedRows = 100000;

// Resident memory of the process in megabytes.
double ResidentMB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

void Report(const char *what, double value, const char *unit, double goal)
{
    std::printf("%-40s %10.1f %-3s goal: under %.0f %s%s\n", what, value, unit, goal, unit, value < goal ? "" : "  missed");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    dbtest::PrepareEmbeddedFirebird();
    RegisterCxClasses();
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velmora-bench-grid-XXXXXX"));
    const QString name = dir.filePath(QStringLiteral("bench.fdb"));
    try {
        bench::PopulateGoods(name, Rows);

        auto *form = new TForm(Application);
        form->SetClientWidth(800);
        form->SetClientHeight(600);
        auto *db = new TpFIBDatabase(form);
        db->SetDBName(name);
        db->DBParams()->Add(QStringLiteral("lc_ctype=UTF8"));
        auto *tr = new TpFIBTransaction(form);
        tr->SetDefaultDatabase(db);
        auto *ds = new TpFIBDataSet(form);
        ds->SetTransaction(tr);
        ds->SelectSQL()->SetText(QStringLiteral("SELECT IDKEY, TEXT, PRICE, CREATED FROM GOODS ORDER BY IDKEY"));
        auto *source = new TDataSource(form);
        source->SetDataSet(ds);
        auto *grid = new TcxGrid(form);
        grid->SetParent(form);
        grid->SetAlign(alClient);
        auto *view = static_cast<TcxGridDBBandedTableView *>(grid->CreateView(TcxGridDBBandedTableView::StaticClass()));
        grid->AddLevel()->SetGridView(view);
        view->DataController()->SetDataSource(source);
        view->OptionsView()->Indicator = true;
        for (const char *field : {"IDKEY", "TEXT", "PRICE", "CREATED"})
            view->CreateColumn()->DataBinding()->SetFieldName(QString::fromLatin1(field));
        db->Open();
        form->Show();
        QTableView *table = view->TableSite();
        QCoreApplication::processEvents();
        const double before = ResidentMB();

        QElapsedTimer timer;
        timer.start();
        ds->Open();
        table->viewport()->repaint();
        const double openMs = timer.nsecsElapsed() / 1e6;

        // A page: as many rows as the table shows; each step moves the cursor a page down
        // (what Page Down does) and draws the table.
        const int page = std::max(1, table->viewport()->height() / table->rowHeight(0) - 1);
        double worstMs = 0;
        int pages = 0;
        timer.restart();
        QElapsedTimer step;
        while (true) {
            step.start();
            const int moved = ds->MoveBy(page);
            QCoreApplication::processEvents();
            table->viewport()->repaint();
            worstMs = std::max(worstMs, step.nsecsElapsed() / 1e6);
            ++pages;
            if (moved < page || ds->RecNo() >= PagedRows)
                break;
        }
        const double pagingMs = timer.nsecsElapsed() / 1e6;
        // Ctrl+End: every row fetched and held.
        timer.restart();
        ds->Last();
        QCoreApplication::processEvents();
        table->viewport()->repaint();
        const double lastMs = timer.nsecsElapsed() / 1e6;
        const double held = ResidentMB() - before;
        if (view->DataController()->RecordCount() != Rows || view->FocusedRecordIndex() != Rows - 1) {
            std::fprintf(stderr, "bench_grid: the grid holds %d rows, focused %d\n",
                         view->DataController()->RecordCount(), view->FocusedRecordIndex());
            return 1;
        }
        std::printf("grid over %d rows: %d pages of %d rows paged through in %.0f ms\n", Rows, pages, page, pagingMs);
        std::printf("to the last row (every row fetched) and drawn in %.0f ms; %.0f bytes held per row\n", lastMs,
                    held * 1024 * 1024 / Rows);
        Report("open to first page drawn", openMs, "ms", 250);
        // A page within a frame of a 60 Hz display, and no page that stalls.
        Report("page down and draw, average", pagingMs / pages, "ms", 16);
        Report("page down and draw, slowest", worstMs, "ms", 50);
        Report("memory held by the rows afterwards", held, "MB", 150);
        form->Free();
    } catch (const Exception &e) {
        std::fprintf(stderr, "bench_grid: %s\n", e.what());
        return 1;
    }
    return 0;
}
