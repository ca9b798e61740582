// TakeOwnShortcut: a window's own binding of an environment key takes it before the environment's
// command.
#include "ide/desktop/LocalKeys.h"
#include <QAction>
#include <QKeyEvent>
#include <QWidget>

namespace vel {

bool TakeOwnShortcut(QWidget *Window, QEvent *Event)
{
    if (Event->type() != QEvent::ShortcutOverride && Event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(Event);
    const QKeySequence pressed(key->keyCombination());
    for (QAction *a : Window->actions()) {
        if (!a->isEnabled() || a->shortcut().isEmpty() || a->shortcut() != pressed)
            continue;
        key->accept();
        if (Event->type() == QEvent::KeyPress)
            a->trigger();
        return true;
    }
    return false;
}

} // namespace vel
