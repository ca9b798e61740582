/*
 * Holds one driver record on the heap and hands it by reference to the package's Variant
 * conversions, with getters to check the result.
 */
#include "RequestRecord.h"
#include "devices/drivers/package/DeviceBindings.h"
#include "turnstile/TurnstileDriver.h"

namespace vel::test {

TRequestHolder::TRequestHolder() : FRecord(std::make_unique<TRFidInfo>())
{
    FRecord->Status = QStringLiteral("NEW");
}

// Defaulted here because unique_ptr needs the complete TRFidInfo to delete it.
TRequestHolder::~TRequestHolder() = default;

Variant TRequestHolder::Wrapped()
{
    Variant v;
    devices::ConvertTRFidInfoToVariant(*FRecord, v);
    return v;
}

bool TRequestHolder::CopyFrom(const Variant &V)
{
    return devices::ConvertVariantToTRFidInfo(V, *FRecord);
}

QString TRequestHolder::Status() const { return FRecord->Status; }
QString TRequestHolder::Device() const { return FRecord->Device; }
int TRequestHolder::Sys() const { return FRecord->sys; }
bool TRequestHolder::Finish() const { return FRecord->Finish; }

} // namespace vel::test
