// The history lives as comma text in one value, as the class library's string lists do.
#include "ide/desktop/HistoryEdit.h"
#include "ide/desktop/IdeRegistry.h"
#include <QLineEdit>

namespace vel {

namespace {

QString ValuePath(const QString &Name)
{
    return QStringLiteral("History\\") + Name;
}

} // namespace

THistoryEdit::THistoryEdit(const QString &HistoryName, QWidget *Parent) : QComboBox(Parent), FName(HistoryName)
{
    setObjectName(HistoryName);
    setEditable(true);
    // Enter runs what was typed; the list changes only through Remember.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxCount(MaxItems);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    QStringList items = FromCommaText(IDEReadString(ValuePath(FName)));
    items.removeAll(QString());
    addItems(items.mid(0, MaxItems));
    setCurrentIndex(-1);
    clearEditText();
    connect(lineEdit(), &QLineEdit::returnPressed, this, &THistoryEdit::returnPressed);
}

void THistoryEdit::Remember()
{
    const QString entry = currentText();
    if (entry.trimmed().isEmpty())
        return;
    QStringList items;
    for (int i = 0; i < count(); ++i)
        if (itemText(i) != entry)
            items << itemText(i);
    items.prepend(entry);
    items = items.mid(0, MaxItems);
    clear();
    addItems(items);
    setCurrentIndex(-1);
    setEditText(entry);
    IDEWriteString(ValuePath(FName), ToCommaText(items));
}

} // namespace vel
