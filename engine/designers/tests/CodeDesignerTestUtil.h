#pragma once
// Fixtures for the code designer tests: a designer of a class over a text,
// and the event types the tests create handlers for.
#include "engine/designers/CodeDesigner.h"
#include "engine/designers/StringsCodeDesigner.h"
#include "platform/rtl/StringList.h"
#include <QPoint>
#include <QStringList>
#include <memory>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *Os) { *Os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QPoint &p, std::ostream *Os) { *Os << '(' << p.x() << ", " << p.y() << ')'; }

namespace vel::test {

inline TEventTypeDesc NotifyEvent() { return TEventTypeDesc::FromEventType(TNotifyEvent::Info()); }

inline TEventTypeDesc NoParamEvent() { return {}; }

// (Sender: TObject; var Key: Word; Shift: TShiftState)
inline TEventTypeDesc KeyEvent()
{
    TEventTypeDesc d;
    d.Params = {{0, QStringLiteral("Sender"), QStringLiteral("TObject")},
                {dpVar, QStringLiteral("Key"), QStringLiteral("Word")},
                {0, QStringLiteral("Shift"), QStringLiteral("TShiftState")}};
    return d;
}

// A designer of class D editing its own list of lines.
template <class D> struct TDesignerOn {
    explicit TDesignerOn(const QStringList &Lines = {}) : Text(Lines), Designer(new D(nullptr))
    {
        Designer->SetStrings(&Text);
    }
    ~TDesignerOn() { Designer->Free(); }
    QStringList Lines() const { return Text.ToStringList(); }
    D *operator->() const { return Designer; }

    TStringList Text;
    D *Designer;
};

inline QStringList Used(TCodeDesigner &D, bool InterfaceSection)
{
    TStringList list;
    D.GetUsedUnits(list, InterfaceSection);
    return list.ToStringList();
}

} // namespace vel::test
