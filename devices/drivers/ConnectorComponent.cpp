// TDeviceConnector as a component of the devices package: the turnstile connector held by forms
// and scripts, its events as method pointers.
#include "devices/drivers/ConnectorComponent.h"

namespace vel::devices {

// Converts values between Qt and the scripts, and wraps the controller's connector as a component.
// The wrapped connector does the work; its error, log and data callbacks are turned into the
// component's method pointer events through RaiseText. Types without a counterpart in the
// conversions become text.
Variant VariantOfQVariant(const QVariant &Value)
{
    switch (Value.typeId()) {
    case QMetaType::UnknownType: return Variant();
    case QMetaType::Bool: return Variant(Value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char: return Variant(Value.toInt());
    // UInt goes with the 64-bit types because 4294967295 does not fit an int.
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return Variant(Value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return Variant(Value.toDouble());
    default: return Variant(Value.toString());
    }
}

QVariant QVariantOfVariant(const Variant &Value)
{
    // A reference is followed first, so the type tested is that of the value it leads to.
    const Variant &v = Value.Deref();
    switch (v.VarType()) {
    case varEmpty:
    case varNull: return {};
    case varBoolean: return v.AsBoolean();
    case varByte:
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varWord: return v.AsInteger();
    case varSingle:
    case varDouble:
    case varCurrency: return v.AsDouble();
    default: return VarToStr(v);
    }
}

VEL_PUBLISHED(TDeviceConnector)
{
    p.Property("ComPort", &TDeviceConnector::ComPort, &TDeviceConnector::SetComPort);
    p.Property("ConnectorType", &TDeviceConnector::ConnectorType, &TDeviceConnector::SetConnectorType).Default(velEmpty);
    p.Event<TLogEvent>("OnError", &TDeviceConnector::OnError);
    p.Event<TLogEvent>("OnLog", &TDeviceConnector::OnLog);
    p.Event<TLogEvent>("OnGetData", &TDeviceConnector::OnGetData);
}

TDeviceConnector::TDeviceConnector(TComponent *AOwner, Clock *AClock, bool ADesigning)
    : TComponent(AOwner), FConnector(std::make_unique<vel::TDeviceConnector>(nullptr, AClock, ADesigning))
{
    // The callbacks read the event when they fire, so a handler assigned later is still reached.
    FConnector->OnError = [this](QObject *, const QString &s) { RaiseText(OnError, this, s); };
    FConnector->OnLog = [this](QObject *, const QString &s) { RaiseText(OnLog, this, s); };
    ForwardReceivedLines();
}

void TDeviceConnector::ForwardReceivedLines()
{
    // The connector has one slot for received lines. Calling this again takes it back after
    // something else has filled it.
    FConnector->OnGetData = [this](QObject *, const QString &s) { RaiseText(OnGetData, this, s); };
}

TDeviceConnector::~TDeviceConnector() = default;

TConnectorType TDeviceConnector::ConnectorType() const
{
    // Converted by number, here and in the setter, so both enumerations must keep the same order.
    return TConnectorType(int(FConnector->ConnectorType()));
}

void TDeviceConnector::SetConnectorType(TConnectorType Value)
{
    FConnector->SetConnectorType(vel::TConnectorType(int(Value)));
}

} // namespace vel::devices
