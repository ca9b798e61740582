// TCheckListBox: a list box with a tick per entry.
#include "project/dialogs/CheckListBox.h"
#include <QListWidget>

namespace vel {

// Keeps one tick per list entry beside the entries themselves and mirrors the ticks into a
// QListWidget. SetChecked, DeleteEntry and ClearEntries change the stored ticks; UpdatePeer copies
// them out to the widget, and a person's click comes back through itemChanged inside FromPeer.
// FChecked may be shorter than the list, and a missing value reads as unticked.
VEL_PUBLISHED(TCheckListBox) {}

void TCheckListBox::SetChecked(int Index, bool Value)
{
    // The ticks grow on demand: with one value stored, ticking entry 3 first appends false for 1,
    // 2 and 3.
    while (FChecked.size() <= Index)
        FChecked << false;
    FChecked[Index] = Value;
    if (FPeer && !UpdatingPeer())
        UpdatePeer();
}

void TCheckListBox::DeleteEntry(int Index)
{
    Items()->Delete(Index);
    if (Index < FChecked.size())
        FChecked.removeAt(Index);
    if (FPeer && !UpdatingPeer())
        UpdatePeer();
}

void TCheckListBox::ClearEntries()
{
    Items()->Clear();
    FChecked.clear();
    SetItemIndex(-1);
}

QWidget *TCheckListBox::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *list = static_cast<QListWidget *>(TListBox::CreatePeerWidget(ParentWidget));
    QObject::connect(list, &QListWidget::itemChanged, this, [this, list](QListWidgetItem *item) {
        if (UpdatingPeer())
            return;
        const int index = list->row(item);
        const bool checked = item->checkState() == Qt::Checked;
        // itemChanged also reports changes of text or icon, which leave the tick as it was.
        if (checked == Checked(index))
            return;
        FromPeer([&] {
            SetChecked(index, checked);
            if (OnClickCheck)
                OnClickCheck(index);
        });
    });
    QObject::connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem *item) {
        FromPeer([&] {
            if (OnClickEntry)
                OnClickEntry(list->row(item));
        });
    });
    return list;
}

void TCheckListBox::UpdatePeer()
{
    TListBox::UpdatePeer();
    auto *list = static_cast<QListWidget *>(FPeer.data());
    // Without the guard, setting flags and ticks here would come back through itemChanged as
    // clicks.
    PeerUpdateGuard guard(this);
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Checked(i) ? Qt::Checked : Qt::Unchecked);
    }
}

} // namespace vel
