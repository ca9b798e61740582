// The receipt's visit, sale lines and articles: comparing and copying them.
#include "devices/fiscal/ReceiptModel.h"
#include "platform/rtl/SysUtils.h"
#include <cmath>

namespace vel {

// Keeps a visit's sale lines and provides the comparing and copying that tie them to programmed
// articles. The visit owns its lines, so a pointer from AddItem or Items stays good until that
// line is deleted or the visit is cleared, even while others are added. The comparisons all end in
// one test of price and name.
bool TVisit::Clear()
{
    FTotal = FSubTotalSum = FSubTotalPercent = 0;
    FPaymentType = u'-';
    FComment.clear();
    FBlock.reset();
    FItems.clear();
    return true;
}

TItem *TVisit::Items(int Index) const
{
    if (Index < 0 || Index >= ItemCount())
        throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), {Index}));
    return FItems[size_t(Index)].get();
}

TItem *TVisit::AddItem()
{
    FItems.push_back(std::make_unique<TItem>());
    return FItems.back().get();
}

void TVisit::DeleteItem(int Index)
{
    // The check must come first, since erase with a bad index is undefined.
    Items(Index); // raises for a bad index
    FItems.erase(FItems.begin() + Index);
}

namespace {
int ComparePriceAndName(double APriceA, const QString &ANameA, double APriceB, const QString &ANameB)
{
    // Unequal pairs give -1 in either order, so the result cannot be used for sorting.
    return std::fabs(APriceA - APriceB) < 0.00001 && AnsiUpperCase(ANameA) == AnsiUpperCase(ANameB) ? 0 : -1;
}
} // namespace

int CompareItems(const TItem *A, const TItem *B)
{
    return ComparePriceAndName(A->FFPrice, A->FName, B->FFPrice, B->FName);
}

int CompareItems(const TArticle *A, const TArticle *B)
{
    return ComparePriceAndName(A->FPrice, A->FName, B->FPrice, B->FName);
}

int CompareItems(const TItem *A, const TArticle *B)
{
    return ComparePriceAndName(A->FFPrice, A->FName, B->FPrice, B->FName);
}

int CompareItems(const TArticle *A, const TItem *B) { return CompareItems(B, A); }

bool CopyItemFromTo(const TItem *Source, TItem *&Dest)
{
    // Dest must already point to an object; nothing is allocated here.
    if (!Source || !Dest)
        return false;
    Dest->FTypeOfPayment = Source->FTypeOfPayment;
    Dest->FGroup = Source->FGroup;
    Dest->FCode = Source->FCode;
    Dest->FFPrice = Source->FFPrice;
    Dest->FDiscountSum = Source->FDiscountSum;
    Dest->FDiscountPercent = Source->FDiscountPercent;
    Dest->FName = Source->FName;
    Dest->FQuantity = Source->FQuantity;
    Dest->FBlock = Source->FBlock;
    return true;
}

bool CopyItemToArticle(const TItem *Source, TArticle *&Dest)
{
    if (!Source || !Dest)
        return false;
    // FBlock and FInUse of the article are left as they were.
    Dest->FNumber = Source->FCode;
    Dest->FPrice = Source->FFPrice;
    Dest->FName = Source->FName;
    return true;
}

} // namespace vel
