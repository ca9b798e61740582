// TFont, TPicture and TIcon as the forms store them.
#include "platform/forms/Graphics.h"
#include "platform/vcl/Filer.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace vel {

namespace {

// Keeps fonts, pictures and icons as plain stored values and turns them into Qt objects when
// asked. A font holds its size as a signed pixel height, from which the point size is derived, and
// its single-value setters notify only when the value differs. A picture holds a graphic class
// name and undecoded bytes: files, streams, images and other pictures all reach it through
// SetData, and Image decodes those bytes afresh on each call. The type infos pair numbers with
// identifier names for the published properties.
QList<TIntegerIdent> ColorIdents()
{
    QList<TIntegerIdent> idents;
    for (const TColorName &c : ColorNameList())
        idents << TIntegerIdent{c.Color, QString::fromLatin1(c.Name)};
    return idents;
}

} // namespace

const TTypeInfo *TypeInfoColor()
{
    // Built on the first call and shared by later ones, so the colour list is walked once and
    // callers get the same pointer each time.
    static const TTypeInfo *info = MakeIntegerTypeInfo(QStringLiteral("TColor"), ColorIdents());
    return info;
}

const TTypeInfo *TypeInfoCursor()
{
    static const TTypeInfo *info = MakeIntegerTypeInfo(
        QStringLiteral("TCursor"),
        {{crDefault, QStringLiteral("crDefault")},   {crNone, QStringLiteral("crNone")},
         {crArrow, QStringLiteral("crArrow")},       {crCross, QStringLiteral("crCross")},
         {crIBeam, QStringLiteral("crIBeam")},       {crSizeNESW, QStringLiteral("crSizeNESW")},
         {crSizeNS, QStringLiteral("crSizeNS")},     {crSizeNWSE, QStringLiteral("crSizeNWSE")},
         {crSizeWE, QStringLiteral("crSizeWE")},     {crUpArrow, QStringLiteral("crUpArrow")},
         {crHourGlass, QStringLiteral("crHourGlass")}, {crDrag, QStringLiteral("crDrag")},
         {crNoDrop, QStringLiteral("crNoDrop")},     {crHSplit, QStringLiteral("crHSplit")},
         {crVSplit, QStringLiteral("crVSplit")},     {crMultiDrag, QStringLiteral("crMultiDrag")},
         {crSQLWait, QStringLiteral("crSQLWait")},   {crNo, QStringLiteral("crNo")},
         {crAppStart, QStringLiteral("crAppStart")}, {crHelp, QStringLiteral("crHelp")},
         {crHandPoint, QStringLiteral("crHandPoint")}, {crSizeAll, QStringLiteral("crSizeAll")}},
        otSWord);
    return info;
}

const TTypeInfo *TypeInfoFontCharset()
{
    static const TTypeInfo *info = MakeIntegerTypeInfo(
        QStringLiteral("TFontCharset"),
        {{0, QStringLiteral("ANSI_CHARSET")},       {1, QStringLiteral("DEFAULT_CHARSET")},
         {2, QStringLiteral("SYMBOL_CHARSET")},     {77, QStringLiteral("MAC_CHARSET")},
         {128, QStringLiteral("SHIFTJIS_CHARSET")}, {129, QStringLiteral("HANGEUL_CHARSET")},
         {130, QStringLiteral("JOHAB_CHARSET")},    {134, QStringLiteral("GB2312_CHARSET")},
         {136, QStringLiteral("CHINESEBIG5_CHARSET")}, {161, QStringLiteral("GREEK_CHARSET")},
         {162, QStringLiteral("TURKISH_CHARSET")},  {163, QStringLiteral("VIETNAMESE_CHARSET")},
         {177, QStringLiteral("HEBREW_CHARSET")},   {178, QStringLiteral("ARABIC_CHARSET")},
         {186, QStringLiteral("BALTIC_CHARSET")},   {204, QStringLiteral("RUSSIAN_CHARSET")},
         {222, QStringLiteral("THAI_CHARSET")},     {238, QStringLiteral("EASTEUROPE_CHARSET")},
         {255, QStringLiteral("OEM_CHARSET")}},
        otUByte);
    return info;
}

const TTypeInfo *TypeInfoShortCut()
{
    // The identifier list is empty, so a shortcut has no symbolic names, just its number.
    static const TTypeInfo *info = MakeIntegerTypeInfo(QStringLiteral("TShortCut"), {}, otUWord);
    return info;
}

VEL_PUBLISHED(TFont)
{
    p.Property("Charset", &TFont::Charset, &TFont::SetCharset).Type(TypeInfoFontCharset());
    p.Property("Color", &TFont::Color, &TFont::SetColor).Type(TypeInfoColor());
    p.Property("Height", &TFont::Height, &TFont::SetHeight);
    p.Property("Name", &TFont::Name, &TFont::SetName);
    p.Property("Pitch", &TFont::Pitch, &TFont::SetPitch).Default(fpDefault);
    // Size is a rounded view of Height, so only Height is stored. Going through Size could shift
    // it: at 96 pixels per inch, height -14 reads as 10.5, rounds to 11 points, and comes back as
    // -15.
    p.Property("Size", &TFont::Size, &TFont::SetSize).Stored(false);
    p.Property("Style", &TFont::Style, &TFont::SetStyle).Default(TFontStyles{});
}

