#pragma once
// TpFIBQuery: one SQL statement run on a transaction, with named parameters; a select
// gives its rows one at a time through Fields and Next, an EXECUTE PROCEDURE its output row.
#include "platform/db/FIBStatement.h"
#include "platform/db/FIBTransaction.h"
#include "platform/db/FIBXSQLVAR.h"

namespace vel {

VEL_ENUM(TpFIBQueryOption, qoStartTransaction, qoAutoCommit)
VEL_SET(TpFIBQueryOptions, TpFIBQueryOption)

class TpFIBQuery : public TComponent, public TFIBClient {
    VEL_CLASS(TpFIBQuery, TComponent)

public:
    explicit TpFIBQuery(TComponent *AOwner);
    ~TpFIBQuery() override;

    TpFIBDatabase *Database() const { return FDatabase; }
    void SetDatabase(TpFIBDatabase *Value);
    TpFIBTransaction *Transaction() const { return FTransaction; }
    void SetTransaction(TpFIBTransaction *Value);
    TStrings *SQL() const { return FSQL; }
    void SetSQL(TStrings *Value) { FSQL->Assign(Value); }
    TpFIBQueryOptions Options() const { return FOptions; }
    void SetOptions(TpFIBQueryOptions Value) { FOptions = Value; }
    // Off: the text goes to the server as it stands (DDL with PSQL bodies).
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool Value);
    bool GoToFirstRecordOnExecute() const { return FGoToFirst; }
    void SetGoToFirstRecordOnExecute(bool Value) { FGoToFirst = Value; }

    void Prepare();
    bool Prepared() const { return FStatement.Prepared(); }
    // Runs the statement with the current parameter values.
    void ExecQuery();
    // Runs the statement once with these values for the parameters named.
    void ExecWP(const QStringList &ParamNames, const QList<Variant> &Values);
    void Close();
    bool Open() const { return FOpen; }
    void Next();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    int RowsAffected() { return FStatement.Prepared() ? FStatement.RowsAffected() : 0; }

    TFIBXSQLDA *Params() { return &FParams; }
    int ParamCount() const { return FParams.Count(); }
    TFIBXSQLVAR *ParamByName(const QString &Name) const { return FParams.ByName(Name); }
    TFIBXSQLVAR *FindParam(const QString &Name) const { return FParams.Find(Name); }
    TFIBXSQLDA *Fields() { return &FFields; }
    int FieldCount() const { return FFields.Count(); }
    TFIBXSQLVAR *FieldByName(const QString &Name) const { return FFields.ByName(Name); }
    TFIBXSQLVAR *FN(const QString &Name) const { return FieldByName(Name); }

    void DatabaseClosing() override;
    void TransactionEnding(TpFIBTransaction *Transaction) override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TpFIBTransaction *CheckTransaction();
    void SQLChanged();
    void Fetch();

    TpFIBDatabase *FDatabase = nullptr;
    TpFIBTransaction *FTransaction = nullptr;
    TStringList *FSQL;
    TpFIBQueryOptions FOptions;
    bool FParamCheck = true;
    bool FGoToFirst = true;
    TFIBStatement FStatement;
    TTransactionClients FClientOf;
    TFIBXSQLDA FParams;
    TFIBXSQLDA FFields;
    QStringList FColumnNames;
    bool FOpen = false;
    bool FEof = true;
    bool FBof = true;
};

} // namespace vel
