#pragma once
// The two directions of the JPEG control on libjpeg: a JPEG stream decoded into a BMP file,
// and a BMP file encoded as a JPEG stream. Every libjpeg call runs under a setjmp error exit
// that holds no C++ object; its failure (an error, or the first warning) becomes an
// EJPEGException with libjpeg's text once the library has returned.
#include "project/jpeg/BmpFormat.h"
#include <functional>

class QIODevice;

namespace vel {

enum class TJpegDct { Integ, FastInteg, FloatingPoint };
enum class TJpegDither { None, FS, Ordered };

struct TJpegDecodeOptions {
    int Colors = 256;             // 16 or 256: quantized 8-bit output; 0: true colour
    TJpegDct DCTMethod = TJpegDct::Integ;
    TJpegDither Dither = TJpegDither::FS;
    bool FastProcessing = false;
    bool GrayScale = false;
    bool NoSmooth = false;
    bool OnePass = false;
};

struct TJpegEncodeOptions {
    TJpegDct DCTMethod = TJpegDct::Integ;
    bool FastProcessing = false;  // no Huffman optimisation
    bool GrayScale = false;
    int Quality = 75;             // 0..100
    bool Progressive = false;
};

// Percentages reported while a picture is converted: called with each multiple of Step
// (1..100) that the done share of rows reaches, once.
class TJpegProgress {
public:
    TJpegProgress(int Step, std::function<void(int)> Report) : FStep(Step), FReport(std::move(Report)) {}
    void RowsDone(uint64_t Done, uint64_t Total);

private:
    int FStep;
    int FLast = 0;
    std::function<void(int)> FReport;
};

// Decodes the JPEG read from Source (4096-byte blocks) into a BMP file.
QByteArray DecodeJpegToBmp(QIODevice &Source, const TJpegDecodeOptions &Options, TJpegProgress *Progress = nullptr);
QByteArray DecodeJpegToBmp(const QByteArray &Jpeg, const TJpegDecodeOptions &Options,
                           TJpegProgress *Progress = nullptr);

// Encodes a BMP file (8 or 24 bits) as JPEG into Dest (4096-byte blocks).
void EncodeBmpToJpeg(const QByteArray &Bmp, QIODevice &Dest, const TJpegEncodeOptions &Options,
                     TJpegProgress *Progress = nullptr);

} // namespace vel
