// TDBJPEGImage on a blob field of an embedded Firebird database: the stored picture shows,
// a new picture is written back when the row is posted.
#include "JpegTestUtil.h"
#include "platform/db/DataSource.h"
#include "platform/db/FIBStatement.h"
#include "platform/db/testing/TestDatabase.h"
#include "project/jpeg/JpgImg.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::jpegtest;

namespace {

// Runs the data-aware image against a real table, so pictures travel from field to control and
// back through a dataset and a data source. Set-up creates the table and wires dataset to source;
// each test inserts its rows first, then links the image to the source and field and opens the
// set. Pictures of different sizes serve as markers, so a width tells which row or replacement is
// showing. The source and image belong to the database fixture's owner component.
class DbJpeg : public ::testing::Test {
protected:
    void SetUp() override
    {
        T.Execute({"CREATE TABLE PHOTO (IDKEY INTEGER NOT NULL PRIMARY KEY, PIC BLOB SUB_TYPE BINARY)"});
        Set = T.DataSet("SELECT IDKEY, PIC FROM PHOTO ORDER BY IDKEY", "INSERT INTO PHOTO (IDKEY, PIC) VALUES (:IDKEY, :PIC)",
                        "UPDATE PHOTO SET PIC = :PIC WHERE IDKEY = :OLD_IDKEY");
        // No test commits by hand, so posted rows depend on this.
        Set->SetAutoCommit(true);
        Source = new TDataSource(&T.Owner);
        Source->SetDataSet(Set);
        Image = new TDBJPEGImage(&T.Owner);
        // The control's default is 256 colours; true colour keeps the decoded pictures at 24 bits.
        Image->SetNumOfColors(TrueColor);
    }

    // Leaves the set closed again, so a test can link the image before it opens the set itself.
    void InsertRow(int Key, const QByteArray &Jpeg)
    {
        Set->Open();
        Set->Append();
        Set->FieldByName("IDKEY")->SetAsInteger(Key);
        Set->FieldByName("PIC")->SetValue(BytesToVariant(Jpeg));
        Set->Post();
        Set->Close();
    }

    dbtest::TTestDatabase T;
    TpFIBDataSet *Set = nullptr;
    TDataSource *Source = nullptr;
    TDBJPEGImage *Image = nullptr;
};

} // namespace

TEST_F(DbJpeg, ShowsThePictureOfTheCurrentRow)
{
    InsertRow(1, Encode(Gradient(12, 9)));
    InsertRow(2, Encode(Gradient(5, 7)));
    Image->SetDataSource(Source);
    Image->SetDataField("PIC");
    Set->Open();
    // The query orders by key, so the first row is the 12-pixel picture.
    EXPECT_EQ(Image->Picture()->Width(), 12);
    Set->Next();
    EXPECT_EQ(Image->Picture()->Width(), 5);
    EXPECT_EQ(Image->Picture()->Height(), 7);
    Set->Close();
    EXPECT_TRUE(Image->Picture()->Empty());

    // Without AutoDisplay the picture stays empty until LoadImage.
    Image->SetAutoDisplay(false);
    Set->Open();
    EXPECT_TRUE(Image->Picture()->Empty());
    Image->LoadImage();
    EXPECT_EQ(Image->Picture()->Width(), 12);
}

TEST_F(DbJpeg, NewPictureIsWrittenBackOnPost)
{
    InsertRow(1, Encode(Gradient(12, 9)));
    Image->SetDataSource(Source);
    Image->SetDataField("PIC");
    Set->Open();

    QByteArray replacement = Encode(Gradient(30, 4));
    QBuffer in(&replacement);
    in.open(QIODevice::ReadOnly);
    // Loading shows the picture at once and puts the row in edit state, but the table has it only
    // after Post.
    Image->DBLoadFromStream(&in);
    EXPECT_EQ(Set->State(), dsEdit);
    EXPECT_EQ(Image->Picture()->Width(), 30);
    Set->Post();
    // Reopening makes the control read the field again, so the width below proves what was stored
    // and not what the control still held.
    Set->Close();
    Set->Open();
    EXPECT_EQ(Image->Picture()->Width(), 30);

    // A picture put into the control directly marks the row modified and is encoded on post.
    TJPEGImage source(nullptr);
    source.SetNumOfColors(TrueColor);
    source.SetJpegBytes(Encode(Gradient(9, 3)));
    // Only the decoded bitmap is handed over, so there are no JPEG bytes to store and the post has
    // to encode.
    Image->Picture()->Assign(source.Picture());
    EXPECT_TRUE(Image->PictureModified());
    EXPECT_EQ(Set->State(), dsEdit);
    Set->Post();
    Set->Close();
    Set->Open();
    EXPECT_EQ(Image->Picture()->Width(), 9);

    QByteArray stored;
    QBuffer out(&stored);
    out.open(QIODevice::WriteOnly);
    Image->DBSaveToStream(&out);
    // Decoding the saved bytes shows that the stream received a JPEG and not the control's bitmap.
    EXPECT_EQ(ReadBmp(DecodeJpegToBmp(stored, {})).Width, 9);

    // A file loaded into the control goes to the field as its own bytes.
    QTemporaryDir dir;
    const QByteArray fileBytes = Encode(Gradient(11, 6));
    QFile file(dir.filePath("p.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fileBytes);
    // Closing flushes the bytes to disk before the control opens the same file.
    file.close();
    Image->LoadFromFile(file.fileName());
    EXPECT_EQ(Set->State(), dsEdit);
    Set->Post();
    // Equality byte for byte rules out a decode and a second lossy encode on the way to the field.
    EXPECT_EQ(VariantToBytes(Set->FieldByName("PIC")->Value()), fileBytes);
}

TEST_F(DbJpeg, BrokenBytesNeverReachTheRow)
{
    InsertRow(1, Encode(Gradient(12, 9)));
    Image->SetDataSource(Source);
    Image->SetDataField("PIC");
    Set->Open();
    // 200 bytes cut the stream short, so the decode fails. The row must then still be in browse
    // state and the old picture still on show.
    QByteArray broken = Encode(Gradient(40, 40)).left(200);
    QBuffer in(&broken);
    in.open(QIODevice::ReadOnly);
    EXPECT_THROW(Image->DBLoadFromStream(&in), EJPEGException);
    EXPECT_EQ(Set->State(), dsBrowse);
    EXPECT_EQ(Image->Picture()->Width(), 12);
    // The data source's removal clears the property.
    Source->Free();
    // The fixture's pointer would otherwise dangle after Free.
    Source = nullptr;
    EXPECT_EQ(Image->DataSource(), nullptr);
    // The data link answers the platform's message.
    EXPECT_EQ(Image->Perform(CM_GETDATALINK), LRESULT(reinterpret_cast<quintptr>(Image->DataLink())));
}
