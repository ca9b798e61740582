#pragma once
// Fonts and pictures as the forms store them.
#include "platform/forms/Colors.h"
#include "platform/vcl/Published.h"
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <functional>

namespace vel {

VEL_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
VEL_SET(TFontStyles, TFontStyle)
VEL_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed)
using TFontCharset = quint8;
constexpr TFontCharset ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, RUSSIAN_CHARSET = 204;

using TCursor = qint16;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11,
                  crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16,
                  crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21,
                  crSizeAll = -22;
// Type descriptions of the integer types whose values streams write as names.
const TTypeInfo *TypeInfoColor();
const TTypeInfo *TypeInfoCursor();
const TTypeInfo *TypeInfoFontCharset();
const TTypeInfo *TypeInfoShortCut();

// Screen resolution the stored sizes assume.
constexpr int ScreenPixelsPerInch = 96;

class TFont : public TPersistent {
    VEL_CLASS(TFont, TPersistent)

public:
    TFont();
    void Assign(TPersistent *Source) override;

    QString Name() const { return FName; }
    void SetName(const QString &v);
    // Height in pixels, negative for the character height as the class library keeps it.
    int Height() const { return FHeight; }
    void SetHeight(int v);
    // Size in points, derived from Height at 96 pixels per inch.
    int Size() const;
    void SetSize(int v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles v);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset v);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch v);

    bool Equals(const TFont &o) const;
    QFont ToQFont() const;

    // Called after every change (the owning control refreshes).
    std::function<void()> OnChange;

private:
    void Changed();
    QString FName = QStringLiteral("MS Sans Serif");
    int FHeight = -11;
    TColor FColor = clWindowText;
    TFontStyles FStyle;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = fpDefault;
};

// A picture kept as its stored bytes; shown when Qt can decode them.
class TPicture : public TPersistent {
    VEL_CLASS(TPicture, TPersistent)

public:
    void Assign(TPersistent *Source) override;

    // The graphic's class name as streams store it ("TBitmap", "TJPEGImage", "TIcon").
    QString GraphicClass() const { return FGraphicClass; }
    QByteArray Data() const { return FData; }
    void SetData(const QString &AGraphicClass, const QByteArray &AData);
    void Clear() { SetData({}, {}); }
    bool Empty() const { return FData.isEmpty(); }
    void LoadFromFile(const QString &FileName);
    // Keeps Image as a PNG picture.
    void SetImage(const QImage &Image);
    QImage Image() const;
    int Width() const { return Image().width(); }
    int Height() const { return Image().height(); }

    std::function<void()> OnChange;

    // Streams keep the picture as "Picture.Data": the graphic's class name, then its data.
    void DefineProperties(TFiler *Filer) override;

private:
    QString FGraphicClass;
    QByteArray FData;
};

// A window icon, as its stored bytes.
class TIcon : public TPicture {
    VEL_CLASS(TIcon, TPicture)

public:
    // An icon stores its icon file alone as "Icon.Data".
    void DefineProperties(TFiler *Filer) override;
};

// An SVG drawing (a file or a resource) drawn as a square picture of Size pixels.
QImage SvgImage(const QString &FileName, int Size, bool Mirrored = false);

} // namespace vel
