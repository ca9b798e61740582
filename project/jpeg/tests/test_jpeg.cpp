// The JPEG control's two directions against libjpeg-turbo's own tools, its options, its
// progress rule and its failures.
#include "JpegTestUtil.h"
#include "project/jpeg/JpgImg.h"
#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::jpegtest;

namespace {

// Checks the codec functions first and then the control built on them. Codec tests encode a
// gradient, decode it with chosen options and read the resulting BMP back, or pass the bytes
// through cjpeg and djpeg for an independent opinion. Control tests use a fixture with an owner,
// one image and a temporary directory, and look at the picture after loads, setters and failures.
// Comparisons with the source picture allow a tolerance because JPEG is lossy, while comparisons
// between two decoders are exact.
QString DecodeError(const QByteArray &Jpeg)
{
    try {
        DecodeJpegToBmp(Jpeg, {});
    } catch (const EJPEGException &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// Zero colours means no reduction to a palette, so the decoder gives a 24-bit bitmap.
TJpegDecodeOptions TrueColour()
{
    TJpegDecodeOptions o;
    o.Colors = 0;
    return o;
}

} // namespace

TEST(JpegCodec, DecodesWhatCjpegWroteExactlyAsDjpeg)
{
    // The tools are separate programs; without them the test is skipped instead of failed.
    if (!HaveTool("cjpeg") || !HaveTool("djpeg"))
        GTEST_SKIP() << "cjpeg/djpeg (libjpeg-turbo-progs) not installed";
    const TBmpImage source = Gradient(37, 23);
    const QByteArray jpeg = RunTool("cjpeg", {"-quality", "90"}, ToPpm(source));
    // Stops here when the tool gave nothing, so that an empty stream is not mistaken for a decoder
    // fault.
    ASSERT_FALSE(jpeg.isEmpty());
    const QByteArray ours = DecodeJpegToBmp(jpeg, TrueColour());
    const QByteArray theirs = RunTool("djpeg", {"-bmp"}, jpeg);
    ASSERT_FALSE(theirs.isEmpty());
    const TBmpImage a = ReadBmp(ours), b = ReadBmp(theirs);
    EXPECT_EQ(a.Width, 37);
    EXPECT_EQ(a.Height, 23);
    // Both decoders got the same stream, so the pixels must match exactly. The next check is
    // against the picture before compression and needs its tolerance of 24.
    EXPECT_EQ(a.Pixels, b.Pixels);
    EXPECT_LE(MaxDifference(a, source), 24);
}

TEST(JpegCodec, WhatWeWriteDjpegReads)
{
    if (!HaveTool("djpeg"))
        GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) not installed";
    const TBmpImage source = Gradient(40, 30);
    struct Case {
        const char *What;
        TJpegEncodeOptions Options;
        int Tolerance;
    };
    TJpegEncodeOptions progressive;
    progressive.Progressive = true;
    TJpegEncodeOptions fast;
    fast.FastProcessing = true;
    // The fast transform and quality 50 both cost accuracy, hence the wider tolerance of 40 for
    // this case.
    fast.DCTMethod = TJpegDct::FastInteg;
    fast.Quality = 50;
    TJpegEncodeOptions gray;
    gray.GrayScale = true;
    // The grayscale options stay out of this loop, since a picture without colour cannot be held
    // against the coloured source; they are checked at the end.
    for (const Case &c : {Case{"defaults", {}, 24}, Case{"progressive", progressive, 24}, Case{"fast", fast, 40}}) {
        const QByteArray jpeg = Encode(source, c.Options);
        const QByteArray bmp = RunTool("djpeg", {"-bmp"}, jpeg);
        ASSERT_FALSE(bmp.isEmpty()) << c.What;
        const TBmpImage back = ReadBmp(bmp);
        EXPECT_EQ(back.Width, 40) << c.What;
        EXPECT_LE(MaxDifference(back, source), c.Tolerance) << c.What;
    }
    // A progressive stream has a progressive frame marker (FF C2), a baseline one FF C0.
    EXPECT_TRUE(Encode(source, progressive).contains(QByteArray("\xFF\xC2", 2)));
    // FF C1 marks an extended sequential frame, which is accepted as non-progressive too. Within
    // compressed data an FF byte is followed by 00 or a restart marker, so these pairs do not
    // arise from the picture data.
    EXPECT_TRUE(Encode(source).contains(QByteArray("\xFF\xC0", 2)) ||
                Encode(source).contains(QByteArray("\xFF\xC1", 2)));
    // Grayscale: one component in the frame header, djpeg gives an 8-bit BMP.
    const TBmpImage grayBack = ReadBmp(RunTool("djpeg", {"-bmp"}, Encode(source, gray)));
    EXPECT_EQ(grayBack.BitsPerPixel, 8);
}

TEST(JpegCodec, SmallTrueColourPictureGivesPaddedRows)
{
    const QByteArray bmp = DecodeJpegToBmp(Encode(Gradient(3, 2)), TrueColour());
    // Three pixels take 9 bytes, padded to 12; two such rows after 54 header bytes make 78.
    ASSERT_EQ(bmp.size(), 78);
    EXPECT_EQ(quint8(bmp[28]), 24);
    // Both rows end in three zero bytes.
    EXPECT_EQ(bmp.mid(54 + 9, 3), QByteArray(3, '\0'));
    // The second row starts at 54 + 12 and its 9 pixel bytes end at 54 + 21, where the padding
    // begins.
    EXPECT_EQ(bmp.mid(54 + 21, 3), QByteArray(3, '\0'));
}

TEST(JpegCodec, GrayScaleAndQuantizedOutputsArePaletted)
{
    const QByteArray jpeg = Encode(Gradient(16, 16));
    TJpegDecodeOptions gray;
    gray.GrayScale = true;
    const TBmpImage g = ReadBmp(DecodeJpegToBmp(jpeg, gray));
    EXPECT_EQ(g.BitsPerPixel, 8);
    // Fatal, because the loop below indexes all 256 entries.
    ASSERT_EQ(g.Palette.size(), 256u);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(g.Palette[size_t(i)], (std::array<uint8_t, 3>{uint8_t(i), uint8_t(i), uint8_t(i)})) << i;

    for (int colours : {16, 256}) {
        for (bool fast : {false, true}) {
            TJpegDecodeOptions q;
            q.Colors = colours;
            q.FastProcessing = fast;
            const TBmpImage image = ReadBmp(DecodeJpegToBmp(jpeg, q));
            EXPECT_EQ(image.BitsPerPixel, 8);
            // The palette may be longer than the colours asked for, so the indexes are checked:
            // with 16 colours none may exceed 15.
            const int maxIndex = *std::max_element(image.Pixels.begin(), image.Pixels.end());
            EXPECT_LT(maxIndex, colours) << colours << " colours, fast " << fast;
        }
    }
}

TEST(JpegCodec, ProgressReportsEachStepOnce)
{
    struct Case {
        int Rows, Step;
        std::vector<int> Expected;
    };
    // A step is reported only when a finished row lands exactly on a multiple of it. Four rows
    // give 25, 50, 75 and 100. Three rows give 33, 66 and 100, so with step 25 only 100 is seen,
    // and the steps passed in between are not made up.
    for (const Case &c : {Case{4, 25, {25, 50, 75, 100}}, Case{3, 25, {100}}, Case{10, 50, {50, 100}}}) {
        std::vector<int> seen;
        // The callback holds a reference to the list, so both live within one pass of the loop.
        TJpegProgress progress(c.Step, [&](int p) { seen.push_back(p); });
        DecodeJpegToBmp(Encode(Gradient(8, c.Rows)), {}, &progress);
        EXPECT_EQ(seen, c.Expected) << c.Rows << " rows, step " << c.Step;
    }
}

TEST(JpegCodec, CommentMarkersAreSkipped)
{
    QByteArray jpeg = Encode(Gradient(8, 8));
    const QByteArray text = "made by the till";
    QByteArray comment("\xFF\xFE", 2);
    comment += char(0);
    // A marker's length counts its own two bytes but not the marker: 16 characters of text give
    // 18, with a high byte of 0 before it.
    comment += char(text.size() + 2);
    comment += text;
    // Position 2 is directly after the start-of-image marker FF D8, where a further marker segment
    // may stand.
    jpeg.insert(2, comment);
    const TBmpImage image = ReadBmp(DecodeJpegToBmp(jpeg, TrueColour()));
    EXPECT_EQ(image.Width, 8);
}

TEST(JpegCodec, BrokenStreamsNameTheirCause)
{
    const QByteArray jpeg = Encode(Gradient(64, 64));
    EXPECT_EQ(DecodeError(jpeg.left(jpeg.size() / 2)), "Premature end of JPEG file");
    // Just the start marker: a valid beginning with nothing after it, unlike the empty input
    // below, which has its own message.
    EXPECT_EQ(DecodeError(jpeg.left(2)), "Premature end of JPEG file");
    EXPECT_EQ(DecodeError(QByteArray()), "Empty input file");
    EXPECT_EQ(DecodeError("GIF89a......"), "Not a JPEG file: starts with 0x47 0x49");
    QByteArray badComment = jpeg;
    // A length of 1 is impossible, as the length field alone takes two bytes. The explicit size of
    // 4 keeps the zero byte in the array.
    badComment.insert(2, QByteArray("\xFF\xFE\x00\x01", 4));
    EXPECT_EQ(DecodeError(badComment), "Bogus marker length");
    // Never an endless read: a stream of only markers ends with an error.
    EXPECT_NE(DecodeError(QByteArray("\xFF\xD8") + QByteArray(5000, '\xFF')), "<no error>");
}

TEST(JpegCodec, AStreamThatTakesNoBytesFailsTheEncode)
{
    QByteArray none;
    QBuffer readOnly(&none);
    // A buffer opened for reading refuses each write, which stands in for a full disk.
    readOnly.open(QIODevice::ReadOnly);
    for (const TBmpImage &image : {Gradient(4, 4), Gradient(300, 200)}) {  // the rest, and full blocks
        try {
            EncodeBmpToJpeg(WriteBmp(image), readOnly, {});
            // Non-fatal, so the second picture is still tried.
            ADD_FAILURE() << "encoded into a stream that takes nothing";
        } catch (const EJPEGException &e) {
            EXPECT_EQ(e.Message(), "Output file write error --- out of disk space?");
        }
    }
    // Never opened, so no read can succeed; the decode must throw and not return an empty picture.
    QBuffer closed;
    EXPECT_THROW(DecodeJpegToBmp(closed, {}), EJPEGException);
}

// ---------------------------------------------------------------- the controls

class JpegControl : public ::testing::Test {
protected:
    // Declared before the image because members are initialised in this order and the image needs
    // its owner. The owner also frees the image.
    TComponent Owner{nullptr};
    TJPEGImage *Image = new TJPEGImage(&Owner);
    QTemporaryDir Dir;

