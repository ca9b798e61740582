/*
 * Turns a constant into a tagged value on the stream and back, choosing the tag by the variant's
 * type when writing and the variant's type by the tag when reading, so a type without a tag of its
 * own comes back as another one.
 */
#include "engine/pcode/VariantStream.h"

namespace vel {

void WriteVariantValue(TValueWriter &writer, const Variant &value)
{
    // A reference is followed first, so the value it points to is stored and not the reference.
    const Variant &v = value.Deref();
    switch (v.VarType()) {
    case varEmpty: writer.WriteValue(vaNil); break;
    case varNull: writer.WriteValue(vaNull); break;
    case varSmallint: writer.WriteInteger(v.VSmallint()); break;
    case varInteger: writer.WriteInteger(v.VInteger()); break;
    case varByte: writer.WriteInteger(v.VByte()); break;
    case varSingle: writer.WriteDouble(double(v.VSingle())); break;
    case varDouble: writer.WriteDouble(v.VDouble()); break;
    case varCurrency: writer.WriteCurrency(v.VCurrency().Value); break;
    case varDate: writer.WriteDate(v.VDate()); break;
    case varOleStr: writer.WriteWideString(v.VString()); break;
    case varBoolean: writer.WriteBoolean(v.VBoolean()); break;
    // Types without a case are stored as their text and come back as strings.
    default: writer.WriteString(v.AsString()); break;
    }
}

Variant ReadVariantValue(TValueReader &reader)
{
    // NextValue only looks at the tag. The typed reads take it themselves, but nil and null have
    // nothing after the tag, so ReadValue must consume it or the next read would meet it again.
    switch (reader.NextValue()) {
    case vaNil: reader.ReadValue(); return Variant();
    case vaNull: reader.ReadValue(); return Variant::Null();
    case vaInt8:
    case vaInt32: return Variant::FromInteger(reader.ReadInteger());
    case vaInt16: return Variant::FromSmallint(qint16(reader.ReadInteger()));
    case vaDouble:
    case vaExtended: return Variant(reader.ReadDouble());
    case vaSingle: return Variant(reader.ReadSingle());
    case vaCurrency: return Variant(Currency::FromScaled(reader.ReadCurrency()));
    case vaDate: return Variant::FromDate(reader.ReadDate());
    case vaWString: return Variant::FromString(reader.ReadWideString());
    case vaString:
    case vaLString: return Variant::FromAnsiString(reader.ReadString());
    case vaFalse:
    case vaTrue: return Variant(reader.ReadBoolean());
    default: break;
    }
    reader.ReadError(QStringLiteral("Invalid property value"));
}

} // namespace vel
