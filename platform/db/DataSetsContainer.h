#pragma once
// TDataSetsContainer: groups the data sets of a form or module (their Container). It hears
// every event of its data sets in one handler, OnDataSetEvent, and passes them on to its
// MasterContainer, so one place can watch all the data sets of an application.
#include "platform/db/DataSet.h"

namespace vel {

VEL_EVENT(TOnDataSetEvent, void(TComponent *DataSet, TKindDataSetEvent Event))

class TDataSetsContainer : public TComponent {
    VEL_CLASS(TDataSetsContainer, TComponent)

public:
    explicit TDataSetsContainer(TComponent *AOwner);
    ~TDataSetsContainer() override;

    // Off: the events of the data sets are not reported (nor passed to the master).
    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }
    TDataSetsContainer *MasterContainer() const { return FMasterContainer; }
    void SetMasterContainer(TDataSetsContainer *Value);
    // Published typed as a component: a class record cannot be built from itself.
    TComponent *MasterContainerRef() const { return FMasterContainer; }
    void SetMasterContainerRef(TComponent *Value);

    int DataSetCount() const { return int(FDataSets.size()); }
    TDataSet *DataSets(int Index) const;
    // Kept by the data sets' Container property.
    void AddDataSet(TDataSet *DataSet);
    void RemoveDataSet(TDataSet *DataSet);

    // An event of one of the data sets (or of a container that has this one as master).
    void DataSetEvent(TDataSet *DataSet, TKindDataSetEvent Event);

    TMethod FOnDataSetEvent;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    bool FActive = true;
    TDataSetsContainer *FMasterContainer = nullptr;
    QList<TDataSet *> FDataSets;
};

} // namespace vel
