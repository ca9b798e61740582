#pragma once
// The debugger's options (key "Debugger\" of the IDE's option file) and their page
// "Отладчик" of the options dialog.
#include <QString>
#include <QWidget>
#include <functional>

class QCheckBox;

namespace vel::ide {

struct TDebugOptions {
    bool BreakOnException = true;
    bool ToolTipEval = true;
    bool AutoLoadRunningItems = true;

    static QString Key() { return QStringLiteral("Debugger\\"); }
    // Read and write by name through the option file's own accessors.
    void Load(const std::function<QString(const QString &Name)> &Read);
    void Save(const std::function<void(const QString &Name, const QString &Value)> &Write) const;
};

// The page of the options dialog: registered at position 6 under the title "Отладчик".
class TDebugOptForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int PagePosition = 6;
    static QString PageTitle() { return QStringLiteral("Отладчик"); }

    explicit TDebugOptForm(TDebugOptions &Options, QWidget *Parent = nullptr);
    // The dialog applies its pages: the boxes go into the options.
    void Apply();
    QCheckBox *BreakOnExceptionBox() const { return FBreak; }
    QCheckBox *ToolTipEvalBox() const { return FTip; }
    QCheckBox *AutoLoadBox() const { return FAuto; }

private:
    TDebugOptions &FOptions;
    QCheckBox *FBreak, *FTip, *FAuto;
};

} // namespace vel::ide
