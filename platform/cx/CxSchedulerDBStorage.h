#pragma once
// Scheduler events kept in a data set, one row per stored event (patterns, exceptions and
// custom occurrences are rows too). The field names are settings; a field the data set
// lacks is a field the storage does not keep (ID, Start and Finish are needed).
#include "platform/cx/CxSchedulerStorage.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"

namespace vel {


struct TcxSchedulerDBStorageFieldNames {
    QString ID = QStringLiteral("ID");
    QString Caption = QStringLiteral("CAPTION");
    QString Location = QStringLiteral("LOCATION");
    QString Message = QStringLiteral("MESSAGE");
    QString Start = QStringLiteral("EVENTSTART");
    QString Finish = QStringLiteral("EVENTFINISH");
    QString AllDay = QStringLiteral("ALLDAY");        // 0 or 1
    QString State = QStringLiteral("STATE");
    QString LabelColor = QStringLiteral("LABELCOLOR");
    QString Reminder = QStringLiteral("REMINDER");    // 0 or 1
    QString ReminderMinutes = QStringLiteral("REMINDERMINUTES");
    QString ResourceID = QStringLiteral("RESOURCEID"); // the IDs joined by ";"
    QString EventType = QStringLiteral("EVENTTYPE");
    QString RecurrenceInfo = QStringLiteral("RECURRENCEINFO"); // TcxSchedulerEventRecurrenceInfo::AsText
    QString ParentID = QStringLiteral("PARENTID");
    QString RecurrenceIndex = QStringLiteral("RECURRENCEINDEX");
};

class TcxSchedulerDBStorage : public TcxCustomSchedulerStorage {
    VEL_CLASS(TcxSchedulerDBStorage, TcxCustomSchedulerStorage)
public:
    explicit TcxSchedulerDBStorage(TComponent *AOwner) : TcxCustomSchedulerStorage(AOwner) {}

    TDataSet *DataSet() const { return FDataSet; }
    // Reads the data set's rows when it is open.
    void SetDataSet(TDataSet *Value);
    // What a form stream names: the events are read whenever its data set opens.
    TDataSource *DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource *Value);
    TcxSchedulerDBStorageFieldNames FieldNames;

    bool IsActive() const override;
    bool IsCaptionAvailable() const override { return HasField(FieldNames.Caption); }
    bool IsLabelColorAvailable() const override { return HasField(FieldNames.LabelColor); }
    bool IsLocationAvailable() const override { return HasField(FieldNames.Location); }
    bool IsMessageAvailable() const override { return HasField(FieldNames.Message); }
    bool IsRecurrenceAvailable() const override;
    bool IsReminderAvailable() const override;
    bool IsStateAvailable() const override { return HasField(FieldNames.State); }
    // Reopens the data set and reads every row again.
    void FullRefresh() override;

protected:
    void StoreEvent(TcxSchedulerEvent *Event, bool IsNew) override;
    void RemoveEvent(TcxSchedulerEvent *Event) override;

private:
    bool HasField(const QString &Name) const;
    void ReadRows();
    std::unique_ptr<TcxSchedulerEvent> ReadRow();
    void WriteRow(const TcxSchedulerEvent *Event);
    QPointer<TDataSet> FDataSet;
    // Follows the data source's data set as it opens and closes.
    class TSourceLink : public TDataLink {
    public:
        explicit TSourceLink(TcxSchedulerDBStorage *Storage) : FStorage(Storage) {}

    protected:
        void ActiveChanged() override;

    private:
        TcxSchedulerDBStorage *FStorage;
    };
    TSourceLink FLink{this};
    bool FRefreshing = false;
};

} // namespace vel
