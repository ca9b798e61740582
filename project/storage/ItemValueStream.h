#pragma once
// Value streams of the project file: one attribute or meta-information value per stream,
// a 2-byte little-endian variant type code followed by its payload.
//
//   2, 3   16/32-bit integer   4 bytes signed 32-bit          read as 32-bit integer
//   4, 5   single/double       8 bytes IEEE double            read as double
//   6      currency            8 bytes value x 10000          read as currency
//   7      date-time           8 bytes double                 read as double
//   8, 256 text                windows-1251 bytes, no length  read as text, trimmed
//   11     Boolean             1 byte 0 / 1                   read as Boolean (non-zero true)
//   other  -                   nothing                        read as the default
#include "platform/storage/Storage.h"
#include "platform/variant/Variant.h"
#include <QByteArray>
#include <QString>

namespace vel {

// The stream's bytes for a value. Text that windows-1251 cannot hold raises
// EConvertError naming `name` and the character; nothing is written then.
QByteArray EncodeValueStream(const Variant &value, const QString &name = {});
// The value of a stream's bytes; fallback for bytes too short for their type or of a
// type the stream does not carry.
Variant DecodeValueStream(const QByteArray &bytes, const Variant &fallback);

// Writes the value into the stream from its start and cuts the stream after it.
HRESULT WriteValueToStream(IStream *stream, const Variant &value, const QString &name = {});
Variant ReadValueFromStream(IStream *stream, const Variant &fallback);

// The named value stream of a storage: opened for writing or else created, written from
// the start, cut, committed. Returns the storage status (text errors raise as above).
HRESULT WriteStorageValue(IStorage *storage, const QString &name, const Variant &value);
// The named value stream's value; a missing stream gives fallback.
Variant ReadStorageValue(IStorage *storage, const QString &name, const Variant &fallback);

} // namespace vel
