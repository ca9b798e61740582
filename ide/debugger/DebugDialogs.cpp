// The properties dialogs of a watch ("Выражение") and of a breakpoint ("Контрольная точка").
#include "ide/debugger/DebugDialogs.h"
#include "platform/rtl/SysUtils.h"
#include "project/model/KRDebugInfo.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vel::ide {

namespace {

// A box that enables its edit; an edit that becomes disabled is emptied.
void Couple(QCheckBox *Box, QLineEdit *Edit)
{
    // The edit takes the box's present state here, because toggled reports only later changes; in
    // the breakpoint dialog both boxes start unchecked, so both edits start disabled.
    Edit->setEnabled(Box->isChecked());
    QObject::connect(Box, &QCheckBox::toggled, Edit, [Edit](bool on) {
        Edit->setEnabled(on);
        // Emptying the edit is what makes unchecking count: TBPPropForm::Read takes the edit's
        // text without looking at the box.
        if (!on)
            Edit->clear();
    });
}

} // namespace

// ---------------------------------------------------------------- watch

TWatchPropForm::TWatchPropForm(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Выражение"));
    auto *form = new QFormLayout;
    Expr = new THistoryEdit(QStringLiteral("ExprItems"), this);
    // The expression enters the history only when the dialog is accepted, so a cancelled one
    // leaves no trace there.
    connect(this, &QDialog::accepted, Expr, &THistoryEdit::Remember);
    Digits = new QLineEdit(QStringLiteral("0"), this);
    chkEnabled = new QCheckBox(QStringLiteral("Разрешено"), this);
    chkEnabled->setChecked(true);
    form->addRow(QStringLiteral("Выражение:"), Expr);
    form->addRow(QStringLiteral("&Разрядность:"), Digits);
    form->addRow(chkEnabled);
    auto *group = new QGroupBox(QStringLiteral("Формат"), this);
    auto *g = new QVBoxLayout(group);
    const char *captions[] = {"По умолчанию", "&Шестнадцатиричный", "&С плавающей точкой"};
    for (int i = 0; i < 3; ++i) {
        // The buttons share the group box as parent, which makes Qt keep them mutually exclusive
        // without a QButtonGroup.
        rgFormat[i] = new QRadioButton(QString::fromUtf8(captions[i]), group);
        g->addWidget(rgFormat[i]);
    }
    rgFormat[0]->setChecked(true);
    auto *box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(group);
    box->addWidget(OkCancelButtons(this));
}

int TWatchPropForm::FormatIndex() const
{
    for (int i = 0; i < 3; ++i)
        if (rgFormat[i]->isChecked())
            return i;
    return 0;
}

void TWatchPropForm::SetFormatIndex(int Index)
{
    // The clamp keeps the array access in bounds: an index of 7 checks the last button and -1 the
    // first.
    rgFormat[qBound(0, Index, 2)]->setChecked(true);
}

void TWatchPropForm::Fill(const TDebugExpression &E)
{
    Expr->setText(E.Expression);
    chkEnabled->setChecked(E.Enabled);
    Digits->setText(QString::number(E.NumDigits));
    // The format's numeric value serves as the button index, and Read casts the index back, so the
    // order of the captions has to follow the values of TExprFormat.
    SetFormatIndex(int(E.Format));
}

void TWatchPropForm::Read(TDebugExpression &E) const
{
    E.Expression = Expr->text();
    E.Enabled = chkEnabled->isChecked();
    // Blank digits count as 0 and surrounding spaces are dropped, so " 8 " reads as 8. When the
    // conversion raises, Expression and Enabled are already written while NumDigits and Format
    // keep their old values.
    E.NumDigits = Digits->text().trimmed().isEmpty() ? 0 : StrToInt(Digits->text().trimmed());
    E.Format = TExprFormat(FormatIndex());
}

// ---------------------------------------------------------------- breakpoint

bool &TBPPropForm::MoreVisible()
{
    // One value is shared by all breakpoint dialogs until the program ends. It is returned by
    // reference so that ShowMore can write it and the next dialog's constructor can read it.
    static bool visible = false;  // the property store's "BPPropFormDCPropStore"
    return visible;
}

