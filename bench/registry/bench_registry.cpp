// A property read and a method call through the object wrapper by name, as a
// script's call by name makes them: GetIDsOfNames, then Invoke.
#include "engine/registry/NativeThunks.h"
#include "platform/vcl/Component.h"
#include <benchmark/benchmark.h>

namespace vel::bench {

class TCounter : public TComponent {
    VEL_CLASS(TCounter, TComponent)
public:
    using TComponent::TComponent;
    int Add(int a, int b) const { return a + b; }
    qint32 FValue = 7;
};
VEL_PUBLISHED(TCounter)
{
    p.Property("Value", &TCounter::FValue);
}

// The constructor does the registration, so a function-local static runs it once, before the timed
// loop. Each benchmark has a static of its own, so a process that runs both registers the class
// and Add twice.
struct Package {
    Package()
    {
        RegisterClassInScript(TCounter::StaticClass());
        RegisterNativeMethod<&TCounter::Add>(TCounter::StaticClass(), "Add");
    }
};

// Looks the name up again on every call, so the measured time covers both steps. A failed lookup
// is returned before Invoke, while id is still unset.
HRESULT ByName(IDispatch *d, const QString &name, uint16_t flags, Variant *args, uint32_t count, Variant &result)
{
    DISPID id;
    const HRESULT hr = d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
    if (hr != S_OK)
        return hr;
    DISPPARAMS p{args, nullptr, count, 0};
    return d->Invoke(id, IID_NULL, 0, flags, &p, &result, nullptr, nullptr);
}

void BM_PropertyReadByName(benchmark::State &state)
{
    static Package package;
    // Declared before d, so the wrapper reference is released before the counter is destroyed.
    TCounter counter(nullptr);
    ComPtr<IDispatch> d = GetObjectDispatch(&counter);
    const QString name = QStringLiteral("Value");
    Variant result;
    for (auto _ : state) {
        if (ByName(d.Get(), name, DISPATCH_PROPERTYGET, nullptr, 0, result) != S_OK)
            state.SkipWithError("property read failed");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_PropertyReadByName)->Iterations(1000000);

void BM_MethodCallByName(benchmark::State &state)
{
    static Package package;
    TCounter counter(nullptr);
    ComPtr<IDispatch> d = GetObjectDispatch(&counter);
    const QString name = QStringLiteral("Add");
    // Slot 0 is b and slot 1 is a, so this calls Add(40, 2) and yields 42.
    Variant args[2] = {Variant(2), Variant(40)};  // last argument first
    Variant result;
    for (auto _ : state) {
        if (ByName(d.Get(), name, DISPATCH_METHOD, args, 2, result) != S_OK)
            state.SkipWithError("method call failed");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_MethodCallByName)->Iterations(1000000);

} // namespace vel::bench

BENCHMARK_MAIN();
