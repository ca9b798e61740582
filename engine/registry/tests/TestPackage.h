#pragma once
// A small binding package for the tests: two component classes with methods
// (one virtual, overridden), published, registered and indexed properties, an
// event, and a dispatch client that calls through IDispatch by name.
#include "engine/registry/CallBridge.h"
#include "engine/registry/NativeThunks.h"
#include "platform/vcl/Component.h"
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace vel::regtest {

class TAnimal : public TComponent {
    VEL_CLASS(TAnimal, TComponent)
public:
    explicit TAnimal(TComponent *owner) : TComponent(owner) { ++Alive; }
    ~TAnimal() override { --Alive; }
    static inline int Alive = 0;

    virtual QString Speak() const { return QStringLiteral("..."); }
    QString GenericVoice() const { return QStringLiteral("generic"); }
    int Add(int a, int b) const { return a + b; }
    void Grow(int &amount) { amount *= 2; }
    void Fail(const QString &why) { throw EInvalidOperation(why); }
    QString Item(int i) const { return FItems.value(i); }
    void SetItem(int i, const QString &v)
    {
        if (FItems.size() <= i)
            FItems.resize(i + 1);
        FItems[i] = v;
    }
    double Weight() const { return FWeight; }
    void SetWeight(double w) { FWeight = w; }

    QString FCaption;
    qint32 FLegs = 4;
    bool FTame = false;
    TMethod FOnFeed;
    QStringList FItems;
    double FWeight = 1.5;
};

class TDog : public TAnimal {
    VEL_CLASS(TDog, TAnimal)
public:
    explicit TDog(TComponent *owner) : TAnimal(owner) {}
    QString Speak() const override { return QStringLiteral("Woof"); }
    QString DogVoice() const { return QStringLiteral("bark"); }
};

inline constexpr int VoiceSlot = 0x48;

// Registers the package once for the test program.
void RegisterTestPackage();

// A script-side caller: names resolved with GetIDsOfNames, arguments given in call order.
class Client {
public:
    explicit Client(ComPtr<IDispatch> d) : D(std::move(d)) {}
    ComPtr<IDispatch> D;
    EXCEPINFO Excep;

    HRESULT Id(const QString &name, DISPID &id) { return D->GetIDsOfNames(IID_NULL, &name, 1, 0, &id); }
    HRESULT Call(const QString &name, uint16_t flags, std::vector<Variant> args, Variant *result = nullptr)
    {
        DISPID id = DISPID_UNKNOWN;
        const HRESULT hr = Id(name, id);
        if (hr != S_OK)
            return hr;
        return CallId(id, flags, std::move(args), result);
    }
    HRESULT CallId(DISPID id, uint16_t flags, std::vector<Variant> args, Variant *result = nullptr)
    {
        std::vector<Variant> reversed(args.rbegin(), args.rend());
        DISPPARAMS p{reversed.data(), nullptr, uint32_t(reversed.size()), 0};
        Excep.Clear();
        const HRESULT hr = D->Invoke(id, IID_NULL, 0, flags, &p, result, &Excep, nullptr);
        // By-reference arguments were copied in call order; nothing else to hand back.
        return hr;
    }
    Variant Get(const QString &name, std::vector<Variant> args = {})
    {
        Variant r;
        EXPECT_EQ(Call(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args), &r), S_OK) << name.toStdString();
        return r;
    }
    void Put(const QString &name, std::vector<Variant> indexesThenValue)
    {
        EXPECT_EQ(Call(name, DISPATCH_PROPERTYPUT, std::move(indexesThenValue)), S_OK) << name.toStdString();
    }
};

} // namespace vel::regtest
