// The alignment, size and order dialogs of the designer and the edits they make, each one undo step.
#include "platform/designer/DesignerDialogs.h"
#include "platform/forms/Dialogs.h"
#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace vel {

namespace {

// A group of radio buttons, one per caption, the first checked; each button's id is its row.
QGroupBox *Choices(QDialog *Dialog, const QString &Title, const QStringList &Captions, QButtonGroup *&Group)
{
    auto *box = new QGroupBox(Title, Dialog);
    auto *layout = new QVBoxLayout(box);
    Group = new QButtonGroup(box);
    for (int i = 0; i < Captions.size(); ++i) {
        auto *button = new QRadioButton(Captions.at(i), box);
        // The id is set to the row so that checkedId() can later be cast straight to an enum
        // value. Left to itself, QButtonGroup would hand out negative ids, so captions must stay
        // in the order of the enum they stand for.
        Group->addButton(button, i);
        layout->addWidget(button);
    }
    // With one button checked from the start in an exclusive group, checkedId() gives a row and
    // not -1. Captions must therefore hold at least one entry.
    Group->button(0)->setChecked(true);
    return box;
}

// The dialog's window is the active one's child: it opens over it and keeps in front.
QWidget *Owner()
{
    // This is null while no window of the application is active; the dialog then opens without a
    // parent.
    return QApplication::activeWindow();
}

} // namespace

// ---------------------------------------------------------------- alignment

TAlignDialog::TAlignDialog(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("AlignDialog"));
    setWindowTitle(QStringLiteral("Выравнивание"));
    auto *layout = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    columns->addWidget(
        Choices(this, QStringLiteral("По горизонтали"),
                {QStringLiteral("Без изменений"), QStringLiteral("По левому краю"), QStringLiteral("По центрам"),
                 QStringLiteral("По правому краю"), QStringLiteral("Равномерно"), QStringLiteral("По центру окна")},
                FHorizontal));
    columns->addWidget(
        Choices(this, QStringLiteral("По вертикали"),
                {QStringLiteral("Без изменений"), QStringLiteral("По верхнему краю"), QStringLiteral("По центрам"),
                 QStringLiteral("По нижнему краю"), QStringLiteral("Равномерно"), QStringLiteral("По центру окна")},
                FVertical));
    layout->addLayout(columns);
    layout->addWidget(OkCancelButtons(this));
    // The layout holds the dialog at its size hint, so it follows the length of the captions and
    // cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The rows in the order of TAlignMode.
TAlignMode TAlignDialog::Horizontal() const
{
    // The checked row is the enum value itself: the third row, "По центрам", has id 2 and becomes
    // TAlignMode(2). Inserting or moving a caption in the constructor without the same change in
    // the enum would shift the modes.
    return TAlignMode(FHorizontal->checkedId());
}
TAlignMode TAlignDialog::Vertical() const
{
    return TAlignMode(FVertical->checkedId());
}

// ---------------------------------------------------------------- size

namespace {

// The size choices of one direction, the last one with its value beside it (enabled with it).
QGroupBox *SizeChoices(QDialog *Dialog, const QString &Title, const QString &Exact, int Value, QButtonGroup *&Group,
                       QSpinBox *&Spin)
{
    auto *box = new QGroupBox(Title, Dialog);
    auto *layout = new QGridLayout(box);
    Group = new QButtonGroup(box);
    const QStringList captions{QStringLiteral("Без изменений"), QStringLiteral("Уменьшить до наименьшей"),
                               QStringLiteral("Увеличить до наибольшей"), Exact};
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QRadioButton(captions.at(i), box);
        Group->addButton(button, i);
        layout->addWidget(button, i, 0);
    }
    Group->button(0)->setChecked(true);
    Spin = new QSpinBox(box);
    // The range has to be set before the value: a spin box starts with 0 to 99 and would cut a
    // width of 300 down to 99. Values beyond 32767 are clamped to it.
    Spin->setRange(0, 32767);
    Spin->setValue(Value);
    Spin->setEnabled(false);
    layout->addWidget(Spin, captions.size() - 1, 1);
    QSpinBox *spin = Spin;
    // smAbsolute must be the id of the last row (3), since its button alone switches the spin box.
    // toggled fires on both checking and unchecking, so leaving the row disables the box again.
    // The spin box is the connection's context, which ends the connection when the box is
    // destroyed.
    QObject::connect(Group->button(smAbsolute), &QAbstractButton::toggled, spin, [spin](bool On) {
        spin->setEnabled(On);
        if (On)
            spin->setFocus();
    });
    return box;
}

} // namespace

