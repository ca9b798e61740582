// The debugger's options and their page "Отладчик" of the options dialog.
#include "ide/debugger/KRDebugOpt.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace vel::ide {

namespace {

struct TOptionName {
    const char *Name;
    bool TDebugOptions::*Field;
};

const TOptionName OptionNames[] = {
    {"BreakOnException", &TDebugOptions::BreakOnException},
    {"ToolTipEval", &TDebugOptions::ToolTipEval},
    {"AutoLoadRunningItems", &TDebugOptions::AutoLoadRunningItems},
};

} // namespace

void TDebugOptions::Load(const std::function<QString(const QString &)> &Read)
{
    for (const TOptionName &o : OptionNames) {
        const QString v = Read(Key() + QLatin1String(o.Name));
        if (!v.isEmpty())
            this->*o.Field = v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
    }
}

void TDebugOptions::Save(const std::function<void(const QString &, const QString &)> &Write) const
{
    for (const TOptionName &o : OptionNames)
        Write(Key() + QLatin1String(o.Name), this->*o.Field ? QStringLiteral("True") : QStringLiteral("False"));
}

TDebugOptForm::TDebugOptForm(TDebugOptions &Options, QWidget *Parent) : QWidget(Parent), FOptions(Options)
{
    setWindowTitle(QStringLiteral("Debugger options"));
    auto *group = new QGroupBox(QStringLiteral("Отладчик сценариев"), this);
    auto *box = new QVBoxLayout(group);
    FBreak = new QCheckBox(QStringLiteral("Показывать ошибки времени выполнения"), group);
    FTip = new QCheckBox(QStringLiteral("Всплывающее вычисление выражений"), group);
    FAuto = new QCheckBox(QStringLiteral("Автоматически загружать выполняемые модули"), group);
    for (QCheckBox *c : {FBreak, FTip, FAuto})
        box->addWidget(c);
    (new QVBoxLayout(this))->addWidget(group);
    FBreak->setChecked(Options.BreakOnException);
    FTip->setChecked(Options.ToolTipEval);
    FAuto->setChecked(Options.AutoLoadRunningItems);
}

void TDebugOptForm::Apply()
{
    FOptions.BreakOnException = FBreak->isChecked();
    FOptions.ToolTipEval = FTip->isChecked();
    FOptions.AutoLoadRunningItems = FAuto->isChecked();
}

} // namespace vel::ide
