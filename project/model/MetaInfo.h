#pragma once
// One meta-information entry of a project item: a named, described value kept in a value
// stream of its own in the item's storage. Scripts hold entries as objects: the wrapper lets go
// of one when it is freed.
#include "platform/variant/Variant.h"
#include "platform/vcl/Published.h"
#include <QString>

namespace vel {

class TProjectItem;

class TMetaInfo : public TPersistent {
    VEL_CLASS(TMetaInfo, TPersistent)

public:
    TMetaInfo(TProjectItem *Item, const QString &Name, const QString &Description, const Variant &Value)
        : FItem(Item), FName(Name), FDescription(Description), FValue(Value) {}

    TProjectItem *Item() const { return FItem; }
    const QString &Name() const { return FName; }
    const QString &Description() const { return FDescription; }
    const Variant &Value() const { return FValue; }

    // A name the owner holds already (or one its storage cannot take) raises.
    void SetName(const QString &NewName);
    void SetDescription(const QString &Text) { FDescription = Text; }
    void SetValue(const Variant &Value) { FValue = Value.Value(); }
    // Position in the owner's list; -1 when absent.
    int GetIndex() const;
    // "Name=Description", or the name alone without a description.
    QString Line() const;

private:
    TProjectItem *FItem;
    QString FName;
    QString FDescription;
    Variant FValue;
};

} // namespace vel
