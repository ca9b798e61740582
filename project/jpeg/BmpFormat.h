#pragma once
// Windows BMP files as the JPEG control converts them: 8 bits per pixel with a palette, or
// 24 bits (blue, green, red), rows bottom-up in the file and padded to 4 bytes. The writer
// serves the decoder, the reader the encoder; both raise EJPEGException with the texts of
// JpegErrors.h. Sizes are checked before anything is allocated.
#include "project/jpeg/JpegErrors.h"
#include <QByteArray>
#include <array>
#include <cstdint>
#include <vector>

class QIODevice;

namespace vel {

struct TBmpImage {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 24;                       // 8 or 24
    std::vector<std::array<uint8_t, 3>> Palette; // red, green, blue (8-bit images)
    std::vector<uint8_t> Pixels;                 // top row first, Width * BitsPerPixel / 8 per row, no padding
    int XPelsPerMeter = 0, YPelsPerMeter = 0;

    int BytesPerRow() const { return Width * (BitsPerPixel / 8); }
    const uint8_t *Row(int y) const { return Pixels.data() + size_t(y) * size_t(BytesPerRow()); }
    uint8_t *Row(int y) { return Pixels.data() + size_t(y) * size_t(BytesPerRow()); }
};

// The padded size of one stored row, or 0 when it does not fit 31 bits.
uint32_t BmpRowSize(uint64_t Width, unsigned BitsPerPixel);

// The BMP file of Image: 256 palette entries for 8 bits (the palette, then zero entries),
// none for 24. Raises when the file size would not fit its 32-bit field.
QByteArray WriteBmp(const TBmpImage &Image);

// Reads a BMP file from Stream (headers of 12, 40 or 64 bytes). Top-down files (negative
// height) come out top row first like the others.
TBmpImage ReadBmp(QIODevice &Stream);
TBmpImage ReadBmp(const QByteArray &Bytes);

} // namespace vel
