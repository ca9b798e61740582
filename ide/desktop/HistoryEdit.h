#pragma once
// THistoryEdit: a line to type in whose drop-down offers what was entered there before,
// newest first, kept in the environment's settings under the edit's name
// ("History\" + name), so that it is there again after a restart.
#include <QComboBox>

namespace vel {

class THistoryEdit : public QComboBox {
    Q_OBJECT

public:
    static constexpr int MaxItems = 20;

    THistoryEdit(const QString &HistoryName, QWidget *Parent = nullptr);

    QString text() const { return currentText(); }
    void setText(const QString &Text) { setEditText(Text); }
    // The text becomes the newest entry (once; a blank text is not kept) and is saved.
    void Remember();

signals:
    void returnPressed();

private:
    QString FName;
};

} // namespace vel
