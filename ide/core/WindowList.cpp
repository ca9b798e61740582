// The window list dialog: the environment's visible windows by a title that tells a designer
// from a script editor, and bringing the chosen one up.
#include "ide/core/WindowList.h"
#include "platform/forms/Dialogs.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QStyle>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace vel {

namespace {

// A window a person could go to: a visible or minimised top-level window with a title, not a
// pop-up, tool tip or splash screen.
bool Listed(const QWidget *W, const QWidget *Dialog)
{
    if (W == Dialog || !W->isWindow() || W->windowTitle().isEmpty() || W->testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    const Qt::WindowType type = W->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop)
        return false;
    return W->isVisible() || W->isMinimized();
}

// The line of a window: the script editor and a designer may both carry an item's name (a
// form's designer and its module's editor), so their lines say which of the two they are.
QString ListedTitle(const QWidget *W)
{
    if (W->objectName() == QLatin1String("ScriptEditor"))
        return QStringLiteral("Редактор: ") + W->windowTitle();
    if (W->objectName() == QLatin1String("DesignerWindow"))
        return QStringLiteral("Дизайнер: ") + W->windowTitle();
    return W->windowTitle();
}

} // namespace

TWindowListDialog::TWindowListDialog(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("WindowList"));
    setWindowTitle(QStringLiteral("Список окон"));
    auto *layout = new QVBoxLayout(this);
    auto *prompt = new QLabel(QStringLiteral("&Окна:"), this);
    layout->addWidget(prompt);
    FList = new QListWidget(this);
    prompt->setBuddy(FList);
    layout->addWidget(FList, 1);
    int wide = prompt->sizeHint().width();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (Listed(w, this)) {
            FWindows << w;
            FList->addItem(ListedTitle(w));
            wide = std::max(wide, FList->fontMetrics().horizontalAdvance(ListedTitle(w)));
        }
    if (QWidget *active = QApplication::activeWindow(); FWindows.contains(active))
        FList->setCurrentRow(int(FWindows.indexOf(active)));
    else if (!FWindows.isEmpty())
        FList->setCurrentRow(0);
    FList->setMinimumWidth(wide + 2 * FList->frameWidth() + FList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                           12);
    FList->setMinimumHeight(FList->fontMetrics().height() * 10);
    layout->addWidget(OkCancelButtons(this));
    connect(FList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

QWidget *TWindowListDialog::Chosen() const
{
    return FWindows.value(FList->currentRow());
}

void ShowWindowList()
{
    TWindowListDialog dialog(QApplication::activeWindow());
    if (ExecuteQtDialog(&dialog) != mrOk)
        return;
    QWidget *window = dialog.Chosen();
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

} // namespace vel
