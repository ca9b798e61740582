// JPEG decoded into BMP and BMP encoded as JPEG on libjpeg, every call under a setjmp error exit.
#include "project/jpeg/JpegCodec.h"
#include "platform/rtl/DroppedError.h"
#include <QBuffer>
#include <QIODevice>
#include <csetjmp>
#include <cstdio>
#include <cstring>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace vel {

namespace {

// Runs libjpeg in both directions between a QIODevice and BMP bytes. Decoding pulls blocks through
// TStreamSource, collects the rows in a TBmpImage and hands it to WriteBmp; encoding reads the BMP
// with ReadBmp and pushes RGB rows out through TStreamDest. An error in the library or a stream
// goes to ExitWithError, which jumps back into Protected, and Run turns that into an exception.
// The order matters: error manager first, then create, then options and stream, since create
// clears the rest of the struct.
constexpr size_t BlockSize = 4096;
// What libjpeg may take for its own buffers (progressive and two-pass pictures keep the
// whole image there); beyond it the picture fails with libjpeg's error, not an abort.
constexpr long LibraryMemoryLimit = 512L * 1024 * 1024;

// ---------------------------------------------------------------- error manager

struct TErrorManager {
    // Must stay the first member: libjpeg knows only this part, and ExitWithError casts its
    // address back to the whole struct. TStreamSource and TStreamDest rely on the same layout.
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

extern "C" void ExitWithError(j_common_ptr Info)
{
    auto *err = reinterpret_cast<TErrorManager *>(Info->err);
    Info->err->format_message(Info, err->Message);
    std::longjmp(err->Jump, 1);
}

// The first warning is as fatal as an error; trace messages are off.
extern "C" void EmitMessage(j_common_ptr Info, int Level)
{
    // Warnings come with level -1, trace messages with 0 and up.
    if (Level >= 0)
        return;
    if (Info->err->num_warnings == 0)
        ExitWithError(Info);
    ++Info->err->num_warnings;
}

void InstallErrorManager(TErrorManager &Err)
{
    // Fills in the default handlers, among them the format_message that ExitWithError calls, so
    // our own must be set after it.
    jpeg_std_error(&Err.Pub);
    Err.Pub.error_exit = ExitWithError;
    Err.Pub.emit_message = EmitMessage;
    Err.Pub.trace_level = 0;
    Err.Message[0] = '\0';
}

// Runs Step (libjpeg calls only, no C++ object of its own) under the error exit. False when
// libjpeg jumped out; the message is then in Err.
template <typename F> bool Protected(TErrorManager &Err, F &&Step)
{
    // setjmp returns 0 at first and 1 after ExitWithError. The jump is valid only while this frame
    // is live, so Step has to run inside it and each group of libjpeg calls needs its own pass
    // through here.
    if (setjmp(Err.Jump))
        return false;
    Step();
    return true;
}

template <typename F> void Run(TErrorManager &Err, F &&Step)
{
    if (!Protected(Err, Step))
        throw EJPEGException(QString::fromLatin1(Err.Message));
}

// The stream's own calls, which run inside libjpeg's frames: whatever they throw (an
// allocation failing) becomes a failed call, never an exception through libjpeg.
qint64 ReadBlock(QIODevice *Stream, JOCTET *To, qint64 Size) noexcept
{
    try {
        return Stream->read(reinterpret_cast<char *>(To), Size);
    } catch (...) {
        DropError("a stream that throws is a failed read for libjpeg");
        return -1;
    }
}

bool WriteBlock(QIODevice *Stream, const JOCTET *From, qint64 Size) noexcept
{
    try {
        // A short write counts as failed; the rest is not retried.
        return Stream->write(reinterpret_cast<const char *>(From), Size) == Size;
    } catch (...) {
        DropError("a stream that throws is a failed write for libjpeg");
        return false;
    }
}

// ---------------------------------------------------------------- stream source

struct TStreamSource {
    jpeg_source_mgr Pub;
    QIODevice *Stream;
    JOCTET Buffer[BlockSize];
    bool StartOfFile;
};

extern "C" void InitSource(j_decompress_ptr Info)
{
    reinterpret_cast<TStreamSource *>(Info->src)->StartOfFile = true;
}

// ERREXIT jumps out and does not return. Whoever gets TRUE from here therefore has at least one
// byte in the buffer, which NextByte and SkipInputData count on.
extern "C" boolean FillInputBuffer(j_decompress_ptr Info)
{
    auto *src = reinterpret_cast<TStreamSource *>(Info->src);
    qint64 got = ReadBlock(src->Stream, src->Buffer, BlockSize);
    if (got < 0)
        ERREXIT(Info, JERR_FILE_READ);
    if (got == 0) {
        if (src->StartOfFile)
            ERREXIT(Info, JERR_INPUT_EMPTY);
        WARNMS(Info, JWRN_JPEG_EOF);
        // A fake end-of-image marker, as libjpeg's file source gives.
        src->Buffer[0] = 0xFF;
        src->Buffer[1] = JPEG_EOI;
        got = 2;
    }
    src->Pub.next_input_byte = src->Buffer;
    src->Pub.bytes_in_buffer = size_t(got);
    src->StartOfFile = false;
    return TRUE;
}

extern "C" void SkipInputData(j_decompress_ptr Info, long Count)
{
    if (Count <= 0)
        return;
    jpeg_source_mgr *src = Info->src;
    // Each refill replaces the buffer. Skipping 5000 with 1000 bytes left uses those up, refills
    // with, say, 4096 and moves on by 4000, leaving 96.
    while (Count > long(src->bytes_in_buffer)) {
        Count -= long(src->bytes_in_buffer);
        src->fill_input_buffer(Info);
    }
    src->next_input_byte += size_t(Count);
    src->bytes_in_buffer -= size_t(Count);
}

// Nothing to release, as the stream belongs to the caller. Bytes read past the end of the picture
// stay in Buffer and are not given back to the stream.
extern "C" void TermSource(j_decompress_ptr) {}

// One byte from the source, refilling as needed.
int NextByte(j_decompress_ptr Info)
{
    jpeg_source_mgr *src = Info->src;
    if (src->bytes_in_buffer == 0)
        src->fill_input_buffer(Info);
    --src->bytes_in_buffer;
    return GETJOCTET(*src->next_input_byte++);
}

// A comment marker: its two-byte big-endian length, then length - 2 bytes skipped.
extern "C" boolean SkipComment(j_decompress_ptr Info)
{
    // The length counts its own two bytes: 00 10 means 16, so 14 more follow. Below 2 it would
    // contradict itself.
    long length = long(NextByte(Info)) << 8;
    length += NextByte(Info);
    if (length < 2)
        ERREXIT(Info, JERR_BAD_LENGTH);
    SkipInputData(Info, length - 2);
    return TRUE;
}

// ---------------------------------------------------------------- stream destination

struct TStreamDest {
    jpeg_destination_mgr Pub;
    QIODevice *Stream;
    JOCTET Buffer[BlockSize];
};

extern "C" void InitDestination(j_compress_ptr Info)
{
    auto *dest = reinterpret_cast<TStreamDest *>(Info->dest);
    dest->Pub.next_output_byte = dest->Buffer;
    dest->Pub.free_in_buffer = BlockSize;
}

extern "C" boolean EmptyOutputBuffer(j_compress_ptr Info)
{
    auto *dest = reinterpret_cast<TStreamDest *>(Info->dest);
    // The full block is written whatever free_in_buffer says, because libjpeg calls this when the
    // buffer is full and may not have updated its count.
    if (!WriteBlock(dest->Stream, dest->Buffer, qint64(BlockSize)))
        ERREXIT(Info, JERR_FILE_WRITE);
    dest->Pub.next_output_byte = dest->Buffer;
    dest->Pub.free_in_buffer = BlockSize;
    return TRUE;
}

extern "C" void TermDestination(j_compress_ptr Info)
{
    auto *dest = reinterpret_cast<TStreamDest *>(Info->dest);
    // What is left in the last block: with 3996 bytes free, 100 are written. jpeg_finish_compress
    // calls this, so an encoding that fails earlier does not flush its tail.
    const qint64 rest = qint64(BlockSize - dest->Pub.free_in_buffer);
    if (rest > 0 && !WriteBlock(dest->Stream, dest->Buffer, rest))
        ERREXIT(Info, JERR_FILE_WRITE);
}

J_DCT_METHOD DctOf(TJpegDct Method)
{
    // Integ and any value outside the enum end up at the slow, accurate integer method. DitherOf
    // treats FS the same way.
    switch (Method) {
    case TJpegDct::FastInteg: return JDCT_IFAST;
    case TJpegDct::FloatingPoint: return JDCT_FLOAT;
    case TJpegDct::Integ: break;
    }
    return JDCT_ISLOW;
}

J_DITHER_MODE DitherOf(TJpegDither Dither)
{
    switch (Dither) {
    case TJpegDither::None: return JDITHER_NONE;
    case TJpegDither::Ordered: return JDITHER_ORDERED;
    case TJpegDither::FS: break;
    }
    return JDITHER_FS;
}

// Reading the header resets these, so they are applied before and after it.
void ApplyDecodeOptions(jpeg_decompress_struct &Info, const TJpegDecodeOptions &O)
{
    if (O.Colors == 16 || O.Colors == 256) {
        Info.quantize_colors = TRUE;
        Info.desired_number_of_colors = O.Colors;
    } else {
        Info.quantize_colors = FALSE;
    }
    Info.dct_method = DctOf(O.DCTMethod);
    Info.dither_mode = DitherOf(O.Dither);
    // Comes after the single settings so that it overrides the chosen DCT and dither. NoSmooth and
    // OnePass below can only switch more off, never back on.
    if (O.FastProcessing) {
        Info.two_pass_quantize = FALSE;
        Info.do_fancy_upsampling = FALSE;
        Info.dither_mode = JDITHER_ORDERED;
        Info.dct_method = JDCT_IFAST;
        if (!Info.quantize_colors)
            Info.desired_number_of_colors = 216;
    }
    if (O.GrayScale)
        Info.out_color_space = JCS_GRAYSCALE;
    if (O.NoSmooth)
        Info.do_fancy_upsampling = FALSE;
    if (O.OnePass)
        Info.two_pass_quantize = FALSE;
}

// Info points at Err and Source, so they live together in one heap object that must not be copied
// or moved. Created stays false until libjpeg's create has succeeded; only then does the
// destructor call the library.
struct TDecompressor {
    jpeg_decompress_struct Info;
    TErrorManager Err;
    TStreamSource Source;
    bool Created = false;
    ~TDecompressor()
    {
        if (Created)
            jpeg_destroy_decompress(&Info);
    }
};

struct TCompressor {
    jpeg_compress_struct Info;
    TErrorManager Err;
    TStreamDest Dest;
    bool Created = false;
    ~TCompressor()
    {
        if (Created)
            jpeg_destroy_compress(&Info);
    }
};

} // namespace

void TJpegProgress::RowsDone(uint64_t Done, uint64_t Total)
{
    if (Total == 0 || !FReport)
        return;
    // Rounds down: of 200 rows, 20 and 21 both give 10, and FLast keeps the second from being
    // reported again. A share that is not itself a multiple of FStep is passed over, so 3 rows
    // with step 10 report just 100.
    const int percent = int(Done * 100 / Total);
    if (percent != FLast && FStep > 0 && percent % FStep == 0) {
        FLast = percent;
        FReport(percent);
    }
}

QByteArray DecodeJpegToBmp(QIODevice &Stream, const TJpegDecodeOptions &Options, TJpegProgress *Progress)
{
    auto d = std::make_unique<TDecompressor>();
    InstallErrorManager(d->Err);
    d->Info.err = &d->Err.Pub;
    Run(d->Err, [&] { jpeg_create_decompress(&d->Info); });
    d->Created = true;
    d->Info.mem->max_memory_to_use = LibraryMemoryLimit;
    jpeg_set_marker_processor(&d->Info, JPEG_COM, SkipComment);

    ApplyDecodeOptions(d->Info, Options);
    d->Source.Pub.init_source = InitSource;
    d->Source.Pub.fill_input_buffer = FillInputBuffer;
    d->Source.Pub.skip_input_data = SkipInputData;
    d->Source.Pub.resync_to_restart = jpeg_resync_to_restart;
    d->Source.Pub.term_source = TermSource;
    d->Source.Pub.bytes_in_buffer = 0;
    d->Source.Pub.next_input_byte = nullptr;
    d->Source.Stream = &Stream;
    d->Info.src = &d->Source.Pub;
    Run(d->Err, [&] { jpeg_read_header(&d->Info, TRUE); });
    ApplyDecodeOptions(d->Info, Options);
    Run(d->Err, [&] { jpeg_start_decompress(&d->Info); });

    jpeg_decompress_struct &info = d->Info;
    // CMYK pictures, for example, end here, since libjpeg hands them out as CMYK.
    if (info.out_color_space != JCS_GRAYSCALE && info.out_color_space != JCS_RGB)
        throw EJPEGException(QString::fromLatin1(jpegtext::BmpColorSpace));
    TBmpImage image;
    image.Width = int(info.output_width);
    image.Height = int(info.output_height);
    // Quantized and grey pictures carry one byte per pixel, so with the default 256 colours an RGB
    // picture becomes 8-bit; Colors = 0 gives 24.
    image.BitsPerPixel = (info.out_color_space == JCS_RGB && !info.quantize_colors) ? 24 : 8;
    const int components = image.BitsPerPixel / 8;
    if (info.output_components != components)
        throw EJPEGException(QString::fromLatin1(jpegtext::BmpColorSpace));
    // Unit 2 is dots per centimetre, so 28 becomes 2800 per metre. Other units leave the density
    // at 0.
    if (info.density_unit == 2) {
        image.XPelsPerMeter = int(info.X_density) * 100;
        image.YPelsPerMeter = int(info.Y_density) * 100;
    }
    // The picture must fit a BMP file; rows are kept as they come, so a stream that
    // claims a huge picture and then ends fails without the whole picture allocated.
    const uint64_t fileSize = 54 + 1024 + uint64_t(BmpRowSize(info.output_width, unsigned(image.BitsPerPixel))) *
                                              info.output_height;
    // The sum counts the palette for 24-bit pictures too, so whatever passes also fits the size
    // check in WriteBmp.
    if (BmpRowSize(info.output_width, unsigned(image.BitsPerPixel)) == 0 || fileSize > 0x7FFFFFFFu)
        throw EJPEGException(
            QString::fromLatin1(jpegtext::BmpTooLarge).arg(info.output_width).arg(info.output_height));

    const size_t rowBytes = size_t(image.BytesPerRow());
    std::vector<JSAMPLE> row(rowBytes);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        Run(d->Err, [&] { jpeg_read_scanlines(&info, rows, 1); });
        image.Pixels.insert(image.Pixels.end(), row.begin(), row.end());
        if (Progress)
            Progress->RowsDone(info.output_scanline, info.output_height);
    }

