#pragma once
// Shared kinds of the data-access layer: data-set states, field types, update status,
// locate options and the data-set event types.
#include "platform/vcl/Component.h"

namespace vel {

class TDataSet;
class TField;

VEL_ENUM(TDataSetState, dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey)

VEL_ENUM(TFieldType, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
         ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo,
         ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray,
         ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid)

// How a cached row differs from what the database holds.
VEL_ENUM(TUpdateStatus, usUnmodified, usModified, usInserted, usDeleted)

// The events of a data set, as its container hears them.
VEL_ENUM(TKindDataSetEvent, deBeforeOpen, deAfterOpen, deBeforeClose, deAfterClose, deBeforeInsert, deAfterInsert,
         deBeforeEdit, deAfterEdit, deBeforePost, deAfterPost, deBeforeCancel, deAfterCancel, deBeforeDelete,
         deAfterDelete, deBeforeScroll, deAfterScroll, deOnNewRecord)

// A component that is loading or designed keeps a streamed Active (Connected) value for the
// running application and opens nothing: true when Value was only kept. A designer's "off" on
// one that is live still goes through (false), so the caller closes it.
inline bool KeepStreamedValue(const TComponent &Component, bool Value, bool &Streamed, bool Live)
{
    const TComponentState state = Component.ComponentState();
    if (!state.Contains(csLoading) && !state.Contains(csDesigning))
        return false;
    Streamed = Value;
    return Value || state.Contains(csLoading) || !Live;
}

VEL_ENUM(TLocateOption, loCaseInsensitive, loPartialKey)
VEL_SET(TLocateOptions, TLocateOption)

// The class records of TDataSet and TField are built from their events, so the events name
// the component base (the object passed is the data set or the field).
VEL_EVENT(TDataSetNotifyEvent, void(TComponent *DataSet))
VEL_EVENT(TFieldNotifyEvent, void(TComponent *Sender))

} // namespace vel
