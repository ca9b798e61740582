// BMP files (8-bit with palette, 24-bit) written for the decoder and read for the encoder.
#include "project/jpeg/BmpFormat.h"
#include <QBuffer>
#include <QIODevice>
#include <limits>

namespace vel {

namespace {

// Converts between BMP file bytes and TBmpImage, which keeps the top row first, colours red first
// and no padding. Writing checks depth, palette and size, fills one zeroed buffer with headers and
// palette, then copies the rows in reverse. Reading goes strictly forward through file header,
// info header, palette, gap and rows, so each step relies on the one before having consumed
// exactly its bytes. Both directions share BmpRowSize and report failure by throwing
// EJPEGException.
constexpr uint32_t FileHeaderSize = 14;
constexpr uint32_t InfoHeaderSize = 40;
// libjpeg's largest image side; a BMP beyond it cannot become a JPEG.
constexpr uint32_t MaxDimension = 65500;

[[noreturn]] void Fail(const char *Text)
{
    throw EJPEGException(QString::fromLatin1(Text));
}

void Put16(QByteArray &B, int At, uint32_t V)
{
    B[At] = char(V & 0xFF);
    B[At + 1] = char((V >> 8) & 0xFF);
}

void Put32(QByteArray &B, int At, uint32_t V)
{
    Put16(B, At, V & 0xFFFF);
    Put16(B, At + 2, V >> 16);
}

uint32_t Get16(const uint8_t *P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8; }
uint32_t Get32(const uint8_t *P) { return Get16(P) | Get16(P + 2) << 16; }

// Reads exactly Size bytes or raises the premature-end error.
void ReadExactly(QIODevice &Stream, uint8_t *To, qint64 Size)
{
    qint64 done = 0;
    while (done < Size) {
        // A device may hand over fewer bytes than asked, so the loop goes on from done. A read of
        // 0 counts as the end, even on a device that would have more data later.
        const qint64 got = Stream.read(reinterpret_cast<char *>(To) + done, Size - done);
        if (got <= 0)
            Fail(jpegtext::InputEof);
        done += got;
    }
}

} // namespace

uint32_t BmpRowSize(uint64_t Width, unsigned BitsPerPixel)
{
    // Rounds up to a multiple of 4: a 24-bit row of 5 pixels has 15 bytes, and 15 + 3 with the two
    // low bits cleared gives 16.
    const uint64_t bytes = Width * (BitsPerPixel / 8);
    const uint64_t padded = (bytes + 3) & ~uint64_t(3);
    return padded > uint64_t(std::numeric_limits<int32_t>::max()) ? 0 : uint32_t(padded);
}

QByteArray WriteBmp(const TBmpImage &Image)
{
    if (Image.BitsPerPixel != 8 && Image.BitsPerPixel != 24)
        Fail(jpegtext::BmpBadDepth);
    if (Image.Palette.size() > 256)
        throw EJPEGException(QString::fromLatin1(jpegtext::BmpTooManyColors).arg(Image.Palette.size()));
    const uint32_t paletteEntries = Image.BitsPerPixel == 8 ? 256 : 0;
    const uint32_t headerSize = FileHeaderSize + InfoHeaderSize + 4 * paletteEntries;
    const uint32_t rowSize = BmpRowSize(uint64_t(Image.Width), unsigned(Image.BitsPerPixel));
    // 64-bit arithmetic keeps the product from wrapping before it is compared. A 24-bit picture of
    // 5 by 2 pixels gives 54 + 16 * 2 = 86; an 8-bit one starts its rows at 54 + 1024 = 1078.
    const uint64_t fileSize = uint64_t(headerSize) + uint64_t(rowSize) * uint64_t(Image.Height);
    if (Image.Width <= 0 || Image.Height <= 0 || rowSize == 0 ||
        fileSize > uint64_t(std::numeric_limits<int32_t>::max()))
        throw EJPEGException(QString::fromLatin1(jpegtext::BmpTooLarge).arg(Image.Width).arg(Image.Height));
    // BytesPerRow multiplies ints, which is only sure to fit after the size check above. Passing
    // here means every Row(y) used below lies inside Pixels.
    if (Image.Pixels.size() < size_t(Image.BytesPerRow()) * size_t(Image.Height))
        Fail(jpegtext::InputEof);

    // The zero fill supplies what is not written below: the compression field, the row padding and
    // the fourth byte of each palette entry.
    QByteArray file(qsizetype(fileSize), '\0');
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, uint32_t(fileSize));
    Put32(file, 10, headerSize);
    Put32(file, 14, InfoHeaderSize);
    Put32(file, 18, uint32_t(Image.Width));
    Put32(file, 22, uint32_t(Image.Height));
    Put16(file, 26, 1);
    Put16(file, 28, uint32_t(Image.BitsPerPixel));
    Put32(file, 38, uint32_t(Image.XPelsPerMeter));
    Put32(file, 42, uint32_t(Image.YPelsPerMeter));
    Put32(file, 46, paletteEntries);
    for (size_t i = 0; i < Image.Palette.size(); ++i) {
        const int at = int(FileHeaderSize + InfoHeaderSize + 4 * i);
        file[at] = char(Image.Palette[i][2]);
        file[at + 1] = char(Image.Palette[i][1]);
        file[at + 2] = char(Image.Palette[i][0]);
    }
    // The last row of the picture is the first of the file.
    char *out = file.data() + headerSize;
    const int bytesPerRow = Image.BytesPerRow();
    for (int y = Image.Height - 1; y >= 0; --y, out += rowSize) {
        const uint8_t *row = Image.Row(y);
        if (Image.BitsPerPixel == 8) {
            std::copy(row, row + bytesPerRow, out);
        } else {
            for (int x = 0; x < Image.Width; ++x) {
                out[3 * x] = char(row[3 * x + 2]);
                out[3 * x + 1] = char(row[3 * x + 1]);
                out[3 * x + 2] = char(row[3 * x]);
            }
        }
    }
    return file;
}