    if (image.BitsPerPixel == 8) {
        // libjpeg frees the colormap in jpeg_finish_decompress, so the palette has to be copied
        // before that call.
        if (info.quantize_colors && info.colormap) {
            if (info.actual_number_of_colors > 256)
                throw EJPEGException(
                    QString::fromLatin1(jpegtext::BmpTooManyColors).arg(info.actual_number_of_colors));
            for (int i = 0; i < info.actual_number_of_colors; ++i) {
                if (info.out_color_components == 3)
                    image.Palette.push_back({info.colormap[0][i], info.colormap[1][i], info.colormap[2][i]});
                else
                    image.Palette.push_back({info.colormap[0][i], info.colormap[0][i], info.colormap[0][i]});
            }
        } else {
            for (int i = 0; i < 256; ++i)
                image.Palette.push_back({uint8_t(i), uint8_t(i), uint8_t(i)});
        }
    }
    Run(d->Err, [&] { jpeg_finish_decompress(&info); });
    const long warnings = d->Err.Pub.num_warnings;
    // Frees libjpeg's buffers before WriteBmp allocates the file. The reference info points into
    // d, so nothing may touch it from here on.
    d.reset();
    if (warnings > 0)
        throw EJPEGException(QString::fromLatin1(jpegtext::Warnings));
    return WriteBmp(image);
}

