#pragma once
// The help contexts of the IDE's windows: F1 and "Справка" open the topic whose
// <meta name="context"> names the context of the window that has the focus. A window
// carries its context as the property "HelpContext"; a widget inside it inherits it.
#include <QVariant>
#include <QWidget>

namespace vel {

enum THelpContext : int {
    hcNone = 0,
    hcMainWindow = 10,
    hcScriptEditor = 20,
    hcFormDesigner = 30,
    hcObjectInspector = 40,
    hcProjectBrowser = 50,
    hcCodeNavigator = 60,
    hcWatchList = 70,
    hcBreakPointList = 80,
    hcCallStack = 90,
    hcMessageLog = 100,
    hcDebuggerView = 110,
    hcEvaluate = 120,
    hcOptionsDialog = 130,
};

inline void SetHelpContext(QWidget *Window, int Context)
{
    Window->setProperty("HelpContext", Context);
}

// The context of the widget or of the nearest widget around it that has one; 0 when none.
inline int HelpContextAt(const QWidget *Widget)
{
    for (const QWidget *w = Widget; w; w = w->parentWidget())
        if (const int c = w->property("HelpContext").toInt())
            return c;
    return hcNone;
}

} // namespace vel
