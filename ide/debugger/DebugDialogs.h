#pragma once
// The properties dialogs of a watch ("Выражение") and of a breakpoint ("Контрольная точка"),
// shown modally through the dialog service (tests answer them, headless cancels them).
#include "ide/desktop/HistoryEdit.h"
#include "platform/forms/Dialogs.h"
#include <QDialog>

class QLineEdit;
class QCheckBox;
class QRadioButton;
class QPushButton;
class QGroupBox;

namespace vel {
class TDebugExpression;
class TBreakPoint;
} // namespace vel

namespace vel::ide {

class TWatchPropForm : public QDialog {
public:
    explicit TWatchPropForm(QWidget *Parent = nullptr);
    THistoryEdit *Expr;
    QLineEdit *Digits;
    QCheckBox *chkEnabled;
    QRadioButton *rgFormat[3];  // "По умолчанию", "&Шестнадцатиричный", "&С плавающей точкой"
    int FormatIndex() const;
    void SetFormatIndex(int Index);
    void Fill(const TDebugExpression &E);
    // Raises EConvertError when the digits are not an integer; fields before it are kept.
    void Read(TDebugExpression &E) const;
};

class TBPPropForm : public QDialog {
public:
    explicit TBPPropForm(QWidget *Parent = nullptr);
    QLineEdit *LineEdit;
    QLineEdit *ConditionEdit;
    QLineEdit *PassCountEdit;
    QCheckBox *EnabledCheckBox;
    QPushButton *MoreBtn;
    QGroupBox *Additional;
    QCheckBox *BreakCheck;
    QCheckBox *MsgCheckBox;
    QLineEdit *MessageEdit;
    QCheckBox *ExprCheckBox;
    QLineEdit *ExprEdit;
    void Fill(const TBreakPoint &B);
    // Raises EConvertError when a number is not an integer; fields before it are kept.
    void Read(TBreakPoint &B) const;
    // "Дополнительно >>" / " <<": the additional panel (kept between uses).
    void ToggleMore();
    void ShowMore(bool Visible);
    static bool &MoreVisible();
};

} // namespace vel::ide
