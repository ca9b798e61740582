// DropError's log entries: where, why and the dropped error's text, at the level its kind asks.
#include "platform/rtl/DroppedError.h"
#include "platform/rtl/SysUtils.h"
#include "QtPrint.h"
#include <QLoggingCategory>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace vel;

namespace {

struct TEntry {
    QtMsgType Type;
    QString Category;
    QString Text;
};
// Global because a Qt message handler is a plain function and cannot carry a pointer to the test.
std::vector<TEntry> gEntries;

void Capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Category and text are stored as QString, so the entries do not depend on the context, which
    // is valid only during the call.
    gEntries.push_back({type, QString::fromUtf8(context.category), text});
}

// Captures log messages for the length of one test. The handler and the filter rules belong to the
// whole process, so TearDown puts both back; otherwise they would reach into later tests.
class DroppedError : public ::testing::Test {
protected:
    void SetUp() override
    {
        gEntries.clear();
        FPrevious = qInstallMessageHandler(Capture);
    }
    void TearDown() override
    {
        qInstallMessageHandler(FPrevious);
        QLoggingCategory::setFilterRules(QString());
    }
    QtMessageHandler FPrevious = nullptr;
};

// DropError is called inside the catch block, while the exception is still the current one. The
// name of this function is itself expected in the log text, so renaming it means changing the test
// below.
void DropRangeError(TDropKind kind)
{
    try {
        throw ERangeError(QStringLiteral("Индекс вне границ"));
    } catch (const Exception &) {
        DropError("the list stays as it was", kind);
    }
}

} // namespace

TEST_F(DroppedError, ExpectedDropsAreSilentUntilTheCategoryIsSwitchedOn)
{
    DropRangeError(TDropKind::Expected);
    EXPECT_TRUE(gEntries.empty());

    QLoggingCategory::setFilterRules(QStringLiteral("vel.dropped.info=true"));
    DropRangeError(TDropKind::Expected);
    // An assertion, because the entry is read right after and an empty list would be indexed out
    // of range.
    ASSERT_EQ(gEntries.size(), 1u);
    EXPECT_EQ(gEntries[0].Type, QtInfoMsg);
    EXPECT_EQ(gEntries[0].Category, QStringLiteral("vel.dropped"));
    const QString &text = gEntries[0].Text;
    EXPECT_TRUE(text.contains(QStringLiteral("test_droppederror.cpp:"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("DropRangeError"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("the list stays as it was"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Индекс вне границ"))) << text.toStdString();
}

TEST_F(DroppedError, NoteworthyDropsAreWarnings)
{
    DropRangeError(TDropKind::Noteworthy);
    ASSERT_EQ(gEntries.size(), 1u);
    EXPECT_EQ(gEntries[0].Type, QtWarningMsg);
    EXPECT_TRUE(gEntries[0].Text.contains(QStringLiteral("Индекс вне границ")));

    QLoggingCategory::setFilterRules(QStringLiteral("vel.dropped.warning=false"));
    DropRangeError(TDropKind::Noteworthy);
    // Still the one entry from the first drop: the second was filtered out.
    EXPECT_EQ(gEntries.size(), 1u);
}

TEST(ExceptionText, NamesEachKindOfException)
{
    // The argument is thrown with its own type, and the text is taken inside the handler, where
    // there is a current exception to read.
    const auto textOf = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return ExceptionText();
        }
    };
    EXPECT_EQ(textOf(EConvertError(QStringLiteral("'x' не число"))), QStringLiteral("'x' не число"));
    EXPECT_EQ(textOf(std::runtime_error("disk full")), QStringLiteral("disk full"));
    // An int carries no message, so it gets the same fixed text as a null exception pointer.
    EXPECT_EQ(textOf(42), QStringLiteral("unknown error"));
    EXPECT_EQ(ExceptionText(std::exception_ptr()), QStringLiteral("unknown error"));
}