QByteArray DecodeJpegToBmp(const QByteArray &Jpeg, const TJpegDecodeOptions &Options, TJpegProgress *Progress)
{
    QByteArray copy = Jpeg;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return DecodeJpegToBmp(buffer, Options, Progress);
}

void EncodeBmpToJpeg(const QByteArray &Bmp, QIODevice &Dest, const TJpegEncodeOptions &Options,
                     TJpegProgress *Progress)
{
    auto c = std::make_unique<TCompressor>();
    InstallErrorManager(c->Err);
    c->Info.err = &c->Err.Pub;
    Run(c->Err, [&] { jpeg_create_compress(&c->Info); });
    c->Created = true;
    c->Info.mem->max_memory_to_use = LibraryMemoryLimit;
    jpeg_compress_struct &info = c->Info;
    // jpeg_set_defaults derives its settings from the input colour space, so this must be set
    // before it.
    info.in_color_space = JCS_RGB;
    Run(c->Err, [&] { jpeg_set_defaults(&info); });

    const TBmpImage image = ReadBmp(Bmp);
    info.image_width = JDIMENSION(image.Width);
    info.image_height = JDIMENSION(image.Height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    info.data_precision = 8;
    if (image.XPelsPerMeter > 0 && image.YPelsPerMeter > 0) {
        info.density_unit = 2;
        // From dots per metre to whole dots per centimetre: 3779 becomes 37. The cap keeps the
        // value within the 16-bit field.
        info.X_density = UINT16(std::min(image.XPelsPerMeter / 100, 65535));
        info.Y_density = UINT16(std::min(image.YPelsPerMeter / 100, 65535));
    }
    const int quality = std::clamp(Options.Quality, 0, 100);
    // The progressive scan script depends on the colour space and its component count, so it has
    // to come last.
    Run(c->Err, [&] {
        if (Options.GrayScale)
            jpeg_set_colorspace(&info, JCS_GRAYSCALE);
        else
            jpeg_default_colorspace(&info);
        jpeg_set_quality(&info, quality, FALSE);
        if (Options.Progressive)
            jpeg_simple_progression(&info);
    });
    info.dct_method = DctOf(Options.DCTMethod);
    info.optimize_coding = Options.FastProcessing ? FALSE : TRUE;

    c->Dest.Pub.init_destination = InitDestination;
    c->Dest.Pub.empty_output_buffer = EmptyOutputBuffer;
    c->Dest.Pub.term_destination = TermDestination;
    c->Dest.Stream = &Dest;
    info.dest = &c->Dest.Pub;
    Run(c->Err, [&] { jpeg_start_compress(&info, TRUE); });

    // Rows go in as RGB even for GrayScale, where libjpeg does the conversion; 8-bit pixels are
    // looked up in the palette first.
    std::vector<JSAMPLE> row(size_t(image.Width) * 3);
    for (int y = 0; y < image.Height; ++y) {
        const uint8_t *pixels = image.Row(y);
        if (image.BitsPerPixel == 24) {
            std::copy(pixels, pixels + row.size(), row.begin());
        } else {
            for (int x = 0; x < image.Width; ++x) {
                // An index past the palette is black rather than a read past it.
                const size_t index = pixels[x];
                const std::array<uint8_t, 3> rgb =
                    index < image.Palette.size() ? image.Palette[index] : std::array<uint8_t, 3>{0, 0, 0};
                std::copy(rgb.begin(), rgb.end(), row.begin() + 3 * x);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        Run(c->Err, [&] { jpeg_write_scanlines(&info, rows, 1); });
        if (Progress)
            Progress->RowsDone(uint64_t(y) + 1, uint64_t(image.Height));
    }
    // Writes what is still held back; with optimised Huffman tables that is the bulk of the data,
    // as these need the whole picture first. All rows have been passed to Progress by then, yet a
    // failing Dest can still raise here, possibly with earlier blocks already written.
    Run(c->Err, [&] { jpeg_finish_compress(&info); });
}

} // namespace vel
