#pragma once
// The receipt sold at the fiscal printer: a visit (TVisit) with its sale lines (TItem), the
// articles programmed for the printer (TArticle), and the functions that compare and copy
// them.
#include "platform/rtl/Classes.h"
#include <QByteArray>
#include <QChar>
#include <QString>
#include <memory>
#include <vector>

namespace vel {

// A memory block a caller attaches to an item, article or visit; freed with the last holder.
using TAttachedBlock = std::shared_ptr<QByteArray>;

class TItem : public TPersistent {
public:
    QString ClassName() const override { return QStringLiteral("TItem"); }

    QChar FTypeOfPayment;
    qint32 FGroup = 0;
    qint32 FCode = 0; // article code; also logged as the item number
    double FFPrice = 0;
    double FDiscountSum = 0;
    double FDiscountPercent = 0;
    QString FName;
    double FQuantity = 0;
    TAttachedBlock FBlock;
};

class TArticle : public TPersistent {
public:
    QString ClassName() const override { return QStringLiteral("TArticle"); }

    qint32 FNumber = 0; // in the printer's numbering
    double FPrice = 0;
    QString FName;
    TAttachedBlock FBlock;
    bool FInUse = false; // a visit item matches the article
};

class TVisit : public TPersistent {
public:
    TVisit() = default;
    ~TVisit() override { Clear(); }
    QString ClassName() const override { return QStringLiteral("TVisit"); }

    // Everything back to an empty receipt: amounts 0, payment type "-", no comment, no
    // block, no items. Always true.
    bool Clear();

    double Total() const { return FTotal; }
    double GetTotal() const { return FTotal; }
    void SetTotal(double v) { FTotal = v; }
    double SubTotalSum() const { return FSubTotalSum; }
    void SetSubTotalSum(double v) { FSubTotalSum = v; }
    double SubTotalPercent() const { return FSubTotalPercent; }
    void SetSubTotalPercent(double v) { FSubTotalPercent = v; }
    QChar PaymentType() const { return FPaymentType; }
    void SetPaymentType(QChar v) { FPaymentType = v; }
    QString Comment() const { return FComment; }
    void SetComment(const QString &v) { FComment = v; }
    const TAttachedBlock &Block() const { return FBlock; }
    void SetBlock(TAttachedBlock v) { FBlock = std::move(v); }

    // The sale lines in order, owned by the visit.
    int ItemCount() const { return int(FItems.size()); }
    TItem *Items(int Index) const;
    TItem *AddItem();
    void DeleteItem(int Index);

private:
    double FTotal = 0;
    double FSubTotalSum = 0;
    double FSubTotalPercent = 0;
    QChar FPaymentType;
    QString FComment;
    TAttachedBlock FBlock;
    std::vector<std::unique_ptr<TItem>> FItems;
};

// 0 when the prices differ by less than 0.00001 and the names are equal ignoring case; -1 otherwise.
int CompareItems(const TItem *A, const TItem *B);
int CompareItems(const TArticle *A, const TArticle *B);
int CompareItems(const TItem *A, const TArticle *B);
int CompareItems(const TArticle *A, const TItem *B);

// Copies every field of Source into Dest (the attached block is then shared); false when
// either is missing.
bool CopyItemFromTo(const TItem *Source, TItem *&Dest);
// Article number := code, price := price, name := name; false when either is missing.
bool CopyItemToArticle(const TItem *Source, TArticle *&Dest);

} // namespace vel