TBPPropForm::TBPPropForm(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Контрольная точка"));
    auto *main = new QFormLayout;
    LineEdit = new QLineEdit(this);
    // The line is shown but can't be edited unless a caller enables the field; Read tests the same
    // enabled state before it touches the breakpoint's line.
    LineEdit->setEnabled(false);
    ConditionEdit = new QLineEdit(this);
    PassCountEdit = new QLineEdit(QStringLiteral("0"), this);
    EnabledCheckBox = new QCheckBox(this);
    EnabledCheckBox->setChecked(true);
    main->addRow(QStringLiteral("&Строка:"), LineEdit);
    main->addRow(QStringLiteral("&Условие:"), ConditionEdit);
    main->addRow(QStringLiteral("&Пропусков:"), PassCountEdit);
    main->addRow(QStringLiteral("&Разрешена:"), EnabledCheckBox);
    MoreBtn = new QPushButton(this);
    Additional = new QGroupBox(QStringLiteral("Дополнительно"), this);
    auto *more = new QFormLayout(Additional);
    BreakCheck = new QCheckBox(QStringLiteral("Пр&ервать"), Additional);
    BreakCheck->setChecked(true);
    MsgCheckBox = new QCheckBox(QStringLiteral("Сообщение:"), Additional);
    MessageEdit = new QLineEdit(Additional);
    ExprCheckBox = new QCheckBox(QStringLiteral("Выражение:"), Additional);
    ExprEdit = new QLineEdit(Additional);
    more->addRow(BreakCheck);
    more->addRow(MsgCheckBox, MessageEdit);
    more->addRow(ExprCheckBox, ExprEdit);
    Couple(MsgCheckBox, MessageEdit);
    Couple(ExprCheckBox, ExprEdit);
    auto *box = new QVBoxLayout(this);
    box->addLayout(main);
    box->addWidget(MoreBtn);
    box->addWidget(Additional);
    box->addWidget(OkCancelButtons(this));
    connect(MoreBtn, &QPushButton::clicked, this, &TBPPropForm::ToggleMore);
    // This comes last because it needs the button and the panel to exist; it also gives the button
    // its caption, which was left empty above.
    ShowMore(MoreVisible());
}

void TBPPropForm::ToggleMore()
{
    ShowMore(!MoreVisible());
}

void TBPPropForm::ShowMore(bool Visible)
{
    MoreVisible() = Visible;
    Additional->setVisible(Visible);
    MoreBtn->setText(QStringLiteral("Дополнительно") + (Visible ? QStringLiteral(" <<") : QStringLiteral(" >>")));
    // Only the height follows the panel, 385 with it and 230 without; a width the user has chosen
    // is kept.
    resize(width(), Visible ? 385 : 230);
}

void TBPPropForm::Fill(const TBreakPoint &B)
{
    LineEdit->setText(QString::number(B.Line + 1));
    ConditionEdit->setText(B.Condition);
    PassCountEdit->setText(QString::number(B.PassCount()));
    EnabledCheckBox->setChecked(B.Enabled);
    BreakCheck->setChecked(B.Break);
    // The breakpoint stores no flag for the box, so a non-empty message stands for a checked one.
    // The edit is enabled directly as well, since toggled isn't emitted when the box already has
    // the wanted state. The expression below works the same way.
    MsgCheckBox->setChecked(!B.DebugMessage.isEmpty());
    MessageEdit->setText(B.DebugMessage);
    MessageEdit->setEnabled(!B.DebugMessage.isEmpty());
    ExprCheckBox->setChecked(!B.Expression.isEmpty());
    ExprEdit->setText(B.Expression);
    ExprEdit->setEnabled(!B.Expression.isEmpty());
}

void TBPPropForm::Read(TBreakPoint &B) const
{
    if (LineEdit->isEnabled())
        B.Line = StrToInt(LineEdit->text().trimmed()) - 1;
    B.Condition = ConditionEdit->text();
    // Unlike the watch's digits, a blank count isn't turned into 0 but goes to the conversion as
    // it is. If that raises, the condition (and the line, if editable) is already written and the
    // remaining fields are untouched.
    B.SetPassCount(StrToInt(PassCountEdit->text().trimmed()));
    B.Enabled = EnabledCheckBox->isChecked();
    B.Break = BreakCheck->isChecked();
    // An unchecked box needs no test here, because Couple has emptied its edit. A checked box with
    // an empty edit therefore reads the same as an unchecked one, and Fill will show it unchecked
    // next time.
    B.DebugMessage = MessageEdit->text();
    B.Expression = ExprEdit->text();
}

} // namespace vel::ide
