/*
 * Builds a small project for each dialog test and gives the tests access to the streams of its
 * items. SetUp clears scripted answers and the record of dialogs asked, so nothing carries over
 * from the test before, and TearDown fails a test that left an answer unused. The stream helpers
 * open an item's storage and unlock the project again when they succeed.
 */
#include "DialogFixture.h"
#include "platform/storage/Storage.h"

namespace vel::test {

void DialogFixture::SetUp()
{
    ProjectFixture::SetUp();
    TDialogService::Instance().SetMode(TDialogService::dmHeadless);
    TDialogService::Instance().ClearAnswers();
    TDialogService::Instance().ClearAsked();
    Root = NewProject();
    Folder = NewItem(Root, ITEMID_FOLDER, QStringLiteral("Формы"), QStringLiteral("Forms"));
    Sale = NewItem(Folder, ITEMID_FORM, QStringLiteral("Продажа"), QStringLiteral("Sale"));
    Refund = NewItem(Folder, ITEMID_FORM, QStringLiteral("Возврат"), QStringLiteral("Refund"));
    Unit = NewItem(Root, ITEMID_UNIT, QStringLiteral("Модуль1"), QStringLiteral("Unit1"));
    Report = NewItem(Root, ITEMID_FORM, QStringLiteral("Отчёт"), QStringLiteral("Report"));
    Root->UnlockProject();
}

void DialogFixture::TearDown()
{
    EXPECT_EQ(TDialogService::Instance().PendingAnswers(), 0) << "a scripted answer was not asked for";
    TDialogService::Instance().ClearAnswers();
    ProjectFixture::TearDown();
}

QByteArray DialogFixture::ReadStream(TProjectItem *Item, const QString &Name)
{
    // A missing storage or stream gives empty bytes, so a caller cannot tell it from an empty
    // stream.
    QByteArray bytes;
    if (Succeeded(Item->EnsureStorage())) {
        ComPtr<IStream> stream;
        if (Succeeded(Item->Storage()->OpenStream(Name, STGM_READ | STGM_SHARE_EXCLUSIVE, stream.Put())))
            StgReadAll(stream.Get(), bytes);
    }
    Item->UnlockProject();
    return bytes;
}

void DialogFixture::WriteStream(TProjectItem *Item, const QString &Name, const QByteArray &Bytes)
{
    ASSERT_EQ(Item->EnsureStorage(), S_OK);
    ComPtr<IStream> stream;
    ASSERT_EQ(Item->Storage()->CreateStream(Name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, stream.Put()),
              S_OK);
    uint32_t written = 0;
    ASSERT_EQ(stream->Write(Bytes.constData(), uint32_t(Bytes.size()), &written), S_OK);
    // The stream is open for exclusive use and is released before the project is unlocked.
    stream.Reset();
    ASSERT_EQ(Item->UnlockProject(), S_OK);
}

} // namespace vel::test