TSizeDialog::TSizeDialog(int Width, int Height, QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("SizeDialog"));
    setWindowTitle(QStringLiteral("Размер"));
    auto *layout = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    columns->addWidget(
        SizeChoices(this, QStringLiteral("Ширина"), QStringLiteral("Ширина:"), Width, FWidthMode, FWidth));
    columns->addWidget(
        SizeChoices(this, QStringLiteral("Высота"), QStringLiteral("Высота:"), Height, FHeightMode, FHeight));
    layout->addLayout(columns);
    layout->addWidget(OkCancelButtons(this));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The rows in the order of TSizeMode.
TSizeMode TSizeDialog::WidthMode() const
{
    return TSizeMode(FWidthMode->checkedId());
}
TSizeMode TSizeDialog::HeightMode() const
{
    return TSizeMode(FHeightMode->checkedId());
}
int TSizeDialog::WidthValue() const
{
    // The number is returned whatever mode is checked, so it has to be read together with
    // WidthMode().
    return FWidth->value();
}
int TSizeDialog::HeightValue() const
{
    return FHeight->value();
}

// ---------------------------------------------------------------- order

TOrderDialog::TOrderDialog(const QString &Caption, const QString &Prompt, const QStringList &Lines, QWidget *Parent)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("OrderDialog"));
    setWindowTitle(Caption);
    auto *layout = new QVBoxLayout(this);
    auto *prompt = new QLabel(Prompt, this);
    layout->addWidget(prompt);
    auto *row = new QHBoxLayout;
    FList = new QListWidget(this);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int i = 0; i < Lines.size(); ++i) {
        auto *line = new QListWidgetItem(Lines.at(i), FList);
        line->setData(Qt::UserRole, i);
    }
    prompt->setBuddy(FList);
    row->addWidget(FList, 1);
    auto *buttons = new QVBoxLayout;
    FUp = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("Вверх"), this);
    FDown = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Вниз"), this);
    // Push buttons in a QDialog are auto-default, so Enter could press one of these two instead of
    // the dialog's OK button.
    FUp->setAutoDefault(false);
    FDown->setAutoDefault(false);
    buttons->addWidget(FUp);
    buttons->addWidget(FDown);
    buttons->addStretch();
    row->addLayout(buttons);
    layout->addLayout(row, 1);
    layout->addWidget(OkCancelButtons(this));
    connect(FUp, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(FDown, &QPushButton::clicked, this, [this] { Move(1); });
    connect(FList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    if (FList->count() > 0)
        FList->setCurrentRow(0);
    // Needed for an empty list: no row becomes current there, currentRowChanged does not fire, and
    // both buttons would stay enabled.
    UpdateButtons();
    // Wide enough for the longest line, tall enough for a few without scrolling.
    int wide = 0;
    for (const QString &line : Lines)
        wide = std::max(wide, FList->fontMetrics().horizontalAdvance(line));
    // Room for the longest line, the frame on both sides, a vertical scroll bar and 12 pixels of
    // air, but no narrower than the prompt above the list.
    FList->setMinimumWidth(
        std::max(wide + 2 * FList->frameWidth() + FList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12,
                 prompt->sizeHint().width()));
    FList->setMinimumHeight(FList->fontMetrics().height() * 8);
}

QStringList TOrderDialog::Lines() const
{
    QStringList out;
    for (int i = 0; i < FList->count(); ++i)
        out << FList->item(i)->text();
    return out;
}

void TOrderDialog::Move(int By)
{
    // currentRow() is -1 when nothing is current. With three lines, moving row 2 by 1 gives to =
    // 3, which equals the count, so nothing happens.
    const int from = FList->currentRow(), to = from + By;
    if (from < 0 || to < 0 || to >= FList->count())
        return;
    // takeItem hands the item over to the caller and insertItem gives it back to the list. The
    // target index holds in both directions because it is applied after the removal: moving A down
    // in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
    QListWidgetItem *line = FList->takeItem(from);
    FList->insertItem(to, line);
    // Taking the item out made a neighbour current. Setting the row again lets repeated clicks
    // carry the same line on, and it updates the buttons through currentRowChanged.
    FList->setCurrentRow(to);
}

void TOrderDialog::UpdateButtons()
{
    // A single line disables both buttons, as does an empty list, where the row is -1.
    const int row = FList->currentRow();
    FUp->setEnabled(row > 0);
    FDown->setEnabled(row >= 0 && row < FList->count() - 1);
}

bool AskOrder(const QString &Caption, const QString &Prompt, QStringList &Lines)
{
    TOrderDialog dialog(Caption, Prompt, Lines, Owner());
    if (ExecuteQtDialog(&dialog) != mrOk)
        return false;
    // Lines is written only here, after OK, so a cancelled dialog leaves the caller's order as it
    // was.
    Lines = dialog.Lines();
    return true;
}

// ---------------------------------------------------------------- the commands

namespace {

// "Edit1: TEdit", as the order editors list components.
QString NameAndClass(const TComponent *Component)
{
    return Component->Name() + QStringLiteral(": ") + Component->ClassName();
}

// The components in the order a person puts them in ("Edit1: TEdit" lines); empty when the
// dialog was cancelled or nothing moved.
template <typename C>
QList<C *> AskComponentOrder(const QString &Caption, const QString &Prompt, const QList<C *> &Components)
{
    QStringList lines;
    for (C *c : Components)
        lines << NameAndClass(c);
    // The untouched copy serves twice: to notice that OK was pressed without any move, and to map
    // each returned line back to its component by position. The mapping goes by text, so it
    // depends on the lines being distinct.
    QStringList order = lines;
    if (!AskOrder(Caption, Prompt, order) || order == lines)
        return {};
    QList<C *> out;
    for (const QString &line : order)
        if (const qsizetype at = lines.indexOf(line); at >= 0)
            out << Components.at(at);
    return out;
}

} // namespace

void AlignDialog(TFormDesigner *Designer)
{
    TAlignDialog dialog(Owner());
    if (ExecuteQtDialog(&dialog) != mrOk)
        return;
    // With "Без изменений" in both columns the designer is not called, so no edit is made.
    if (dialog.Horizontal() != amNone || dialog.Vertical() != amNone)
        Designer->AlignSelection(dialog.Horizontal(), dialog.Vertical());
}

void SizeDialog(TFormDesigner *Designer)
{
    int width = 0, height = 0;
    // The first selected control other than the root supplies the numbers offered. A selection
    // without such a control leaves both at 0.
    for (TComponent *c : Designer->Selection())
        if (auto *control = dynamic_cast<TControl *>(c); control && c != Designer->Root()) {
            width = control->Width();
            height = control->Height();
            break;
        }
    TSizeDialog dialog(width, height, Owner());
    if (ExecuteQtDialog(&dialog) != mrOk)
        return;
    if (dialog.WidthMode() != smNone || dialog.HeightMode() != smNone)
        Designer->SizeSelection(dialog.WidthMode(), dialog.WidthValue(), dialog.HeightMode(), dialog.HeightValue());
}

void TabOrderDialog(TFormDesigner *Designer)
{
    // A selected control stands for its siblings: the tab order edited is that of its parent, even
    // when the control is a container itself. Without one the root is used, and a root that is no
    // TWinControl, such as a data module, leaves nothing to order.
    auto *parent = dynamic_cast<TWinControl *>(Designer->Root());
    if (!Designer->Selection().isEmpty())
        if (auto *c = dynamic_cast<TControl *>(Designer->Selection().first());
            c && c != Designer->Root() && c->Parent())
            parent = c->Parent();
    if (!parent)
        return;
    const QList<TWinControl *> order = AskComponentOrder(
        QStringLiteral("Порядок перехода"), QStringLiteral("Элементы в порядке перехода:"), Designer->TabOrder(parent));
    // An empty list means cancelled or unchanged, so the designer's order is set only when a line
    // has moved.
    if (!order.isEmpty())
        Designer->SetTabOrder(order);
}

void CreationOrderDialog(TFormDesigner *Designer)
{
    const QList<TComponent *> order = AskComponentOrder(
        QStringLiteral("Порядок создания"), QStringLiteral("Невизуальные компоненты:"), Designer->CreationOrder());
    if (!order.isEmpty())
        Designer->SetCreationOrder(order);
}

} // namespace vel
