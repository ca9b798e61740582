// Objects of the script's classes: their IDispatch, and calls into them from outside.
#include "platform/vbscript/VbsRuntime.h"
#include "platform/vbscript/VbsRunValues.h"
#include <QScopeGuard>
#include <atomic>

namespace vel::vbs {

using namespace run;

namespace {

// The table of virtual functions an object's IDispatch starts with: one per class, and the
// class is final, so the table tells a TVbsObject from any other object without comparing
// type names (typeid across libraries compares strings, on every member access).
const void *VtableOf(const IDispatch *D)
{
    return *reinterpret_cast<const void *const *>(D);
}
std::atomic<const void *> GObjectVtable{nullptr};

} // namespace

TVbsObject::TVbsObject(std::shared_ptr<TVbsRuntime> runtime, const TClassInfo *cls)
    : Fields(cls->FieldNames.size()), FRuntime(std::move(runtime)), FClass(cls)
{
    GObjectVtable.store(VtableOf(this), std::memory_order_relaxed);
}

HRESULT TVbsObject::QueryInterface(const TGUID &iid, void **obj)
{
    if (!obj)
        return E_POINTER;
    *obj = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        *obj = static_cast<IDispatch *>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

uint32_t TVbsObject::Release()
{
    const uint32_t left = --FRefs;
    if (left != 0)
        return left;
    if (FClass->Terminate && !FTerminated && !FRuntime->Closed()) {
        FRuntime->ObjectReleased(this);
        return 0;
    }
    Destroy();
    return 0;
}

void TVbsObject::Destroy()
{
    // The fields may hold the last reference to other objects, and those to others (a long
    // linked list): each object's fields go after the release that freed it has returned, so
    // the native stack stays flat however long the chain.
    thread_local std::vector<std::vector<Variant>> *pending = nullptr;
    std::vector<Variant> fields;
    fields.swap(Fields);
    delete this;
    if (pending) {
        pending->push_back(std::move(fields));
        return;
    }
    std::vector<std::vector<Variant>> queue;
    pending = &queue;
    const auto done = qScopeGuard([] { pending = nullptr; });
    fields.clear();
    while (!queue.empty()) {
        std::vector<Variant> next = std::move(queue.back());
        queue.pop_back();
        next.clear();
    }
}

HRESULT TVbsObject::GetIDsOfNames(const TGUID &, const QString *names, uint32_t count, LCID, DISPID *ids)
{
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    const int m = FClass->FindMember(names[0]);
    for (uint32_t i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    if (m < 0 || !FClass->Members[size_t(m)].Public)
        return DISP_E_UNKNOWNNAME;
    ids[0] = m + 1;
    return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT TVbsObject::Invoke(DISPID id, const TGUID &, LCID, uint16_t flags, DISPPARAMS *params, Variant *result,
                           EXCEPINFO *info, uint32_t *)
{
    int member = id - 1;
    if (id == DISPID_VALUE)
        member = FClass->DefaultMember;
    if (member < 0 || member >= int(FClass->Members.size()))
        return DISP_E_MEMBERNOTFOUND;
    if (FRuntime->Closed())
        return E_UNEXPECTED;
    return FRuntime->InvokeObject(this, member, flags, params, result, info);
}

TVbsObject *AsVbsObject(const Variant &V, const TVbsRuntime *runtime)
{
    if (V.VarType() != varDispatch)
        return nullptr;
    IDispatch *d = V.VDispatch();
    if (!d || VtableOf(d) != GObjectVtable.load(std::memory_order_relaxed))
        return nullptr;
    auto *o = static_cast<TVbsObject *>(d);
    return o->Runtime() == runtime ? o : nullptr;
}

HRESULT TVbsRuntime::InvokeObject(TVbsObject *obj, int member, uint16_t flags, DISPPARAMS *params, Variant *result,
                                  EXCEPINFO *info)
{
    const TClassMember &m = obj->Class()->Members[size_t(member)];
    std::vector<Variant> args;
    const uint32_t n = params ? params->cArgs : 0;
    const uint32_t named = params ? params->cNamedArgs : 0;
    // positional arguments in call order, then the assigned value
    for (uint32_t i = n; i-- > named;)
        args.push_back(params->rgvarg[i]);
    for (uint32_t i = 0; i < named; ++i)
        args.push_back(params->rgvarg[i]);
    obj->AddRef();
    auto release = qScopeGuard([&] { obj->Release(); });
    return HostEntry(info, [&] {
        const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
        Variant r;
        if (m.Kind == TMemberKind::Field) {
            Variant &field = obj->Fields[size_t(m.Field)];
            if (put) {
                if (args.empty())
                    VbsRaise(vbeWrongArgs);
                field = Val(args.back());
            } else if (args.empty()) {
                r = field;
            } else {
                r = ArrayRead(field, args.data(), int(args.size()));
            }
        } else {
            TFunction *fn = m.Kind == TMemberKind::Method ? m.Method
                            : put                         ? ((flags & DISPATCH_PROPERTYPUTREF) && m.Set ? m.Set : m.Let)
                                                          : m.Get;
            if (!fn)
                VbsRaise(vbeNoMember);
            r = Call(fn, obj, args);
        }
        if (result)
            *result = std::move(r);
    });
}

} // namespace vel::vbs