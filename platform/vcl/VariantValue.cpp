// Variants in value streams, in the compiled-script encoding and in the component-stream encoding.
#include "platform/vcl/VariantValue.h"

namespace vel {

namespace {

// Currency and date come with their value type; the codec reads both whole.
bool ReadMoneyOrDate(TValueReader &reader, Variant &value)
{
    // Only peeks at the type, since ReadCurrency and ReadDate consume it themselves. On false the
    // reader still stands before the value, so the caller's ReadValue picks it up.
    switch (reader.NextValue()) {
    case vaCurrency: value = Variant::FromCurrency(Currency::FromScaled(reader.ReadCurrency())); return true;
    case vaDate: value = Variant::FromDate(reader.ReadDate()); return true;
    default: return false;
    }
}

} // namespace

// Keeps the value but not always the variant type. A single is widened to double, and a byte goes
// out as a plain integer. A type without a case is turned into text: a varInt64 holding 5 is
// written as the string "5" and read back as a string.
void WriteVariantValue(TValueWriter &writer, const Variant &value)
{
    const Variant &v = value.Deref();
    switch (v.VarType()) {
    case varEmpty: writer.WriteValue(vaNil); return;
    case varNull: writer.WriteValue(vaNull); return;
    case varSmallint: writer.WriteInteger(v.VSmallint()); return;
    case varInteger: writer.WriteInteger(v.VInteger()); return;
    case varByte: writer.WriteInteger(v.VByte()); return;
    case varSingle: writer.WriteDouble(v.VSingle()); return;
    case varDouble: writer.WriteDouble(v.VDouble()); return;
    case varCurrency: writer.WriteCurrency(v.VCurrency().Value); return;
    case varDate: writer.WriteDate(v.VDate()); return;
    case varOleStr: writer.WriteWideString(v.VString()); return;
    case varBoolean: writer.WriteBoolean(v.VBoolean()); return;
    default: writer.WriteString(v.AsString()); return;
    }
}

Variant ReadVariantValue(TValueReader &reader)
{
    Variant special;
    // Has to run before ReadValue, which would consume the type that the currency and date readers
    // need.
    if (ReadMoneyOrDate(reader, special))
        return special;
    const TValueType type = reader.ReadValue();
    switch (type) {
    case vaNil: return Variant();
    case vaNull: return Variant::Null();
    // The width found in the stream picks the variant type, not the type that was written: one or
    // four bytes give varInteger, two bytes give varSmallint. The number is the same either way.
    case vaInt8:
    case vaInt32: return Variant::FromInteger(qint32(reader.ReadIntegerPayload(type)));
    case vaInt16: return Variant::FromSmallint(qint16(reader.ReadIntegerPayload(type)));
    case vaDouble:
    case vaExtended: return Variant::FromDouble(double(reader.ReadFloatPayload(type)));
    case vaSingle: return Variant::FromSingle(float(reader.ReadFloatPayload(type)));
    case vaWString: return Variant::FromString(reader.ReadStringPayload(type));
    case vaString:
    case vaLString: return Variant::FromAnsiString(reader.ReadStringPayload(type));
    case vaTrue: return Variant(true);
    case vaFalse: return Variant(false);
    // InvalidValue raises, so control does not reach the end without a result. vaInt64 and
    // vaUTF8String end here too, although ReadVariantProperty accepts them.
    default: reader.InvalidValue(type);
    }
}

// Unlike WriteVariantValue, refuses a type it has no case for instead of turning it into text.
void WriteVariantProperty(TValueWriter &writer, const Variant &value)
{
    const Variant &v = value.Deref();
    switch (v.VarType()) {
    case varEmpty: writer.WriteValue(vaNil); return;
    case varNull: writer.WriteValue(vaNull); return;
    case varOleStr: writer.WriteWideString(v.VString()); return;
    case varString: writer.WriteString(v.VString()); return;
    case varShortInt: writer.WriteInteger(v.VShortInt()); return;
    case varByte: writer.WriteInteger(v.VByte()); return;
    case varSmallint: writer.WriteInteger(v.VSmallint()); return;
    case varWord: writer.WriteInteger(v.VWord()); return;
    case varInteger: writer.WriteInteger(v.VInteger()); return;
    case varLongWord: writer.WriteInteger(v.VLongWord()); return;
    case varInt64: writer.WriteInteger(v.VInt64()); return;
    case varUInt64:
        // WriteInteger takes a signed value. 9223372036854775808, one above INT64_MAX, would
        // become negative in the cast, so from there on the decimal text is written and the
        // property reads back as a string.
        if (v.VUInt64() > quint64(INT64_MAX))
            writer.WriteString(v.AsString());
        else
            writer.WriteInteger(qint64(v.VUInt64()));
        return;
    case varSingle: writer.WriteSingle(v.VSingle()); return;
    case varDouble: writer.WriteFloat(v.VDouble()); return;
    case varCurrency: writer.WriteCurrency(v.VCurrency().Value); return;
    case varDate: writer.WriteDate(v.VDate()); return;
    case varBoolean: writer.WriteBoolean(v.VBoolean()); return;
    default:
        // WriteProperty has already written the property name by now, so a caller that catches
        // this holds an incomplete stream.
        throw EWriteError(QStringLiteral("Cannot write a variant of type %1").arg(VarTypeAsText(v.VarType())));
    }
}

Variant ReadVariantProperty(TValueReader &reader)
{
    Variant special;
    if (ReadMoneyOrDate(reader, special))
        return special;
    const TValueType type = reader.ReadValue();
    switch (type) {
    case vaNil: return Variant();
    case vaNull: return Variant::Null();
    // Each stored width maps to the signed type of that width, so an unsigned variant keeps its
    // number but returns as a signed type.
    case vaInt8: return Variant::FromShortInt(qint8(reader.ReadIntegerPayload(type)));
    case vaInt16: return Variant::FromSmallint(qint16(reader.ReadIntegerPayload(type)));
    case vaInt32: return Variant::FromInteger(qint32(reader.ReadIntegerPayload(type)));
    case vaInt64: return Variant::FromInt64(reader.ReadIntegerPayload(type));
    case vaExtended:
    case vaDouble: return Variant::FromDouble(double(reader.ReadFloatPayload(type)));
    case vaSingle: return Variant::FromSingle(float(reader.ReadFloatPayload(type)));
    case vaString:
    case vaLString: return Variant::FromAnsiString(reader.ReadStringPayload(type));
    // Both Unicode forms become a wide string variant; the two cases above give an Ansi one.
    case vaWString:
    case vaUTF8String: return Variant::FromString(reader.ReadStringPayload(type));
    case vaFalse: return Variant(false);
    case vaTrue: return Variant(true);
    default: reader.InvalidValue(type);
    }
}

} // namespace vel
