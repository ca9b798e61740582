// The JPEG decoder and the BMP reader on arbitrary bytes, and on a valid picture with bytes
// overwritten or cut: only EJPEGException may come out, never a crash, hang or leak.
#include "project/jpeg/JpegCodec.h"
#include <QBuffer>
#include <cstdint>

using namespace vel;

namespace {

// A small valid JPEG made once, so that mutations reach past the header checks.
const QByteArray &Seed()
{
    static const QByteArray seed = [] {
        TBmpImage image;
        image.Width = 24;
        image.Height = 17;
        image.Pixels.resize(size_t(image.BytesPerRow()) * 17);
        for (size_t i = 0; i < image.Pixels.size(); ++i)
            image.Pixels[i] = uint8_t(i * 7);
        QByteArray jpeg;
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        TJpegEncodeOptions options;
        options.Progressive = true;
        EncodeBmpToJpeg(WriteBmp(image), out, options);
        return jpeg;
    }();
    return seed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // Made outside the try: a seed that cannot be made is a fault of its own, not an input's.
    const QByteArray &seed = Seed();
    const uint8_t mode = data[0];
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    TJpegDecodeOptions options;
    options.Colors = (mode & 0x30) == 0 ? 0 : (mode & 0x30) == 0x10 ? 16 : 256;
    options.GrayScale = mode & 0x40;
    options.FastProcessing = mode & 0x80;
    try {
        switch (mode % 4) {
        case 0:
            DecodeJpegToBmp(bytes, options);
            break;
        case 1: {
            // Pairs of (position, value) written over the seed.
            QByteArray jpeg = seed;
            for (qsizetype i = 0; i + 2 < bytes.size(); i += 3) {
                const int at = (uint8_t(bytes[i]) << 8 | uint8_t(bytes[i + 1])) % jpeg.size();
                jpeg[at] = bytes[i + 2];
            }
            DecodeJpegToBmp(jpeg, options);
            break;
        }
        case 2: {
            const int cut = bytes.isEmpty() ? 0 : (uint8_t(bytes[0]) << 8 | uint8_t(bytes.size() > 1 ? bytes[1] : 0));
            DecodeJpegToBmp(seed.left(cut % seed.size()) + bytes.mid(2), options);
            break;
        }
        case 3: {
            QBuffer sink;
            sink.open(QIODevice::WriteOnly);
            EncodeBmpToJpeg(bytes, sink, {});
            break;
        }
        }
    } catch (const EJPEGException &) {
        // refused input is the expected outcome; the fuzzer looks for crashes
    }
    return 0;
}