TBmpImage ReadBmp(QIODevice &Stream)
{
    uint8_t fileHeader[FileHeaderSize];
    ReadExactly(Stream, fileHeader, FileHeaderSize);
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M')
        Fail(jpegtext::BmpNotBmp);
    const uint32_t dataOffset = Get32(fileHeader + 10);

    uint8_t info[64] = {};
    ReadExactly(Stream, info, 4);
    const uint32_t headerSize = Get32(info);
    // The upper bound keeps the next read inside info, the lower one keeps headerSize - 4 from
    // wrapping below zero. Sizes in between other than 12, 40 and 64 are refused further down.
    if (headerSize < 12 || headerSize > 64)
        Fail(jpegtext::BmpBadHeader);
    ReadExactly(Stream, info + 4, headerSize - 4);

    TBmpImage image;
    int64_t width = 0, height = 0;
    uint32_t planes = 0, bits = 0, colorsUsed = 0;
    int paletteEntrySize = 0;
    if (headerSize == 12) {
        width = int16_t(Get16(info + 4));
        // The short header has signed 16-bit sides: the bytes 9C FF give -100, a top-down picture
        // of 100 rows.
        height = int16_t(Get16(info + 6));
        planes = Get16(info + 8);
        bits = Get16(info + 10);
        if (bits == 8)
            paletteEntrySize = 3;
    } else if (headerSize == 40 || headerSize == 64) {
        width = int32_t(Get32(info + 4));
        height = int32_t(Get32(info + 8));
        planes = Get16(info + 12);
        bits = Get16(info + 14);
        const uint32_t compression = Get32(info + 16);
        const int32_t xPels = int32_t(Get32(info + 24));
        const int32_t yPels = int32_t(Get32(info + 28));
        colorsUsed = Get32(info + 32);
        if (bits == 8)
            paletteEntrySize = 4;
        if (compression != 0)
            Fail(jpegtext::BmpCompressed);
        if (xPels > 0 && yPels > 0) {
            image.XPelsPerMeter = xPels;
            image.YPelsPerMeter = yPels;
        }
    } else {
        Fail(jpegtext::BmpBadHeader);
    }
    if (bits != 8 && bits != 24)
        Fail(jpegtext::BmpBadDepth);
    if (planes != 1)
        Fail(jpegtext::BmpBadPlanes);

    // What lies between the headers and the pixels. With a 40-byte header and an offset of 1082 it
    // is 1028; 256 entries of 4 bytes leave 4 to skip. A negative rest means the offset points
    // into the headers or the palette.
    int64_t gap = int64_t(dataOffset) - int64_t(headerSize + FileHeaderSize);
    if (bits == 8) {
        const int64_t entries = (colorsUsed == 0 || int32_t(colorsUsed) < 0) ? 256 : int64_t(colorsUsed);
        if (entries > 256)
            Fail(jpegtext::BmpBadColormap);
        image.Palette.resize(size_t(entries));
        for (auto &entry : image.Palette) {
            uint8_t raw[4];
            ReadExactly(Stream, raw, paletteEntrySize);
            entry = {raw[2], raw[1], raw[0]};
        }
        gap -= entries * paletteEntrySize;
    }
    if (gap < 0)
        Fail(jpegtext::BmpBadHeader);
    for (; gap > 0; --gap) {
        uint8_t skipped;
        ReadExactly(Stream, &skipped, 1);
    }

    const bool topDown = height < 0;
    // The sides are held in 64 bits, so even the lowest 32-bit height can be negated.
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0)
        Fail(jpegtext::BmpBadSize);
    // Within this limit a row takes at most 65500 * 3 = 196500 bytes, so the int casts and
    // BmpRowSize below cannot overflow.
    if (width > MaxDimension || height > MaxDimension)
        throw EJPEGException(QString::fromLatin1(jpegtext::ImageTooBig).arg(MaxDimension));
    image.Width = int(width);
    image.Height = int(height);
    image.BitsPerPixel = int(bits);
    const uint32_t rowSize = BmpRowSize(uint64_t(width), bits);
    // Every row must be there: a short file fails before the picture is allocated.
    const uint64_t pixelBytes = uint64_t(rowSize) * uint64_t(height);
    // A sequential device does not know its length, so there a short file only shows up while the
    // rows are read.
    if (!Stream.isSequential() && uint64_t(Stream.size() - Stream.pos()) < pixelBytes)
        Fail(jpegtext::InputEof);

    const int bytesPerRow = image.BytesPerRow();
    image.Pixels.resize(size_t(bytesPerRow) * size_t(height));
    std::vector<uint8_t> stored(rowSize);
    for (int64_t i = 0; i < height; ++i) {
        ReadExactly(Stream, stored.data(), rowSize);
        // Bottom-up files hold the last row first.
        uint8_t *row = image.Row(int(topDown ? i : height - 1 - i));
        if (bits == 8) {
            std::copy(stored.begin(), stored.begin() + bytesPerRow, row);
        } else {
            for (int64_t x = 0; x < width; ++x) {
                row[3 * x] = stored[3 * x + 2];
                row[3 * x + 1] = stored[3 * x + 1];
                row[3 * x + 2] = stored[3 * x];
            }
        }
    }
    return image;
}

TBmpImage ReadBmp(const QByteArray &Bytes)
{
    // QBuffer wants a non-const array. The copy shares its bytes with the caller's, as Qt arrays
    // do until one is changed.
    QByteArray copy = Bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadBmp(buffer);
}

} // namespace vel
