#pragma once
// TFIBXSQLVAR: one parameter or output column of a query, by name; TFIBXSQLDA: the list.
// Parameters keep their values across executions and across a new SQL text that names
// them again. Text parameters are converted to the connection's character set when the
// statement runs, never pasted into the SQL.
#include "platform/db/FIBError.h"
#include "platform/variant/Variant.h"
#include "platform/vcl/Published.h"
#include <memory>
#include <vector>

namespace vel {

class TFIBXSQLVAR : public TPersistent {
    VEL_CLASS(TFIBXSQLVAR, TPersistent)

public:
    TFIBXSQLVAR() = default;
    explicit TFIBXSQLVAR(QString name) : FName(std::move(name)) {}

    QString Name() const { return FName; }
    Variant Value() const { return FValue; }
    void SetValue(const Variant &V) { FValue = V.Value(); }
    Variant AsVariant() const { return FValue; }
    void SetAsVariant(const Variant &V) { SetValue(V); }
    bool IsNull() const { return FValue.IsNull() || FValue.IsEmpty(); }
    void Clear() { FValue = Variant::Null(); }
    // Null reads as "" and 0.
    QString AsString() const { return VarToStr(FValue); }
    void SetAsString(const QString &V) { FValue = Variant(V); }
    qint32 AsInteger() const { return IsNull() ? 0 : FValue.AsInteger(); }
    void SetAsInteger(qint32 V) { FValue = Variant(int(V)); }
    qint64 AsInt64() const { return IsNull() ? 0 : FValue.AsInt64(); }
    void SetAsInt64(qint64 V) { FValue = Variant::FromInt64(V); }
    double AsFloat() const { return IsNull() ? 0 : FValue.AsDouble(); }
    void SetAsFloat(double V) { FValue = Variant(V); }
    Currency AsCurrency() const { return IsNull() ? Currency() : FValue.AsCurrency(); }
    void SetAsCurrency(Currency V) { FValue = Variant(V); }
    bool AsBoolean() const { return !IsNull() && FValue.AsBoolean(); }
    void SetAsBoolean(bool V) { FValue = Variant(V); }
    double AsDateTime() const { return IsNull() ? 0 : FValue.AsDate(); }
    void SetAsDateTime(double V) { FValue = Variant::FromDate(V); }

private:
    QString FName;
    Variant FValue = Variant::Null();
};

class TFIBXSQLDA {
public:
    explicit TFIBXSQLDA(QString ownerName = {}) : FOwner(std::move(ownerName)) {}
    int Count() const { return int(FVars.size()); }
    TFIBXSQLVAR *Vars(int Index) const;
    TFIBXSQLVAR *operator[](int Index) const { return Vars(Index); }
    // Case-insensitive; null when there is none.
    TFIBXSQLVAR *Find(const QString &Name) const;
    TFIBXSQLVAR *ByName(const QString &Name) const;
    void SetOwnerName(const QString &Name) { FOwner = Name; }

    // Parameters: one entry per distinct name (and per bare "?"), values kept by name.
    void SetNames(const QStringList &Names);
    // Output columns: the names and values of one row.
    void SetRow(const QStringList &Names, const std::vector<Variant> &Values);
    void ClearValues();
    // The values in statement order for positional names (names repeat as they appear).
    std::vector<Variant> Values(const QStringList &Names) const;

private:
    QString FOwner;
    std::vector<std::unique_ptr<TFIBXSQLVAR>> FVars;
};

} // namespace vel
