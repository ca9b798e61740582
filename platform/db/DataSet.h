#pragma once
// TDataSet: rows of a query held in memory, fetched as the cursor moves, with the states of
// the class library (inactive, browse, edit, insert), navigation, Locate, fields by name,
// cached updates and the link to data sources. Descendants say where rows come from and
// how a change reaches the database.
#include "platform/db/Field.h"
#include "platform/db/RowStore.h"
#include <memory>
#include <vector>

namespace vel {

class TDataSource;

// What a data set tells its data sources.
enum class TDataEvent { DataSetChange, DataSetScroll, RecordChange, FieldChange, UpdateState, UpdateRecord, ActiveChange };

class TDataSet : public TComponent {
    VEL_CLASS(TDataSet, TComponent)

public:
    explicit TDataSet(TComponent *AOwner);
    ~TDataSet() override;

    // ---- opening ----
    bool Active() const { return FState != dsInactive; }
    // The published value: while designed, the one kept for the running application.
    bool ActiveValue() const { return Active() || (ComponentState().Contains(csDesigning) && FStreamedActive); }
    void SetActive(bool Value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return FState; }

    // ---- fields ----
    TFields *Fields() { return &FFields; }
    int FieldCount() const { return FFields.Count(); }
    TField *FindField(const QString &FieldName) const { return FFields.FindField(FieldName); }
    TField *FieldByName(const QString &FieldName) const { return FFields.FieldByName(FieldName); }
    // "A;B" names several fields: the value is then an array of their values.
    Variant FieldValues(const QString &FieldNames) const;
    void SetFieldValues(const QString &FieldNames, const Variant &Value);

    // ---- navigation ----
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int Distance);
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    bool IsEmpty();
    // Fetches every row to count them.
    int RecordCount();
    // 1-based; 0 when there is no current row (empty, or a row being inserted).
    int RecNo() const;
    void SetRecNo(int Value);
    // Finds the first row whose fields named (";" between names) hold the values; it becomes
    // the current row. Text compares exactly unless the options say otherwise.
    bool Locate(const QString &KeyFields, const Variant &KeyValues, TLocateOptions Options = {});
    // The values of ResultFields in the first row that matches, without moving; Null if none.
    Variant Lookup(const QString &KeyFields, const Variant &KeyValues, const QString &ResultFields);

    // ---- editing ----
    virtual bool CanModify() const { return Active(); }
    bool Modified() const { return FModified; }
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Posts an edit in progress (the class library does this before moving).
    void CheckBrowseMode();
    // Reads the current row again from the database (or the whole data set).
    virtual void Refresh();

    // ---- cached updates ----
    bool CachedUpdates() const { return FCachedUpdates; }
    void SetCachedUpdates(bool Value);
    bool UpdatesPending() const;
    TUpdateStatus UpdateStatus() const;
    // Writes every cached change to the database; with DontChangeCacheFlags the rows keep
    // their flags until CommitUpdToCach, so a failed transaction can be applied again.
    void ApplyUpdToBase(bool DontChangeCacheFlags = true);
    // Takes the cached changes as what the database holds.
    void CommitUpdToCach();
    void ApplyUpdates();
    void CommitUpdates() { CommitUpdToCach(); }
    // Drops every cached change: rows come back as they were fetched.
    void CancelUpdates();

    // ---- rows for views that show many rows without moving the cursor ----
    // Reads rows until the 0-based Row exists; false when the data set has fewer rows.
    bool FetchRow(int Row) { return EnsureRow(Row); }
    int FetchedRowCount() const { return int(FRows.Size()); }
    bool AllRowsFetched() const { return FAllFetched; }
    // A field's value in a row read so far (0-based); the current row shows its edit.
    Variant RowFieldValue(int Row, const TField *Field) const;

    // ---- data-aware controls ----
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    void AddDataSource(TDataSource *Source);
    void RemoveDataSource(TDataSource *Source);

