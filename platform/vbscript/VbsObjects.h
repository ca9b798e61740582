#pragma once
// The objects scripts make with CreateObject or New that the engine brings itself:
// Scripting.Dictionary, Scripting.FileSystemObject (and what it hands out),
// VBScript.RegExp. Each is a dispatch object over a table of members; errors are
// the language's numbers.
#include "platform/axscript/Dcaxscript.h"
#include "platform/com/ComObject.h"
#include "platform/vbscript/VbsErrors.h"
#include <span>
#include <vector>

namespace vel::vbs {

struct TNativeMember {
    const char *Name;
    DISPID Id;  // DISPID_VALUE for the default member
    bool Indexed = false;  // a collection: arguments index it (m.SubMatches(0))
};

// One call of a member: the arguments in call order (references followed), and for an
// assignment the value assigned.
struct TNativeCall {
    uint16_t Flags = 0;
    std::vector<Variant> Args;
    Variant Value;
    bool Put() const { return Flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF); }
    bool PutRef() const { return Flags & DISPATCH_PROPERTYPUTREF; }
    bool Has(size_t i) const { return i < Args.size() && !VarIsEmptyParam(Args[i]); }
    const Variant &Arg(size_t i) const;  // Argument not optional (449) when missing
    void Count(size_t min, size_t max) const;  // Wrong number of arguments (450) outside
};

class TNativeObject : public DispatchObject<IDispatch> {
public:
    HRESULT GetIDsOfNames(const TGUID &iid, const QString *names, uint32_t count, LCID lcid, DISPID *ids) override;
    HRESULT Invoke(DISPID id, const TGUID &iid, LCID lcid, uint16_t flags, DISPPARAMS *params, Variant *result,
                   EXCEPINFO *info, uint32_t *argErr) override;
    // What TypeName shows.
    virtual QString TypeName() const = 0;

protected:
    virtual std::span<const TNativeMember> Members() const = 0;
    // Raises EVbsError; DISPID_NEWENUM for For Each.
    virtual Variant Call(DISPID id, TNativeCall &C) = 0;
};

// For Each over a fixed list of values.
class TValueEnum final : public ComObject<IEnumVARIANT> {
public:
    explicit TValueEnum(std::vector<Variant> values) : FValues(std::move(values)) {}
    HRESULT Next(uint32_t count, Variant *items, uint32_t *fetched) override;
    HRESULT Skip(uint32_t count) override;
    HRESULT Reset() override { FPos = 0; return S_OK; }
    HRESULT Clone(IEnumVARIANT **copy) override;

private:
    std::vector<Variant> FValues;
    size_t FPos = 0;
};
Variant NewEnum(std::vector<Variant> values);
// A read-only collection: Item by position (from 0), or ByName by Keys; Count; For Each.
Variant NewCollection(QString type, std::vector<Variant> values, std::vector<QString> keys = {}, bool byName = false);

ComPtr<IDispatch> NewDictionary();
ComPtr<IDispatch> NewRegExp();
ComPtr<IDispatch> NewFileSystemObject();

// CreateObject's classes of the engine under their ProgIDs (once per process).
void RegisterRuntimeObjects();

} // namespace vel::vbs
