#pragma once
// The files of a project as a scripter sees them: a short name (what a uses
// clause names), the file and the file system it lies on.
#include <QList>
#include <QString>

namespace vel {

struct TIDEObjectItem {
    QString ShortName;
    QString FileName;
    QString FilerID;
};

class TIDEObjectList {
public:
    void Add(const QString &ShortName, const QString &FileName, const QString &FilerID = QString())
    {
        FItems.append({ShortName, FileName, FilerID});
    }
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    const TIDEObjectItem &Items(int Index) const { return FItems.at(Index); }
    // The first entry whose short name equals Name without regard to case.
    const TIDEObjectItem *FindShortName(const QString &Name) const
    {
        for (const TIDEObjectItem &item : FItems)
            if (item.ShortName.compare(Name, Qt::CaseInsensitive) == 0)
                return &item;
        return nullptr;
    }

private:
    QList<TIDEObjectItem> FItems;
};

} // namespace vel
