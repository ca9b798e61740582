// 20,000 lines added one by one from a form script to a memo, a list box and a combo box
// on a shown form, against plain Qt adding the same texts to the same widgets (a plain
// text edit, a list widget, a combo box, shown alike). Wall time, as a person waits for
// it: best of five runs, each into an emptied control. Goal: within 2x of plain Qt.
#include "engine/scripter/DCScripter.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "project/run/VelStdInit.h"
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace vel;

namespace {

// Three procedures dispatched by name fill the form's controls, then direct Qt calls fill plain
// widgets with the same texts, and BestMs times both sides by the same code. The script is loaded
// and run once before the first dispatch. The plain window is created only after the script side
// has been timed. At the end the item counts of the form's controls decide whether the script
// figures are printed or replaced by -1, and which exit code is returned.
constexpr int Adds = 20000;
constexpr int Runs = 5;
constexpr double Goal = 2.0;

// The loop bound 20000 is written out in the text, so it must change together with Adds, or the
// count check in main fails. The main block is empty, so running the script fills nothing.
const char *const Script = "procedure FillMemo;\r\nvar i;\r\nbegin\r\n  Memo1.Lines.Clear;\r\n"
                           "  for i := 1 to 20000 do Memo1.Lines.Add('Строка журнала ' + IntToStr(i));\r\nend;\r\n"
                           "procedure FillList;\r\nvar i;\r\nbegin\r\n  ListBox1.Items.Clear;\r\n"
                           "  for i := 1 to 20000 do ListBox1.Items.Add('Строка журнала ' + IntToStr(i));\r\nend;\r\n"
                           "procedure FillCombo;\r\nvar i;\r\nbegin\r\n  ComboBox1.Items.Clear;\r\n"
                           "  for i := 1 to 20000 do ComboBox1.Items.Add('Строка журнала ' + IntToStr(i));\r\nend;\r\n"
                           "begin\r\nend.";

// Milliseconds of the best run; each run first lets the loop answer what the last left.
double BestMs(const std::function<void()> &Fill)
{
    // -1 means no run yet: the first time is taken as it is instead of being compared with a
    // starting value.
    double best = -1;
    for (int r = 0; r < Runs; ++r) {
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        Fill();
        // Inside the clock, so that events the adds left in the queue count as part of the work.
        QApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

QString Line(int i)
{
    // Must give the text the script builds: 7 becomes "Строка журнала 7".
    return QStringLiteral("Строка журнала %1").arg(i);
}

void Print(const char *What, double Ours, double Qt)
{
    // 30 ms against 20 ms gives 1.50x. A negative Ours marks an unfilled control and prints as
    // missed.
    const double ratio = Qt > 0 ? Ours / Qt : 0;
    std::printf("  %-34s %9.1f ms %9.1f ms %7.2fx   goal: within %.0fx%s\n", What, Ours, Qt, ratio, Goal,
                Ours >= 0 && ratio <= Goal ? "" : "  missed");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InitVelStd();
    auto *form = new TForm(nullptr);
    form->SetBounds(0, 0, 700, 400);
    // The names are those the script text and the FindComponent checks use.
    auto place = [form](TControl *c, const char *name, int left) {
        c->SetName(name);
        c->SetParent(form);
        c->SetBounds(left, 0, 220, 300);
    };
    place(new TMemo(form), "Memo1", 0);
    place(new TListBox(form), "ListBox1", 230);
    place(new TComboBox(form), "ComboBox1", 460);
    form->Show();
    auto *scripter = new TDCScripter(nullptr);
    scripter->SetLanguage(QStringLiteral("DelphiScript"));
    scripter->SetModule(form);
    TStringList lines;
    lines.SetText(QString::fromUtf8(Script));
    scripter->SetScript(&lines);
    scripter->Run();
    auto fill = [&](const char *Routine) {
        // Copies both pointers, since the returned function outlives this call's Routine
        // parameter.
        return [=] { scripter->DispatchMethod(QString::fromLatin1(Routine), {}); };
    };
    const double memo = BestMs(fill("FillMemo"));
    const double list = BestMs(fill("FillList"));
    const double combo = BestMs(fill("FillCombo"));

    // Declared after app, so it is destroyed first and takes its three child widgets with it.
    QWidget plain;
    plain.setGeometry(0, 0, 700, 400);
    auto *edit = new QPlainTextEdit(&plain);
    auto *listWidget = new QListWidget(&plain);
    auto *comboBox = new QComboBox(&plain);
    comboBox->setEditable(true);
    edit->setGeometry(0, 0, 220, 300);
    listWidget->setGeometry(230, 0, 220, 300);
    comboBox->setGeometry(460, 0, 220, 21);
    plain.show();
    const double qtMemo = BestMs([&] {
        edit->clear();
        for (int i = 1; i <= Adds; ++i)
            edit->appendPlainText(Line(i));
    });
    const double qtList = BestMs([&] {
        listWidget->clear();
        for (int i = 1; i <= Adds; ++i)
            listWidget->addItem(Line(i));
    });
    const double qtCombo = BestMs([&] {
        comboBox->clear();
        for (int i = 1; i <= Adds; ++i)
            comboBox->addItem(Line(i));
    });

    // Every run clears first, so a count equals Adds only if the last run made all its adds and
    // none were left from earlier runs.
    const bool filled =
        form->FindComponent(QStringLiteral("Memo1")) &&
        static_cast<TMemo *>(form->FindComponent(QStringLiteral("Memo1")))->Lines()->Count() == Adds &&
        static_cast<TListBox *>(form->FindComponent(QStringLiteral("ListBox1")))->Items()->Count() == Adds &&
        static_cast<TComboBox *>(form->FindComponent(QStringLiteral("ComboBox1")))->Items()->Count() == Adds;
    std::printf("20,000 adds from a form script against plain Qt (best of %d)\n", Runs);
    std::printf("  %-34s %12s %12s %8s\n", "", "script", "plain Qt", "ratio");
    Print("memo: Lines.Add", filled ? memo : -1, qtMemo);
    Print("list box: Items.Add", filled ? list : -1, qtList);
    Print("combo box: Items.Add", filled ? combo : -1, qtCombo);
    // The scripter goes before the form it was given as its module.
    scripter->Free();
    form->Free();
    // The exit code tells whether the controls were filled; a missed goal does not change it.
    return filled ? 0 : 1;
}
