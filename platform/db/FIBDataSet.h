#pragma once
// TpFIBDataSet: a data set over Firebird. SelectSQL gives the rows (read on Transaction);
// InsertSQL, UpdateSQL and DeleteSQL write a posted change (on UpdateTransaction), and
// RefreshSQL reads one row again. In those statements ":NAME" (or ":NEW_NAME") is the
// row's value of field NAME and ":OLD_NAME" the value before the change. With a master
// DataSource, parameters of SelectSQL named like a master field take that field's value,
// and the rows are read again when the master moves to another row.
#include "platform/db/DataSet.h"
#include "platform/db/DataSetsContainer.h"
#include "platform/db/DataSource.h"
#include "platform/db/FIBStatement.h"
#include "platform/db/FIBTransaction.h"
#include "platform/db/FIBXSQLVAR.h"

namespace vel {

class TBasicAction;

VEL_ENUM(TpFIBDsOption, poRefreshAfterPost, poStartTransaction)
VEL_SET(TpFIBDsOptions, TpFIBDsOption)

class TpFIBDataSet : public TDataSet, public TFIBClient {
    VEL_CLASS(TpFIBDataSet, TDataSet)

public:
    explicit TpFIBDataSet(TComponent *AOwner);
    ~TpFIBDataSet() override;

    TpFIBDatabase *Database() const { return FDatabase; }
    void SetDatabase(TpFIBDatabase *Value);
    TpFIBTransaction *Transaction() const { return FTransaction; }
    void SetTransaction(TpFIBTransaction *Value);
    TpFIBTransaction *UpdateTransaction() const { return FUpdateTransaction; }
    void SetUpdateTransaction(TpFIBTransaction *Value);
    TStrings *SelectSQL() const { return FSelectSQL; }
    void SetSelectSQL(TStrings *Value) { FSelectSQL->Assign(Value); }
    TStrings *InsertSQL() const { return FInsertSQL; }
    void SetInsertSQL(TStrings *Value) { FInsertSQL->Assign(Value); }
    TStrings *UpdateSQL() const { return FUpdateSQL; }
    void SetUpdateSQL(TStrings *Value) { FUpdateSQL->Assign(Value); }
    TStrings *DeleteSQL() const { return FDeleteSQL; }
    void SetDeleteSQL(TStrings *Value) { FDeleteSQL->Assign(Value); }
    TStrings *RefreshSQL() const { return FRefreshSQL; }
    void SetRefreshSQL(TStrings *Value) { FRefreshSQL->Assign(Value); }
    // The master of a detail data set.
    TDataSource *DataSource() const { return FMasterLink.DataSource(); }
    void SetDataSource(TDataSource *Value);
    // Commits the update transaction after every change that is not cached.
    bool AutoCommit() const { return FAutoCommit; }
    void SetAutoCommit(bool Value) { FAutoCommit = Value; }
    TpFIBDsOptions Options() const { return FOptions; }
    void SetOptions(TpFIBDsOptions Value) { FOptions = Value; }
    // The key: field names (";" between them) and the generator a new row takes its key from.
    QString KeyFields() const { return FKeyFields; }
    void SetKeyFields(const QString &Value) { FKeyFields = Value; }
    QString GeneratorName() const { return FGeneratorName; }
    void SetGeneratorName(const QString &Value) { FGeneratorName = Value; }
    // Continuous entry: a posted new row is followed by a new one, made by running
    // CycleAppendAction when there is one (so its checks and events run), else by Append.
    bool CycleAppend() const { return FCycleAppend; }
    void SetCycleAppend(bool Value) { FCycleAppend = Value; }
    TBasicAction *CycleAppendAction() const { return FCycleAppendAction; }
    void SetCycleAppendAction(TBasicAction *Value);
    // The container that hears this data set's events.
    TDataSetsContainer *Container() const { return FContainer; }
    void SetContainer(TDataSetsContainer *Value);

