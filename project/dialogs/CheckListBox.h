#pragma once
// A list box whose entries carry a tick each (the package list of the project properties).
#include "platform/forms/StdCtrls.h"
#include <functional>

namespace vel {

class TCheckListBox : public TListBox {
    VEL_CLASS(TCheckListBox, TListBox)

public:
    explicit TCheckListBox(TComponent *AOwner) : TListBox(AOwner) {}
    bool Checked(int Index) const { return FChecked.value(Index, false); }
    void SetChecked(int Index, bool Value);
    // Keeps the ticks in step when entries go.
    void DeleteEntry(int Index);
    void ClearEntries();

    // A person ticked or unticked an entry.
    std::function<void(int Index)> OnClickCheck;
    // A person clicked an entry.
    std::function<void(int Index)> OnClickEntry;

protected:
    QWidget *CreatePeerWidget(QWidget *ParentWidget) override;
    void UpdatePeer() override;

private:
    QList<bool> FChecked;
};

} // namespace vel
