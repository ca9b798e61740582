#pragma once
// What both end-to-end runs share: the application they build (a main form showing a
// payment form whose timer clicks its button, which writes what the form shows and what the
// unit computes), the form designed from the palette and the inspector, and the wait for
// the loader's run.
#include "ide/core/tests/IdeFixture.h"
#include "platform/designer/ComponentPalette.h"
#include "platform/designer/FormDesigner.h"
#include "platform/designer/ObjectInspector.h"
#include "platform/forms/Controls.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QThread>

namespace vel::test {

class IdeEndToEndFixture : public IdeFixture {
protected:
    static constexpr const char *MainScript = "procedure MainFormCreate(Sender);\n"
                                              "begin\n"
                                              "  Payment.Show;\n"
                                              "end;\n";
    static constexpr const char *CalcScript = "function Twice(X);\n"
                                              "begin\n"
                                              "  Result := X * 2;\n"
                                              "end;\n";
    static constexpr const char *PaymentScript =
        "procedure Button1Click(Sender);\n"
        "var\n"
        "  F: TextFile;\n"
        "begin\n"
        "  AssignFile(F, 'shown.txt');\n"
        "  Rewrite(F);\n"
        "  Writeln(F, Button1.Caption, '|', Edit1.Text, '|', Button1.Left, '|', Calc.Twice(21));\n"
        "  CloseFile(F);\n"
        "end;\n"
        "\n"
        "procedure Timer1Timer(Sender);\n"
        "begin\n"
        "  Timer1.Enabled := False;\n"
        "  Button1Click(Button1);\n"
        "  Application.Terminate;\n"
        "end;\n";
    // What the run writes when the designed form is shown.
    static inline const QString Shown = QStringLiteral("Оплата|сто рублей|40|42");

    struct TDesignedPayment {
        TControl *Button = nullptr;
        TControl *Edit = nullptr;
        TComponent *Timer = nullptr;
    };

    // Places a button, an edit and a timer from the palette on the active designer, moves
    // the button, sets their properties and makes the click and timer handlers.
    static void DesignPayment(TIDEForm &IdeForm, TDesignedPayment &Made)
    {
        TFormDesigner *d = IdeForm.ActiveDesigner();
        TObjectInspector *inspector = IdeForm.ActiveInspector();
        ASSERT_TRUE(d && inspector);
        IdeForm.Palette()->SelectByName(QStringLiteral("TButton"));
        Made.Button = dynamic_cast<TControl *>(IdeForm.Palette()->PlaceSelected(d, QPoint(16, 16)));
        IdeForm.Palette()->SelectByName(QStringLiteral("TEdit"));
        Made.Edit = dynamic_cast<TControl *>(IdeForm.Palette()->PlaceSelected(d, QPoint(16, 64)));
        IdeForm.Palette()->SelectByName(QStringLiteral("TTimer"));
        Made.Timer = IdeForm.Palette()->PlaceSelected(d, QPoint(200, 16));
        ASSERT_TRUE(Made.Button && Made.Edit && Made.Timer);
        d->Select(Made.Button);
        d->DragSelection(24, 8);
        inspector->SetValue(QStringLiteral("Caption"), QStringLiteral("Оплата"));
        EXPECT_EQ(inspector->EventDoubleClick(QStringLiteral("OnClick")), QStringLiteral("Button1Click"));
        d->Select(Made.Edit);
        inspector->SetValue(QStringLiteral("Text"), QStringLiteral("сто рублей"));
        d->Select(Made.Timer);
        inspector->SetValue(QStringLiteral("Interval"), QStringLiteral("50"));
        EXPECT_EQ(inspector->EventDoubleClick(QStringLiteral("OnTimer")), QStringLiteral("Timer1Timer"));
    }

    // Waits (bounded) for the loader's run to end; false when it did not.
    static bool WaitForRun(qint64 Pid)
    {
        QDeadlineTimer deadline(120000);
        while (TIDEForm::ProcessRunning(Pid) && !deadline.hasExpired())
            QThread::msleep(100);
        return !TIDEForm::ProcessRunning(Pid);
    }

    static QString ReadText(const QString &FileName)
    {
        QFile f(FileName);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

} // namespace vel::test