    // The file is closed and flushed when the local object goes out of scope, so the returned name
    // can be loaded at once.
    QString WriteFile(const QString &Name, const QByteArray &Bytes)
    {
        QFile f(Dir.filePath(Name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
        return f.fileName();
    }
};

TEST_F(JpegControl, FileBecomesBitmapAndSavesBack)
{
    const QString name = WriteFile("a.jpg", Encode(Gradient(20, 10)));
    // Set before the load, so the first decode already gives true colour.
    Image->SetNumOfColors(TrueColor);
    Image->LoadFromFile(name);
    EXPECT_EQ(Image->FileName(), name);
    EXPECT_EQ(Image->Picture()->GraphicClass(), "TBitmap");
    EXPECT_EQ(Image->Picture()->Width(), 20);
    EXPECT_EQ(Image->Picture()->Height(), 10);

    // Each setter decodes again: 256 colours give an 8-bit bitmap.
    Image->SetNumOfColors(_256);
    EXPECT_EQ(ReadBmp(Image->Picture()->Data()).BitsPerPixel, 8);

    const QString saved = Dir.filePath("b.jpg");
    Image->SetQuality(95);
    Image->SaveToFile(saved);
    TJPEGImage other(nullptr);
    other.SetNumOfColors(TrueColor);
    other.LoadFromFile(saved);
    EXPECT_EQ(other.Picture()->Width(), 20);
    // The picture was reduced to 256 colours before it was saved, so the tolerance covers that
    // loss as well as the compression.
    EXPECT_LE(MaxDifference(ReadBmp(other.Picture()->Data()), Gradient(20, 10)), 40);
}

TEST_F(JpegControl, EmptyBytesGiveAnEmptyBitmap)
{
    Image->SetJpegBytes(Encode(Gradient(4, 4)));
    ASSERT_FALSE(Image->Picture()->Empty());
    // A null stream counts as no bytes: it empties the picture and does not throw.
    Image->LoadFromStream(nullptr);
    EXPECT_TRUE(Image->Picture()->Empty());
    // An empty name must not be treated as a file that cannot be opened.
    Image->SetFileName(QString());
    EXPECT_TRUE(Image->Picture()->Empty());
}

TEST_F(JpegControl, FailedDecodeKeepsThePreviousBitmap)
{
    Image->SetJpegBytes(Encode(Gradient(6, 6)));
    // Kept for a byte comparison, which is stricter than comparing sizes.
    const QByteArray before = Image->Picture()->Data();
    const QByteArray cut = Encode(Gradient(64, 64)).left(300);
    try {
        Image->SetJpegBytes(cut);
        FAIL() << "a cut JPEG decoded";
    } catch (const EJPEGException &e) {
        EXPECT_EQ(e.Message(), "Premature end of JPEG file");
    }
    EXPECT_EQ(Image->Picture()->Data(), before);
    // A missing file fails as an open error, not as a JPEG error, so callers can tell the two
    // apart.
    EXPECT_THROW(Image->LoadFromFile(Dir.filePath("missing.jpg")), EFOpenError);
}

TEST_F(JpegControl, ExceptionFromOnProgressLeavesCleanly)
{
    // The handler's exception passes our frames only, never libjpeg's.
    Image->SetProgressStep(50);
    int calls = 0;
    Image->OnProgress = TNotifyEvent::FromFunction([&](TObject *) {
        ++calls;
        throw EAbort(QStringLiteral("stopped"));
    });
    // With 8 rows and a step of 50 the first report comes after row 4. The handler throws there,
    // so the call for 100 must not follow and the count stays 1.
    EXPECT_THROW(Image->SetJpegBytes(Encode(Gradient(8, 8))), EAbort);
    EXPECT_EQ(calls, 1);
    Image->OnProgress = {};
    // The same control must decode normally after the abandoned attempt.
    Image->SetJpegBytes(Encode(Gradient(8, 8)));
    EXPECT_EQ(Image->Picture()->Width(), 8);
}

TEST_F(JpegControl, SavingAnUnsupportedBitmapSaysSo)
{
    for (int bits : {16, 32}) {
        QByteArray bmp = WriteBmp(Gradient(2, 2));
        // Offset 28 holds the bits per pixel. Only this low byte is changed, so the picture
        // accepts the data and the refusal comes at the save.
        bmp[28] = char(bits);
        Image->Picture()->SetData("TBitmap", bmp);
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        try {
            Image->SaveToStream(&buffer);
            ADD_FAILURE() << bits << "-bit bitmap saved";
        } catch (const EJPEGException &e) {
            EXPECT_EQ(e.Message(), "Only 8- and 24-bit BMP files are supported");
        }
    }
    // With the picture cleared there is nothing to encode, and this must also be an error and not
    // an empty file.
    Image->Picture()->Clear();
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    EXPECT_THROW(Image->SaveToStream(&sink), EJPEGException);
}

TEST_F(JpegControl, PropertiesHaveTheirDefaultsAndRanges)
{
    EXPECT_EQ(Image->NumOfColors(), _256);
    EXPECT_EQ(Image->Dither(), FS);
    EXPECT_EQ(Image->ProgressStep(), 10);
    EXPECT_EQ(Image->Quality(), 75);
    // The step is clamped to 1 through 100 and a negative quality to 0; out-of-range values are
    // corrected silently and do not throw.
    Image->SetProgressStep(0);
    EXPECT_EQ(Image->ProgressStep(), 1);
    Image->SetProgressStep(500);
    EXPECT_EQ(Image->ProgressStep(), 100);
    Image->SetQuality(-3);
    EXPECT_EQ(Image->Quality(), 0);
}
