#pragma once
// The exception of every failure of the JPEG control, and the texts of the BMP side of the
// conversion (libjpeg's own errors carry libjpeg's own texts).
#include "platform/rtl/SysUtils.h"

namespace vel {

VEL_DECLARE_EXCEPTION(EJPEGException, Exception)

namespace jpegtext {
inline constexpr const char *BmpBadDepth = "Only 8- and 24-bit BMP files are supported";
inline constexpr const char *BmpBadHeader = "Invalid BMP file: bad header length";
inline constexpr const char *BmpBadPlanes = "Invalid BMP file: biPlanes not equal to 1";
inline constexpr const char *BmpBadColormap = "Unsupported BMP colormap format";
inline constexpr const char *BmpCompressed = "Sorry, compressed BMPs not yet supported";
inline constexpr const char *BmpNotBmp = "Not a BMP file - does not start with BM";
inline constexpr const char *BmpBadSize = "Invalid BMP file: bad image size";
inline constexpr const char *BmpColorSpace = "BMP output must be grayscale or RGB";
inline constexpr const char *BmpTooManyColors = "Output file format cannot handle %1 colormap entries";
inline constexpr const char *InputEof = "Premature end of input file";
inline constexpr const char *FileWrite = "Output file write error --- out of disk space?";
inline constexpr const char *UnsupportedFormat = "Unsupported output file format";
inline constexpr const char *Warnings = "There are warnings";
inline constexpr const char *ImageTooBig = "Maximum supported image dimension is %1 pixels";
inline constexpr const char *BmpTooLarge = "The picture is too large for a BMP file (%1 x %2)";
inline constexpr const char *NoPicture = "There is no picture to save";
} // namespace jpegtext

} // namespace vel
