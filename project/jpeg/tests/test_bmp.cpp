// The BMP writer and reader: round trips keep every pixel, the three header kinds read,
// and every broken file fails with its own message.
#include "JpegTestUtil.h"
#include <QBuffer>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::jpegtest;

namespace {

// Builds BMP byte arrays, either through the writer or by hand, and checks what the reader makes
// of them. The byte-level cases rely on the two little-endian store helpers to place header fields
// at fixed offsets. Failure cases pass through a helper that turns the reader's exception into its
// message, so a table can compare texts. Sample pictures come from the shared gradient helper or
// from a local 8-bit generator, and no state is kept between tests.
void Put16(QByteArray &B, int At, int V)
{
    B[At] = char(V & 0xFF);
    B[At + 1] = char((V >> 8) & 0xFF);
}
// Stores the low half first, then the high half. A negative value keeps its two's complement form:
// -2 becomes FE FF FF FF, which the top-down height below depends on.
void Put32(QByteArray &B, int At, qint64 V)
{
    Put16(B, At, int(V & 0xFFFF));
    Put16(B, At + 2, int((V >> 16) & 0xFFFF));
}

// Only EJPEGException is turned into text; another exception type escapes and fails the test. The
// marker returned after a successful read equals none of the expected messages.
QString ErrorOf(const QByteArray &Bmp)
{
    try {
        ReadBmp(Bmp);
    } catch (const EJPEGException &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// The three palette channels run differently, so swapped channels show up in a comparison. Pixel
// values step by 37 and wrap at 256: pixel 7 is 259, stored as 3.
TBmpImage Paletted(int Width, int Height)
{
    TBmpImage image;
    image.Width = Width;
    image.Height = Height;
    image.BitsPerPixel = 8;
    for (int i = 0; i < 256; ++i)
        image.Palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    for (int i = 0; i < Width * Height; ++i)
        image.Pixels.push_back(uint8_t(i * 37));
    return image;
}

} // namespace

TEST(Bmp, RoundTripKeepsEveryPixel)
{
    // The widths cover different row padding: 24-bit rows of 3, 9 and 21 bytes grow to 4, 12 and
    // 24, the 8-bit row of 5 grows to 8, and the row of 4 needs none.
    for (const TBmpImage &image : {Gradient(1, 1), Gradient(3, 2), Gradient(7, 5), Paletted(5, 3), Paletted(4, 4)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3 bits").arg(image.Width).arg(image.Height).arg(image.BitsPerPixel)
                         .toStdString());
        const TBmpImage back = ReadBmp(WriteBmp(image));
        EXPECT_EQ(back.Width, image.Width);
        EXPECT_EQ(back.Height, image.Height);
        EXPECT_EQ(back.BitsPerPixel, image.BitsPerPixel);
        EXPECT_EQ(back.Pixels, image.Pixels);
        if (image.BitsPerPixel == 8) {
            EXPECT_EQ(back.Palette, image.Palette);
        }
    }
}

TEST(Bmp, WriterLayout)
{
    const QByteArray file = WriteBmp(Gradient(3, 2));
    // A fatal check, because the lines below index into the file by fixed offsets.
    ASSERT_EQ(file.size(), 78);   // 54 + 2 rows of 12
    EXPECT_EQ(file.left(2), QByteArray("BM"));
    EXPECT_EQ(quint8(file[2]), 78);
    EXPECT_EQ(quint8(file[10]), 54);
    EXPECT_EQ(quint8(file[28]), 24);
    // The first row of the file is the picture's last, blue first, padded with zeros.
    const TBmpImage image = Gradient(3, 2);
    // Rows in memory are red first, so index 2 is the blue that the file puts first.
    EXPECT_EQ(quint8(file[54]), image.Row(1)[2]);
    EXPECT_EQ(quint8(file[56]), image.Row(1)[0]);
    EXPECT_EQ(file.mid(54 + 9, 3), QByteArray(3, '\0'));

    const QByteArray paletted = WriteBmp(Paletted(2, 1));
    // 256 palette entries of 4 bytes make 1024, and the single row of two pixels is padded to 4.
    EXPECT_EQ(paletted.size(), 54 + 1024 + 4);
    EXPECT_EQ(quint8(paletted[46]), 0);   // 256 colours used
    EXPECT_EQ(quint8(paletted[47]), 1);
}

TEST(Bmp, OldAndNewHeadersAndTopDownRows)
{
    // OS/2 header (12 bytes), 8 bits, palette of 3-byte entries.
    QByteArray os2(14 + 12 + 256 * 3 + 4, '\0');
    os2[0] = 'B';
    os2[1] = 'M';
    // The pixels start at 14 + 12 + 768 = 794, directly after the palette.
    Put32(os2, 10, 14 + 12 + 256 * 3);
    Put32(os2, 14, 12);
    // In the 12-byte header width and height are 16-bit fields, so planes and bits sit at 22 and
    // 24 instead of 26 and 28.
    Put16(os2, 18, 2);
    Put16(os2, 20, 1);
    Put16(os2, 22, 1);
    Put16(os2, 24, 8);
    os2[14 + 12 + 3 * 5] = char(10);   // entry 5: blue 10, green 20, red 30
    os2[14 + 12 + 3 * 5 + 1] = char(20);
    os2[14 + 12 + 3 * 5 + 2] = char(30);
    os2[14 + 12 + 256 * 3] = char(5);
    const TBmpImage a = ReadBmp(os2);
    EXPECT_EQ(a.Width, 2);
    EXPECT_EQ(a.Pixels[0], 5);
    EXPECT_EQ(a.Palette[5], (std::array<uint8_t, 3>{30, 20, 10}));

    // 64-byte header, 24 bits, top-down rows, with a gap before the pixels.
    QByteArray v2(14 + 64 + 3 + 2 * 4, '\0');
    v2[0] = 'B';
    v2[1] = 'M';
    // The offset is 81, three bytes past the headers; a reader that ignored this field would take
    // the gap for pixels.
    Put32(v2, 10, 14 + 64 + 3);
    Put32(v2, 14, 64);
    Put32(v2, 18, 1);
    // A negative height means the first row in the file is the top one; the reader must still
    // report 2.
    Put32(v2, 22, -2);
    Put16(v2, 26, 1);
    Put16(v2, 28, 24);
    Put32(v2, 38, 2835);
    Put32(v2, 42, 2835);
    v2[14 + 64 + 3 + 2] = char(200);   // top row: red 200
    const TBmpImage b = ReadBmp(v2);
    EXPECT_EQ(b.Height, 2);
    // If the rows were flipped as in an ordinary file, the 200 would turn up in row 1.
    EXPECT_EQ(b.Row(0)[0], 200);
    EXPECT_EQ(b.Row(1)[0], 0);
    EXPECT_EQ(b.XPelsPerMeter, 2835);
}

TEST(Bmp, BrokenFilesNameTheirFault)
{
    const QByteArray good = WriteBmp(Gradient(3, 2));
    const QByteArray paletted = WriteBmp(Paletted(2, 2));
    struct Case {
        const char *What;
        QByteArray Bytes;
        const char *Message;
    };
    // Takes the array by value, so each case changes one field of its own copy and the valid file
    // stays as it was.
    auto patched = [](QByteArray b, int at, qint64 v, int width) {
        width == 2 ? Put16(b, at, int(v)) : Put32(b, at, v);
        return b;
    };
    // Each case spoils one thing in a valid file. Pixel offset 20 falls inside the 54 header
    // bytes. 60000 rows stay below the 65500 limit, so the missing data is what fails, while a
    // width of 0x7FFFFFFF must be stopped by the limit.
    const Case cases[] = {
        {"not BM", QByteArray("PK") + good.mid(2), "Not a BMP file - does not start with BM"},
        {"short header", good.left(10), "Premature end of input file"},
        {"header size 8", patched(good, 14, 8, 4), "Invalid BMP file: bad header length"},
        {"header size 50", patched(good, 14, 50, 4), "Invalid BMP file: bad header length"},
        {"32 bits", patched(good, 28, 32, 2), "Only 8- and 24-bit BMP files are supported"},
        {"16 bits", patched(good, 28, 16, 2), "Only 8- and 24-bit BMP files are supported"},
        {"two planes", patched(good, 26, 2, 2), "Invalid BMP file: biPlanes not equal to 1"},
        {"compressed", patched(good, 30, 1, 4), "Sorry, compressed BMPs not yet supported"},
        {"300 colours", patched(paletted, 46, 300, 4), "Unsupported BMP colormap format"},
        {"pixels before headers", patched(good, 10, 20, 4), "Invalid BMP file: bad header length"},
        {"cut rows", good.left(good.size() - 1), "Premature end of input file"},
        {"huge width", patched(good, 18, 0x7FFFFFFF, 4), "Maximum supported image dimension is 65500 pixels"},
        {"zero width", patched(good, 18, 0, 4), "Invalid BMP file: bad image size"},
        {"more rows than bytes", patched(good, 22, 60000, 4), "Premature end of input file"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ErrorOf(c.Bytes), QString::fromLatin1(c.Message)) << c.What;
}
