#pragma once
// TField and its classes: one column of a data set. Reading goes to the data set's current
// row (or the row being edited); writing needs the edit or insert state. Values are
// Variants; Null is an empty field.
#include "platform/db/DB.h"
#include "platform/variant/Variant.h"

namespace vel {

class TField : public TComponent {
    VEL_CLASS(TField, TComponent)

public:
    explicit TField(TComponent *AOwner);
    ~TField() override;

    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString &Value) { FFieldName = Value; }
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString &Value) { FDisplayLabel = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool Required() const { return FRequired; }
    void SetRequired(bool Value) { FRequired = Value; }
    qint32 Size() const { return FSize; }
    void SetSize(qint32 Value) { FSize = Value; }
    // The table column it comes from ("GOODS.NAME"); empty for an expression.
    QString Origin() const { return FOrigin; }
    void SetOrigin(const QString &Value) { FOrigin = Value; }

    // A field designed in a form is a child of its data set in the stream; it stays with the
    // data set when it closes and is bound to the result column of its name at Open.
    TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *Value);
    bool HasParent() const override { return true; }
    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *Value) override;
    TFieldType DataType() const { return FDataType; }
    // Position among the data set's fields (0-based), -1 when it has none.
    int Index() const;
    bool IsNull() const { return Value().IsNull(); }
    bool CanModify() const;

    Variant Value() const;
    void SetValue(const Variant &Value);
    Variant AsVariant() const { return Value(); }
    void SetAsVariant(const Variant &V) { SetValue(V); }
    // The value before the edit in progress (or before the cached changes).
    Variant OldValue() const;
    // Null gives "" and 0 (and false); text that is no number is a conversion error.
    QString AsString() const;
    void SetAsString(const QString &Value);
    qint32 AsInteger() const;
    void SetAsInteger(qint32 Value) { SetValue(Variant(int(Value))); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 Value) { SetValue(Variant::FromInt64(Value)); }
    double AsFloat() const;
    void SetAsFloat(double Value) { SetValue(Variant(Value)); }
    Currency AsCurrency() const;
    void SetAsCurrency(Currency Value) { SetValue(Variant(Value)); }
    bool AsBoolean() const;
    void SetAsBoolean(bool Value) { SetValue(Variant(Value)); }
    double AsDateTime() const;
    void SetAsDateTime(double Value) { SetValue(Variant::FromDate(Value)); }
    void Clear() { SetValue(Variant::Null()); }
    // The value as a user reads it (dates and numbers in the local format).
    QString DisplayText() const { return DisplayTextOf(Value()); }
    // A value of this field, of any row, as a user reads it.
    virtual QString DisplayTextOf(const Variant &Value) const;

    TMethod FOnChange;
    TMethod FOnValidate;

protected:
    // The stored form of a value written to the field (a string field keeps text, ...).
    virtual Variant Convert(const Variant &Value) const { return Value; }
    void SetDataType(TFieldType Value) { FDataType = Value; }

private:
    friend class TDataSet;
    void Attach(TDataSet *Value);
    QString FFieldName;
    QString FDisplayLabel;
    QString FOrigin;
    bool FVisible = true;
    bool FReadOnly = false;
    bool FRequired = false;
    qint32 FSize = 0;
    TFieldType FDataType = ftUnknown;
    TDataSet *FDataSet = nullptr;
    int FFieldNo = -1; // column of the data set's rows
};

// Declares a field class: its C++ name, its base and the value's form (Convert).
#define VEL_DECLARE_FIELD(Class, Base)                                         \
    class Class : public Base {                                                \
        VEL_CLASS(Class, Base)                                                 \
    public:                                                                    \
        explicit Class(TComponent *AOwner);                                    \
                                                                               \
    protected:                                                                 \
        Variant Convert(const Variant &Value) const override;                  \
    };

VEL_DECLARE_FIELD(TStringField, TField)
VEL_DECLARE_FIELD(TWideStringField, TStringField)
VEL_DECLARE_FIELD(TGuidField, TStringField)
VEL_DECLARE_FIELD(TFIBStringField, TStringField)
// A number field shows its value in its display format when it has one ("0.00", "#,##0.00":
// the patterns of FormatFloat), else as the number's text.
class TNumericField : public TField {
    VEL_CLASS(TNumericField, TField)
public:
    explicit TNumericField(TComponent *AOwner);
    QString DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &Value);
    QString DisplayTextOf(const Variant &Value) const override;

protected:
    Variant Convert(const Variant &Value) const override;

private:
    QString FDisplayFormat;
};
VEL_DECLARE_FIELD(TIntegerField, TNumericField)
VEL_DECLARE_FIELD(TSmallintField, TIntegerField)
VEL_DECLARE_FIELD(TWordField, TIntegerField)
VEL_DECLARE_FIELD(TAutoIncField, TIntegerField)
VEL_DECLARE_FIELD(TLargeintField, TNumericField)
VEL_DECLARE_FIELD(TFloatField, TNumericField)
VEL_DECLARE_FIELD(TCurrencyField, TFloatField)
VEL_DECLARE_FIELD(TBCDField, TNumericField)
VEL_DECLARE_FIELD(TBooleanField, TField)
VEL_DECLARE_FIELD(TDateTimeField, TField)
VEL_DECLARE_FIELD(TDateField, TDateTimeField)
VEL_DECLARE_FIELD(TTimeField, TDateTimeField)
VEL_DECLARE_FIELD(TBinaryField, TField)
VEL_DECLARE_FIELD(TBytesField, TBinaryField)
VEL_DECLARE_FIELD(TVarBytesField, TBytesField)
VEL_DECLARE_FIELD(TBlobField, TField)
VEL_DECLARE_FIELD(TMemoField, TBlobField)
VEL_DECLARE_FIELD(TGraphicField, TBlobField)
VEL_DECLARE_FIELD(TFIBMemoField, TMemoField)
VEL_DECLARE_FIELD(TObjectField, TField)
VEL_DECLARE_FIELD(TADTField, TObjectField)
VEL_DECLARE_FIELD(TArrayField, TObjectField)
VEL_DECLARE_FIELD(TDataSetField, TObjectField)
VEL_DECLARE_FIELD(TReferenceField, TDataSetField)
VEL_DECLARE_FIELD(TAggregateField, TField)
VEL_DECLARE_FIELD(TVariantField, TField)
VEL_DECLARE_FIELD(TInterfaceField, TField)
VEL_DECLARE_FIELD(TIDispatchField, TInterfaceField)

// The fields of a data set, in column order; names match without regard to case.
class TFields {
public:
    int Count() const { return int(FList.size()); }
    TField *Fields(int Index) const;
    TField *operator[](int Index) const { return Fields(Index); }
    TField *FindField(const QString &FieldName) const;
    // EDatabaseError "Field 'X' not found" when there is none.
    TField *FieldByName(const QString &FieldName) const;
    const QList<TField *> &List() const { return FList; }

private:
    friend class TDataSet;
    friend class TField;
    QList<TField *> FList;
    QString FOwnerName;
};

// Every field class a stream may name (the data-set field classes, in registration order).
QList<TClass> FieldClasses();

} // namespace vel