    // ---- for fields ----
    Variant GetFieldValue(const TField *Field) const;
    void SetFieldValue(TField *Field, const Variant &Value);
    Variant GetOldFieldValue(const TField *Field) const;

    TMethod FBeforeOpen, FAfterOpen, FBeforeClose, FAfterClose;
    TMethod FBeforeInsert, FAfterInsert, FBeforeEdit, FAfterEdit, FBeforePost, FAfterPost;
    TMethod FBeforeCancel, FAfterCancel, FBeforeDelete, FAfterDelete, FBeforeScroll, FAfterScroll;
    TMethod FOnNewRecord;

protected:
    // A column of the rows and the field class that shows it.
    struct TColumnDef {
        QString Name;
        QString Origin;
        TClass FieldClass = nullptr;
        qint32 Size = 0;
        bool Required = false;
    };

    // Opens the source; the columns of its rows.
    virtual std::vector<TColumnDef> InternalOpen() = 0;
    // The next row of the source; false when there are no more.
    virtual bool InternalFetch(std::vector<Variant> &Values) = 0;
    virtual void InternalClose() = 0;
    // Writes one change to the database. Old is null for an insert.
    virtual void InternalInsert(TRecordData &Record) = 0;
    virtual void InternalUpdate(TRecordData &Record, const std::vector<Variant> &Old) = 0;
    virtual void InternalDelete(const TRecordData &Record) = 0;
    // After a change that was not cached reached the database.
    virtual void AfterWrite(TRecordData &Record) {}
    // After AfterPost.
    virtual void Posted(bool Inserted) {}
    // Fills a new row before OnNewRecord.
    virtual void InitNewRecord() {}
    virtual void DataEvent(TDataEvent Event, TField *Field = nullptr);

    // Fetches rows until index i exists (or there are none left).
    bool EnsureRow(int i);
    void FetchAll();
    bool AllFetched() const { return FAllFetched; }
    // The row shown now (the edit buffer while editing), null when there is none.
    const std::vector<Variant> *ActiveValues() const;
    TRecordData *CurrentRecord() const;
    void CheckActive() const;
    // Reopens keeping the position (by row number).
    void Reopen();
    // Changes the current row's stored values (a refresh).
    void ReplaceCurrentValues(const std::vector<Variant> &Values);
    void Loaded() override;
    void Notification(TComponent *AComponent, TOperation Operation) override;
    void GetChildren(const TGetChildProc &Proc, TComponent *Root) override;
    // Every event of the data set, after its handler (a container listens here).
    virtual void DataSetEvent(TKindDataSetEvent Kind) {}

private:
    void CreateFields(const std::vector<TColumnDef> &Columns);
    // Binds the designed fields to the result columns of their names.
    void BindFields(const std::vector<TColumnDef> &Columns);
    // At Close: the fields made at Open go, designed ones stay unbound.
    void ReleaseFields();
    void DestroyFields();
    void SetState(TDataSetState Value);
    void MoveTo(int Index);
    void BeginNewRecord(bool AtEnd);
    void DoPost();
    bool RowMatches(int Row, const QList<TField *> &Fields, const QList<Variant> &Values,
                    TLocateOptions Options) const;
    int FindRow(const QString &KeyFields, const Variant &KeyValues, TLocateOptions Options, int From);
    void Event(const TMethod &Handler, TKindDataSetEvent Kind);

    TDataSetState FState = dsInactive;
    TFields FFields;
    bool FDefaultFields = false; // the fields were made from the result at Open
    int FColumnCount = 0;
    mutable TRowStore FRows; // reading a row may unpack it
    std::vector<TRecordPtr> FDeletedCache;
    int FCurrent = -1;
    bool FBof = true;
    bool FEof = true;
    bool FAllFetched = true;
    bool FModified = false;
    bool FCachedUpdates = false;
    bool FStreamedActive = false;
    std::vector<Variant> FEditBuffer;
    int FInsertAt = -1;
    int FDisableCount = 0;
    bool FChangedWhileDisabled = false;
    QList<TDataSource *> FDataSources;
};

} // namespace vel
