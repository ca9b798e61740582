#pragma once
// "Найти окно...": the list of the environment's windows ("Список окон"); the chosen one is
// brought up (shown, restored, raised and activated).
#include <QDialog>

class QListWidget;

namespace vel {

class TWindowListDialog : public QDialog {
public:
    explicit TWindowListDialog(QWidget *Parent = nullptr);
    // The windows listed, in the list's order.
    const QList<QWidget *> &Windows() const { return FWindows; }
    // The window of the current line (nullptr: none).
    QWidget *Chosen() const;

private:
    QListWidget *FList;
    QList<QWidget *> FWindows;
};

// Asks for a window and brings it up; nothing on Cancel.
void ShowWindowList();

} // namespace vel
