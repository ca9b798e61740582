#pragma once
// Pictures for the JPEG tests, and libjpeg-turbo's own cjpeg and djpeg as the independent
// encoder and decoder.
#include "platform/testing/RunProgram.h"
#include "project/jpeg/JpegCodec.h"
#include <QBuffer>
#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace vel::jpegtest {

// A 24-bit picture of smooth gradients (they survive JPEG well).
inline TBmpImage Gradient(int Width, int Height)
{
    TBmpImage image;
    image.Width = Width;
    image.Height = Height;
    image.BitsPerPixel = 24;
    image.Pixels.resize(size_t(Width) * size_t(Height) * 3);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            uint8_t *p = image.Row(y) + 3 * x;
            p[0] = uint8_t(x * 255 / std::max(1, Width - 1));
            p[1] = uint8_t(y * 255 / std::max(1, Height - 1));
            p[2] = uint8_t(128);
        }
    return image;
}

// Image encoded by our encoder.
inline QByteArray Encode(const TBmpImage &Image, const TJpegEncodeOptions &Options = {})
{
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    EncodeBmpToJpeg(WriteBmp(Image), out, Options);
    return jpeg;
}

// A binary PPM (P6) of a 24-bit picture, cjpeg's input.
inline QByteArray ToPpm(const TBmpImage &Image)
{
    QByteArray out = QStringLiteral("P6\n%1 %2\n255\n").arg(Image.Width).arg(Image.Height).toLatin1();
    out.append(reinterpret_cast<const char *>(Image.Pixels.data()), qsizetype(Image.Pixels.size()));
    return out;
}

inline bool HaveTool(const char *Name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(Name)).isEmpty();
}

// Runs Tool with Args, Input on its standard input; its standard output.
inline QByteArray RunTool(const QString &Tool, const QStringList &Args, const QByteArray &Input)
{
    const test::TProgramRun run = test::RunProgram(Tool, Args, {.Input = Input, .TimeoutMs = 30000});
    return run.ExitCode == 0 ? run.Out : QByteArray();
}

// Largest difference of one colour component between two pictures of one size.
inline int MaxDifference(const TBmpImage &A, const TBmpImage &B)
{
    int worst = 0;
    for (size_t i = 0; i < A.Pixels.size() && i < B.Pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(A.Pixels[i]) - int(B.Pixels[i])));
    return worst;
}

} // namespace vel::jpegtest
