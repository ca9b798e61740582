#pragma once
// A published property's value as the object inspector shows and takes it: integers (with
// their identifiers: colours, cursors), chars, floats, strings, enumerations and sets by
// name, component references by name, sub-objects and events. A text that does not convert
// is refused with EPropertyValueError naming the property; the old value stays.
#include "platform/vcl/Component.h"

namespace vel {

VEL_DECLARE_EXCEPTION(EPropertyValueError, Exception)

// The value as text. A sub-object shows as "(TFont)", a string list as "(TStrings)",
// a missing reference as empty.
QString GetPropText(TObject *Instance, const TPropInfo *Prop);
// Converts Text and stores it; raises EPropertyValueError without touching the value when
// the text does not convert. Root is where a component reference is looked up by name.
void SetPropText(TObject *Instance, const TPropInfo *Prop, const QString &Text, TComponent *Root);

// The names a value list offers for the property's kind: enumeration names, identifiers
// of an integer type, component names of the reference's class (Root's components and
// Root itself, then "Module.Component" of the modules Root may refer to).
QStringList PropValueNames(const TPropInfo *Prop, TComponent *Root);

// The other modules (data modules) whose components a designed root may refer to; a
// reference to one of their components reads and is typed as "Module.Component" and is
// streamed so, to be resolved when both are loaded. The environment sets it; none by default.
using TReferenceModules = std::function<QList<TComponent *>(TComponent *Root)>;
void SetReferenceModules(TReferenceModules Modules);

// A sub-object the inspector expands (a font, a collection, a string list): not a component.
TPersistent *SubObjectOf(TObject *Instance, const TPropInfo *Prop);
bool IsComponentReference(const TPropInfo *Prop);

} // namespace vel