    TFIBXSQLDA *Params() { return &FParams; }
    TFIBXSQLVAR *ParamByName(const QString &Name) const { return FParams.ByName(Name); }
    TFIBXSQLVAR *FindParam(const QString &Name) const { return FParams.Find(Name); }
    // The first field of KeyFields; EDatabaseError when none is set or it is not there.
    TField *KeyField() const;
    // The column of the table a field comes from ("NAME" for "G.NAME AS GOODSNAME"), for
    // conditions the application adds to the SQL.
    QString SQLFieldName(const QString &FieldName) const;
    bool CanModify() const override;
    // The current row read again through RefreshSQL (the whole data set without it).
    void Refresh() override;
    // Every row read again, keeping the position.
    void FullRefresh();

    void DatabaseClosing() override;
    void TransactionEnding(TpFIBTransaction *Transaction) override;

protected:
    std::vector<TColumnDef> InternalOpen() override;
    bool InternalFetch(std::vector<Variant> &Values) override;
    void InternalClose() override;
    void InternalInsert(TRecordData &Record) override;
    void InternalUpdate(TRecordData &Record, const std::vector<Variant> &Old) override;
    void InternalDelete(const TRecordData &Record) override;
    void AfterWrite(TRecordData &Record) override;
    void InitNewRecord() override;
    void Posted(bool Inserted) override;
    void DataSetEvent(TKindDataSetEvent Kind) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    class TMasterLink : public TDataLink {
    public:
        explicit TMasterLink(TpFIBDataSet *Owner) : FOwner(Owner) {}

    protected:
        void ActiveChanged() override { FOwner->MasterChanged(); }
        void DataSetChanged() override { FOwner->MasterChanged(); }
        void RecordChanged(TField *) override { FOwner->MasterChanged(); }

    private:
        TpFIBDataSet *FOwner;
    };

    TpFIBDatabase *CheckDatabase() const;
    TpFIBTransaction *ReadTransaction() const;
    TpFIBTransaction *WriteTransaction() const;
    TpFIBTransaction *StartedTransaction(TpFIBTransaction *ATransaction) const;
    Variant MasterValue(const QString &Name, bool &Found) const;
    std::vector<Variant> SelectValues() const;
    std::vector<Variant> RowValues(const TFIBStatement &Statement, const QString &What, const std::vector<Variant> &New,
                                   const std::vector<Variant> &Old) const;
    void Write(TFIBStatement &Statement, TStrings *SQL, const QString &What, const std::vector<Variant> &New,
               const std::vector<Variant> &Old);
    // The current row as RefreshSQL reads it, or false when it finds none.
    bool ReadRow(const std::vector<Variant> &Values, std::vector<Variant> &Row);
    void MasterChanged();
    void CommitIfAuto();
    void SQLChanged();
    // The position of a result column in the rows, -1 when there is none of that name.
    int ColumnIndex(const QString &Name) const;

    TpFIBDatabase *FDatabase = nullptr;
    TpFIBTransaction *FTransaction = nullptr;
    TpFIBTransaction *FUpdateTransaction = nullptr;
    TStringList *FSelectSQL;
    TStringList *FInsertSQL;
    TStringList *FUpdateSQL;
    TStringList *FDeleteSQL;
    TStringList *FRefreshSQL;
    TMasterLink FMasterLink{this};
    bool FAutoCommit = false;
    TpFIBDsOptions FOptions{poRefreshAfterPost, poStartTransaction};
    QString FKeyFields;
    QString FGeneratorName;
    bool FCycleAppend = false;
    TBasicAction *FCycleAppendAction = nullptr;
    TDataSetsContainer *FContainer = nullptr;
    TFIBXSQLDA FParams;
    TFIBStatement FSelect{QStringLiteral("SelectSQL")};
    TFIBStatement FInsert{QStringLiteral("InsertSQL")};
    TFIBStatement FUpdate{QStringLiteral("UpdateSQL")};
    TFIBStatement FDelete{QStringLiteral("DeleteSQL")};
    TFIBStatement FRefresh{QStringLiteral("RefreshSQL")};
    TFIBStatement FGenerator{QStringLiteral("generator")};
    std::vector<Variant> FOpenParams;
    TTransactionClients FClientOf;
};

} // namespace vel
