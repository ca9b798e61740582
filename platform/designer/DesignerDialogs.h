#pragma once
// The designer's dialogs: alignment, size, and the order editor (the tab order of a container,
// the creation order of the non-visual components, any list a person puts in order). Qt
// dialogs laid out to their texts, asked through the dialog service: a test answers them, a
// person on a desktop, and without a desktop they are cancelled at once.
#include "platform/designer/FormDesigner.h"
#include <QDialog>

class QButtonGroup;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace vel {

// "Выравнивание": a column of choices for each direction.
class TAlignDialog : public QDialog {
public:
    explicit TAlignDialog(QWidget *Parent = nullptr);
    TAlignMode Horizontal() const;
    TAlignMode Vertical() const;

private:
    QButtonGroup *FHorizontal, *FVertical;
};

// "Размер": for width and height, keep, shrink to the smallest, grow to the largest or a value.
class TSizeDialog : public QDialog {
public:
    // The values offered for an exact size (the first selected control's).
    TSizeDialog(int Width, int Height, QWidget *Parent = nullptr);
    TSizeMode WidthMode() const;
    TSizeMode HeightMode() const;
    int WidthValue() const;
    int HeightValue() const;

private:
    QButtonGroup *FWidthMode, *FHeightMode;
    QSpinBox *FWidth, *FHeight;
};

// A list put in order with "Вверх" and "Вниз" (the current line moves one place).
class TOrderDialog : public QDialog {
public:
    TOrderDialog(const QString &Caption, const QString &Prompt, const QStringList &Lines, QWidget *Parent = nullptr);
    QStringList Lines() const;
    QListWidget *List() const { return FList; }

private:
    void Move(int By);
    void UpdateButtons();
    QListWidget *FList;
    QPushButton *FUp, *FDown;
};

// Asks for a new order of Lines; true (Lines reordered) on OK.
bool AskOrder(const QString &Caption, const QString &Prompt, QStringList &Lines);

// The designer's commands behind these dialogs, each one undo step when something changed.
// Alignment and size act on the selected controls.
void AlignDialog(TFormDesigner *Designer);
void SizeDialog(TFormDesigner *Designer);
// The controls of the container of the selection (else of the root).
void TabOrderDialog(TFormDesigner *Designer);
// The non-visual components of the root.
void CreationOrderDialog(TFormDesigner *Designer);

} // namespace vel