// No published properties here: the contents of both classes are streamed as binary data by
// DefineProperties.
VEL_PUBLISHED(TPicture) {}
VEL_PUBLISHED(TIcon) {}

TFont::TFont() = default;

void TFont::Assign(TPersistent *Source)
{
    // A null source also fails the cast and so is left to the base class.
    auto *f = dynamic_cast<TFont *>(Source);
    if (!f) {
        TPersistent::Assign(Source);
        return;
    }
    // Fields are copied directly instead of through the setters, so listeners get one notification
    // with the font complete. It is sent even when nothing differed.
    FName = f->FName;
    FHeight = f->FHeight;
    FColor = f->FColor;
    FStyle = f->FStyle;
    FCharset = f->FCharset;
    FPitch = f->FPitch;
    Changed();
}

void TFont::Changed()
{
    if (OnChange)
        OnChange();
}

void TFont::SetName(const QString &v)
{
    // An empty name is ignored and the font keeps the one it has.
    if (v.isEmpty() || v == FName)
        return;
    FName = v;
    Changed();
}

void TFont::SetHeight(int v)
{
    if (v == FHeight)
        return;
    FHeight = v;
    Changed();
}

// The sign is flipped: at 96 pixels per inch a height of -16 gives 12 points, while a positive
// height of 16 gives -12.
int TFont::Size() const
{
    // Rounded as the class library's MulDiv rounds: half away from zero.
    const double points = -double(FHeight) * 72.0 / ScreenPixelsPerInch;
    return int(std::lround(points));
}

void TFont::SetSize(int v)
{
    // Size has no field of its own. At 96 pixels per inch, 10 points is 13.33 pixels, stored as
    // height -13; SetHeight stays silent if that is already the height.
    SetHeight(-int(std::lround(double(v) * ScreenPixelsPerInch / 72.0)));
}

void TFont::SetColor(TColor v)
{
    if (v == FColor)
        return;
    FColor = v;
    Changed();
}

void TFont::SetStyle(TFontStyles v)
{
    if (v == FStyle)
        return;
    FStyle = v;
    Changed();
}

void TFont::SetCharset(TFontCharset v)
{
    if (v == FCharset)
        return;
    FCharset = v;
    Changed();
}

void TFont::SetPitch(TFontPitch v)
{
    if (v == FPitch)
        return;
    FPitch = v;
    Changed();
}

bool TFont::Equals(const TFont &o) const
{
    // Compares the same six fields that Assign copies; a new field belongs in both. OnChange takes
    // no part.
    return FName == o.FName && FHeight == o.FHeight && FColor == o.FColor && FStyle == o.FStyle &&
           FCharset == o.FCharset && FPitch == o.FPitch;
}

QFont TFont::ToQFont() const
{
    QFont font(FName);
    // A negative height is the pixel size itself, and zero leaves Qt's default size. A positive 16
    // becomes 12; a height of 1 would divide down to 0, which Qt rejects, hence the minimum of 1.
    if (FHeight < 0)
        font.setPixelSize(-FHeight);
    else if (FHeight > 0)
        font.setPixelSize(qMax(1, FHeight * 3 / 4)); // cell height: about a quarter is leading
    font.setBold(FStyle.Contains(fsBold));
    font.setItalic(FStyle.Contains(fsItalic));
    font.setUnderline(FStyle.Contains(fsUnderline));
    font.setStrikeOut(FStyle.Contains(fsStrikeOut));
    if (FPitch == fpFixed)
        font.setFixedPitch(true);
    return font;
}

void TPicture::Assign(TPersistent *Source)
{
    auto *p = dynamic_cast<TPicture *>(Source);
    // Null must be tested before the cast result, since it makes both pointers null: here it
    // clears the picture, whereas a foreign class goes to the base.
    if (!Source) {
        Clear();
        return;
    }
    if (!p) {
        TPersistent::Assign(Source);
        return;
    }
    SetData(p->FGraphicClass, p->FData);
}

void TPicture::SetData(const QString &AGraphicClass, const QByteArray &AData)
{
    // Neither compares nor checks the bytes: OnChange fires on every call, and unreadable data
    // shows up only when Image decodes it.
    FGraphicClass = AGraphicClass;
    FData = AData;
    if (OnChange)
        OnChange();
}

