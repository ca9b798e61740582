#pragma once
// Commands a development environment offers by name ("Run.Run" ...): each has an
// execute handler and an update handler that may take states away (disable it).
#include <QString>
#include <QStringList>
#include <functional>

namespace vel {

enum TVerbStateFlag : quint8 { vsVisible = 1, vsEnabled = 2, vsChecked = 4 };
using TVerbState = quint8;

struct TVerb {
    std::function<void()> Execute;
    std::function<void(TVerbState &State)> Update;  // may be empty: always visible and enabled
};

// A later registration of a name replaces the earlier one.
void RegisterVerb(const QString &Name, TVerb Verb);
void UnregisterVerb(const QString &Name);
bool IsVerbRegistered(const QString &Name);
QStringList RegisteredVerbs();
// The verb's state after its update handler: vsVisible | vsEnabled less what it removed.
// An unknown verb has no state (0).
TVerbState UpdateVerb(const QString &Name);
// Runs the verb when its update leaves it enabled; false otherwise (unknown, disabled).
bool ExecuteVerb(const QString &Name);

} // namespace vel
