// The receipt model: comparing items and articles, copying between them, clearing a visit.
#include "devices/fiscal/ReceiptModel.h"
#include <gtest/gtest.h>

namespace vel::test {
namespace {

void Fill(TItem &i, double price, const QString &name)
{
    i.FFPrice = price;
    i.FName = name;
}

TEST(ReceiptModel, CompareItemsByPriceAndNameIgnoringCase)
{
    // Price decides first and the name only when prices count as equal. The tolerance lies between
    // 0.000001, which is still equal, and 0.00002, which is not. Names are compared without case,
    // Cyrillic included, and a name that is the beginning of the other sorts before it.
    struct Case {
        double PriceA;
        QString NameA;
        double PriceB;
        QString NameB;
        int Result;
    } cases[] = {
        {10.00, QStringLiteral("Хлеб"), 10.000001, QStringLiteral("хЛЕБ"), 0},
        {10.00, QStringLiteral("Milk"), 10.01, QStringLiteral("Milk"), -1},
        {10.00, QStringLiteral("Milk"), 10.00002, QStringLiteral("Milk"), -1},
        {5.5, QStringLiteral("Milk"), 5.5, QStringLiteral("Milk 1L"), -1},
        {0, QString(), 0, QString(), 0},
    };
    for (const Case &c : cases) {
        TItem a, b;
        Fill(a, c.PriceA, c.NameA);
        Fill(b, c.PriceB, c.NameB);
        // The article holds the B side and artA below the A side, so one table serves every
        // pairing of the two types.
        TArticle art;
        art.FPrice = c.PriceB;
        art.FName = c.NameB;
        TArticle artA;
        artA.FPrice = c.PriceA;
        artA.FName = c.NameA;
        EXPECT_EQ(CompareItems(&a, &b), c.Result) << c.NameA.toStdString();
        EXPECT_EQ(CompareItems(&a, &art), c.Result);
        // The article comes first here, yet the expected sign is unchanged: the result still tells
        // how the item stands to the article. For 10.00 against 10.01 it is -1 in both argument
        // orders.
        EXPECT_EQ(CompareItems(&art, &a), c.Result);
        EXPECT_EQ(CompareItems(&artA, &art), c.Result);
    }
}

TEST(ReceiptModel, CopiesEveryFieldAndSharesTheBlock)
{
    TItem source;
    Fill(source, 12.5, QStringLiteral("Сыр"));
    // Each field gets a value that differs from the others, so two fields swapped by the copy
    // would show up.
    source.FTypeOfPayment = u'P';
    source.FGroup = 2;
    source.FCode = 17;
    source.FDiscountSum = 1;
    source.FDiscountPercent = 5;
    source.FQuantity = 0.75;
    source.FBlock = std::make_shared<QByteArray>("data");
    auto target = std::make_unique<TItem>();
    TItem *dest = target.get();
    ASSERT_TRUE(CopyItemFromTo(&source, dest));
    EXPECT_EQ(dest->FTypeOfPayment, u'P');
    EXPECT_EQ(dest->FGroup, 2);
    EXPECT_EQ(dest->FCode, 17);
    EXPECT_EQ(dest->FFPrice, 12.5);
    EXPECT_EQ(dest->FDiscountSum, 1);
    EXPECT_EQ(dest->FDiscountPercent, 5);
    EXPECT_EQ(dest->FName, QStringLiteral("Сыр"));
    EXPECT_EQ(dest->FQuantity, 0.75);
    // This compares the pointers, not the bytes: both items must share one block.
    EXPECT_EQ(dest->FBlock, source.FBlock);
    source.FBlock.reset(); // the copy keeps the block alive on its own
    EXPECT_EQ(*dest->FBlock, QByteArray("data"));

    TArticle article;
    TArticle *art = &article;
    // The article is made from the copy, not the source, so the values have passed through both
    // functions. FCode arrives as FNumber and FFPrice as FPrice, while FInUse stays false.
    ASSERT_TRUE(CopyItemToArticle(dest, art));
    EXPECT_EQ(article.FNumber, 17);
    EXPECT_EQ(article.FPrice, 12.5);
    EXPECT_EQ(article.FName, QStringLiteral("Сыр"));
    EXPECT_FALSE(article.FInUse);

    // A null at either end makes the copy return false and leaves nothing to catch.
    TItem *none = nullptr;
    TArticle *noArticle = nullptr;
    EXPECT_FALSE(CopyItemFromTo(&source, none));
    EXPECT_FALSE(CopyItemFromTo(nullptr, dest));
    EXPECT_FALSE(CopyItemToArticle(&source, noArticle));
}

TEST(ReceiptModel, ClearEmptiesTheVisit)
{
    // Clearing a visit without items succeeds too, and the payment type '-' marks that none has
    // been chosen.
    TVisit empty;
    EXPECT_TRUE(empty.Clear());
    EXPECT_EQ(empty.PaymentType(), u'-');

    // Every field checked after Clear first gets a value other than its cleared one, so a field
    // that Clear forgets cannot pass unnoticed.
    TVisit visit;
    visit.SetTotal(100);
    visit.SetSubTotalSum(1);
    visit.SetSubTotalPercent(2);
    visit.SetPaymentType(u'N');
    visit.SetComment(QStringLiteral("Спасибо"));
    visit.SetBlock(std::make_shared<QByteArray>("b"));
    visit.AddItem()->FName = QStringLiteral("a");
    visit.AddItem()->FName = QStringLiteral("b");
    ASSERT_EQ(visit.ItemCount(), 2);
    EXPECT_EQ(visit.Items(1)->FName, QStringLiteral("b"));
    EXPECT_EQ(visit.GetTotal(), 100);
    // With two items the valid indexes are 0 and 1; the first one past the end raises instead of
    // returning null.
    EXPECT_THROW(visit.Items(2), EListError);
    // Deleting closes the gap, so the item that was at index 1 is now found at index 0.
    visit.DeleteItem(0);
    EXPECT_EQ(visit.Items(0)->FName, QStringLiteral("b"));
    EXPECT_TRUE(visit.Clear());
    EXPECT_EQ(visit.Total(), 0);
    EXPECT_EQ(visit.SubTotalSum(), 0);
    EXPECT_EQ(visit.SubTotalPercent(), 0);
    EXPECT_EQ(visit.PaymentType(), u'-');
    EXPECT_EQ(visit.Comment(), QString());
    EXPECT_EQ(visit.Block(), nullptr);
    EXPECT_EQ(visit.ItemCount(), 0);
}

} // namespace
} // namespace vel::test