void TPicture::LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    // Thrown before anything is stored, so a failed open leaves the current picture in place.
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    const QByteArray data = file.readAll();
    const QString suffix = QFileInfo(FileName).suffix().toLower();
    // The class follows the suffix, not the contents: "photo.JPG" gives TJPEGImage, and an
    // unlisted or absent suffix stays TBitmap.
    QString graphicClass = QStringLiteral("TBitmap");
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        graphicClass = QStringLiteral("TJPEGImage");
    else if (suffix == QLatin1String("ico"))
        graphicClass = QStringLiteral("TIcon");
    else if (suffix == QLatin1String("png"))
        graphicClass = QStringLiteral("TPngImage");
    SetData(graphicClass, data);
}

namespace {

// Graphic classes whose stored data starts with its own 32-bit length.
bool IsSizedGraphic(const QString &GraphicClass)
{
    // The reader and the writer below both rely on this test, so a class added here changes the
    // stored layout in both directions.
    return GraphicClass.compare(QLatin1String("TBitmap"), Qt::CaseInsensitive) == 0 ||
           GraphicClass.compare(QLatin1String("TJPEGImage"), Qt::CaseInsensitive) == 0;
}

QByteArray ReadAll(QIODevice &Stream)
{
    return Stream.readAll();
}

} // namespace

void TPicture::DefineProperties(TFiler *Filer)
{
    // The layout is one length byte, the class name, a 32-bit little-endian size for sized
    // classes, then the data. A TBitmap of 300 bytes takes 1 + 7 + 4 + 300 = 312 bytes, with the
    // size written as 2C 01 00 00.
    Filer->DefineBinaryProperty(
        QStringLiteral("Data"),
        [this](QIODevice &stream) {
            const QByteArray bytes = ReadAll(stream);
            if (bytes.isEmpty()) {
                Clear();
                return;
            }
            // The cast keeps lengths above 127 from turning negative where char is signed.
            const int nameLength = quint8(bytes[0]);
            if (1 + nameLength > bytes.size())
                throw EReadError(QStringLiteral("Picture data is truncated (class name)"));
            const QString graphicClass = QString::fromLatin1(bytes.mid(1, nameLength));
            QByteArray data = bytes.mid(1 + nameLength);
            if (IsSizedGraphic(graphicClass)) {
                if (data.size() < 4)
                    throw EReadError(QStringLiteral("Picture data is truncated (size)"));
                // The top byte is widened to unsigned before the shift, so a value of 128 or more
                // does not run into the sign bit of an int.
                const quint32 size = quint8(data[0]) | quint8(data[1]) << 8 | quint8(data[2]) << 16 |
                                     quint32(quint8(data[3])) << 24;
                // The subtraction cannot go negative, because fewer than four bytes were refused
                // above.
                if (size > quint32(data.size() - 4))
                    throw EReadError(QStringLiteral("Picture data is truncated: %1 bytes stated, %2 present")
                                         .arg(size)
                                         .arg(data.size() - 4));
                // Drops the size prefix and any bytes beyond the stated size.
                data = data.mid(4, int(size));
            }
            SetData(graphicClass, data);
        },
        [this](QIODevice &stream) {
            // Cut to 255 characters because the length has to fit in a single byte.
            const QByteArray name = FGraphicClass.toLatin1().left(255);
            stream.putChar(char(name.size()));
            stream.write(name);
            if (IsSizedGraphic(FGraphicClass)) {
                const quint32 size = quint32(FData.size());
                const char prefix[4] = {char(size), char(size >> 8), char(size >> 16), char(size >> 24)};
                stream.write(prefix, 4);
            }
            stream.write(FData);
        },
        !Empty());
}

void TIcon::DefineProperties(TFiler *Filer)
{
    // An icon is streamed as bare bytes, without the class name or size that TPicture writes, so
    // the two formats are not interchangeable.
    Filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](QIODevice &stream) { SetData(QStringLiteral("TIcon"), ReadAll(stream)); },
        [this](QIODevice &stream) { stream.write(Data()); }, !Empty());
}

void TPicture::SetImage(const QImage &Image)
{
    if (Image.isNull()) {
        Clear();
        return;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG is lossless and keeps transparency; the bytes land in the array the buffer points to.
    Image.save(&buffer, "PNG");
    SetData(QStringLiteral("TPngImage"), bytes);
}

QImage SvgImage(const QString &FileName, int Size, bool Mirrored)
{
    QSvgRenderer svg(FileName);
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before painting. If the SVG fails to
    // load, this transparent square is the result.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is mirrored or returned.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The drawing is stretched to the square, so one that is not square loses its proportions.
        svg.render(&p, QRectF(0, 0, Size, Size));
    }
    return Mirrored ? image.mirrored(true, false) : image;
}

QImage TPicture::Image() const
{
    if (FData.isEmpty())
        return {};
    // QBuffer needs an array it may modify, which a const method cannot offer from its own field,
    // hence the local copy.
    QByteArray bytes = FData;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is detected from the bytes, not from the graphic class, so a mislabelled picture
    // can still decode. Data that cannot be read gives a null image.
    QImageReader reader(&buffer);
    return reader.read();
}

} // namespace vel
