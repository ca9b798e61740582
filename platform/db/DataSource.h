#pragma once
// TDataSource: what connects data-aware controls, detail data sets and actions to a data
// set. A data link is the receiving side: it hears about scrolling, changed rows, states
// and opening or closing of the data set behind the source.
#include "platform/db/DataSet.h"

namespace vel {

VEL_EVENT(TDataChangeEvent, void(TObject *Sender, TField *Field))

class TDataSource;

class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *Value);
    TDataSet *DataSet() const;
    bool Active() const;

protected:
    friend class TDataSource;
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() {}
    virtual void DataSetScrolled() { DataSetChanged(); }
    virtual void RecordChanged(TField *Field) {}
    virtual void StateChanged() {}
    // The data set is about to post: put edited text into the fields.
    virtual void UpdateData() {}

private:
    TDataSource *FDataSource = nullptr;
};

class TDataSource : public TComponent {
    VEL_CLASS(TDataSource, TComponent)

public:
    explicit TDataSource(TComponent *AOwner);
    ~TDataSource() override;

    TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool Value) { FAutoEdit = Value; }
    TDataSetState State() const;
    // Puts the data set into edit state when AutoEdit allows it.
    void Edit();

    TMethod FOnStateChange;
    TMethod FOnDataChange;
    TMethod FOnUpdateData;

    // For the data set and the links.
    void DataEvent(TDataEvent Event, TField *Field);
    void AddLink(TDataLink *Link);
    void RemoveLink(TDataLink *Link);

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    TDataSet *FDataSet = nullptr;
    bool FEnabled = true;
    bool FAutoEdit = true;
    QList<TDataLink *> FLinks;
};

} // namespace vel
