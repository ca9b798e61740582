#pragma once
// What the desktop tests read off a shown window as a person reads it: its tool bars and
// their buttons, and every shown caption with whether it fits its widget.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace vel::onscreen {

inline QString Plain(QString Text)
{
    return Text.remove(QLatin1Char('&'));
}

// The first shown button inside In whose caption, without its accelerator mark, is Text.
inline QAbstractButton *ShownButton(QWidget *In, const QString &Text)
{
    for (QAbstractButton *b : In->findChildren<QAbstractButton *>())
        if (b->isVisible() && Plain(b->text()) == Text)
            return b;
    return nullptr;
}

// The titles of the window's shown tool bars, top to bottom.
inline QStringList ToolBarTitles(QWidget *Window)
{
    QList<QToolBar *> bars;
    for (QToolBar *b : Window->findChildren<QToolBar *>())
        if (b->isVisible())
            bars << b;
    std::stable_sort(bars.begin(), bars.end(), [Window](QToolBar *a, QToolBar *b) {
        return a->mapTo(Window, QPoint()).y() < b->mapTo(Window, QPoint()).y();
    });
    QStringList titles;
    for (QToolBar *b : bars)
        titles << b->windowTitle();
    return titles;
}

inline QToolBar *ToolBar(QWidget *Window, const QString &Title)
{
    for (QToolBar *b : Window->findChildren<QToolBar *>())
        if (b->isVisible() && b->windowTitle() == Title)
            return b;
    return nullptr;
}

// The shown buttons of a tool bar, in order.
inline QStringList ToolBarTexts(QWidget *Window, const QString &Title)
{
    QStringList texts;
    if (QToolBar *bar = ToolBar(Window, Title))
        for (QAction *a : bar->actions())
            if (!a->isSeparator() && a->isVisible())
                texts << Plain(a->text());
    return texts;
}

// The button of the window's shown tool bar Bar that shows Text, or nullptr.
inline QToolButton *ToolButton(QWidget *Window, const QString &Bar, const QString &Text)
{
    QToolBar *bar = Window ? ToolBar(Window, Bar) : nullptr;
    if (!bar)
        return nullptr;
    for (QAction *a : bar->actions())
        if (Plain(a->text()) == Text && a->isVisible())
            return qobject_cast<QToolButton *>(bar->widgetForAction(a));
    return nullptr;
}

// The buttons the window's shown tool bars offer that a person cannot see: behind a bar's
// extension button or outside the window.
inline QStringList HiddenToolButtons(QWidget *Window)
{
    QStringList hidden;
    for (QToolBar *b : Window->findChildren<QToolBar *>()) {
        if (!b->isVisible())
            continue;
        for (QAction *a : b->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            QWidget *button = b->widgetForAction(a);
            const QRect at = button ? QRect(button->mapTo(Window, QPoint()), button->size()) : QRect();
            if (!button || !button->isVisible() || !Window->rect().contains(at))
                hidden << Plain(a->text());
        }
    }
    return hidden;
}

struct ShownText {
    QString Text;
    bool Clipped = false;
    QSize Size = {}, Needed = {};
};

// The window's title and every shown caption: labels, buttons, group titles, tabs, painted
// captions (a widget's accessible name). A text is clipped when its widget is smaller than the text asks.
inline QList<ShownText> ShownTexts(QWidget *Window)
{
    QList<ShownText> texts{{Window->windowTitle()}};
    for (QWidget *w : Window->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        if (auto *l = qobject_cast<QLabel *>(w); l && !l->text().isEmpty())
            texts << ShownText{Plain(l->text()), !l->wordWrap() && l->width() < l->sizeHint().width(), l->size(),
                               l->sizeHint()};
        else if (auto *b = qobject_cast<QAbstractButton *>(w); b && !b->text().isEmpty()) {
            // A push button's size hint has a least width of the style's; its text needs its
            // advance and the button's margins.
            QSize needed = b->sizeHint();
            if (qobject_cast<QPushButton *>(b))
                needed.setWidth(b->fontMetrics().horizontalAdvance(Plain(b->text())) +
                                2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b));
            texts << ShownText{Plain(b->text()), b->width() < needed.width(), b->size(), needed};
        }
        else if (auto *g = qobject_cast<QGroupBox *>(w); g && !g->title().isEmpty())
            texts << ShownText{Plain(g->title()), g->width() < g->fontMetrics().horizontalAdvance(g->title()), g->size(),
                               QSize(g->fontMetrics().horizontalAdvance(g->title()), 0)};
        else if (!w->accessibleName().isEmpty() && !qobject_cast<QToolBar *>(w))  // a painted caption
            texts << ShownText{Plain(w->accessibleName())};
        else if (auto *t = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i))
                    texts << ShownText{Plain(t->tabText(i))};
    }
    return texts;
}

} // namespace vel::onscreen
