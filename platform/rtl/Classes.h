#pragma once
// Root of the class library's persistent objects: assignment between objects and the
// name path the designer and the streams show.
#include "platform/rtl/SysUtils.h"
#include <QString>
#include <functional>

namespace vel {

class TPersistent;
class TMetaClass;  // class record with the published properties (platform/vcl/TypInfo.h)
class TFiler;      // component stream reader or writer (platform/vcl/Filer.h)
// TNotifyEvent and the other event types live with the component model
// (platform/vcl/Events.h): method pointers there have identity, so handlers
// can be compared, chained and restored.

// Told of every persistent object as it goes away, so that weak holders (script
// wrappers of fonts, string lists, ...) let go of it; components have their own notice too.
using TPersistentFreeHook = void (*)(TPersistent *);
void SetPersistentFreeHook(TPersistentFreeHook Hook);

class TPersistent {
public:
    TPersistent() = default;
    TPersistent(const TPersistent &) = delete;
    TPersistent &operator=(const TPersistent &) = delete;
    virtual ~TPersistent();

    // Copies Source into this object; by default asks Source to assign itself to this
    // object, and raises EConvertError when neither side knows the other.
    virtual void Assign(TPersistent *Source);
    virtual QString ClassName() const { return QStringLiteral("TPersistent"); }
    // "Owner.Name" style path; the class name when the object has no owner.
    virtual QString GetNamePath() const;
    // The class record of published classes; nullptr for the others.
    virtual const TMetaClass *ClassType() const { return nullptr; }
    // Properties a class stores in streams beyond its published ones.
    virtual void DefineProperties(TFiler *Filer) {}

protected:
    // Assigns this object to Dest; the default raises EConvertError.
    virtual void AssignTo(TPersistent *Dest);
    // The object that owns this one in the name path, or none.
    virtual TPersistent *GetOwner() const { return nullptr; }
    // Raises "Cannot assign a <Source class> to a <this class>".
    [[noreturn]] void AssignError(const TPersistent *Source) const;
};

} // namespace vel
