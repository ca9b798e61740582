#pragma once
// The JPEG image controls: TCustomJPEGImage keeps a picture's JPEG bytes and shows them
// decoded as its bitmap (a BMP in its Picture); saving encodes the current bitmap again.
// TJPEGImage reads a file named by FileName; TDBJPEGImage shows the JPEG in a blob field of
// a data set and writes the picture back to it when the row is posted.
#include "platform/db/DataSource.h"
#include "platform/forms/ExtCtrls.h"
#include "project/jpeg/JpegCodec.h"

class QIODevice;

namespace vel {

VEL_ENUM(TNumOfColors, _16, _256, TrueColor)
VEL_ENUM(TDCTMethod, Integ, FastInteg, FloatingPoint)
VEL_ENUM(TDither, None, FS, Ordered)
VEL_ENUM(IMAGE_FORMATS, FMT_BMP, FMT_GIF, FMT_OS2, FMT_PPM, FMT_RLE, FMT_TARGA, FMT_TIFF)
inline constexpr int DEFAULT_FMT = FMT_PPM;

// The output format asked of the decoder; every decode sets it back to FMT_BMP first.
extern IMAGE_FORMATS requested_fmt;

class TCustomJPEGImage : public TImage {
    VEL_CLASS(TCustomJPEGImage, TImage)

public:
    explicit TCustomJPEGImage(TComponent *AOwner);

    TNumOfColors NumOfColors() const { return FNumOfColors; }
    void SetNumOfColors(TNumOfColors v);
    TDCTMethod DCTMethod() const { return FDCTMethod; }
    void SetDCTMethod(TDCTMethod v);
    TDither Dither() const { return FDither; }
    void SetDither(TDither v);
    bool FastProcessing() const { return FFlags[0]; }
    void SetFastProcessing(bool v) { SetFlag(0, v); }
    bool GrayScale() const { return FFlags[1]; }
    void SetGrayScale(bool v) { SetFlag(1, v); }
    bool NoSmooth() const { return FFlags[2]; }
    void SetNoSmooth(bool v) { SetFlag(2, v); }
    bool OnePass() const { return FFlags[3]; }
    void SetOnePass(bool v) { SetFlag(3, v); }
    // 1..100; values outside are brought into that range.
    int ProgressStep() const { return FProgressStep; }
    void SetProgressStep(int v);
    // 0..100.
    int Quality() const { return FQuality; }
    void SetQuality(int v);
    bool Progressive() const { return FProgressive; }
    void SetProgressive(bool v) { FProgressive = v; }
    TMethod OnProgress;
    // The percentage the last OnProgress reported.
    int Percent() const { return FPercent; }

    // The whole stream becomes the JPEG bytes (none for a null stream), then decodes.
    void LoadFromStream(QIODevice *Stream);
    void LoadFromFile(const QString &FileName) { SetFileName(FileName); }
    // The current bitmap encoded as JPEG (nothing for a null stream).
    void SaveToStream(QIODevice *Stream);
    void SaveToFile(const QString &FileName);
    // Decodes the JPEG bytes into the bitmap; on failure the previous bitmap stays.
    void UpdateIMG();

    QByteArray JpegBytes() const { return FJpeg; }
    // Whether the bitmap is still the decode of the JPEG bytes (nothing drawn over it).
    bool BitmapIsDecodedJpeg() const;
    void SetJpegBytes(const QByteArray &Bytes);
    // The bitmap's BMP file: the picture's own bytes when it holds a bitmap, else the
    // picture converted to 24 bits.
    QByteArray BitmapBytes() const;

protected:
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &Name);
    void SetFlag(int Index, bool v);
    TJpegDecodeOptions DecodeOptions() const;
    TJpegEncodeOptions EncodeOptions() const;
    void ReportProgress(int Percent);

private:
    QByteArray FJpeg;
    QByteArray FDecoded;  // the BMP the last decode gave
    QString FFileName;
    TNumOfColors FNumOfColors = _256;
    TDCTMethod FDCTMethod = Integ;
    TDither FDither = FS;
    bool FFlags[4] = {false, false, false, false};
    int FProgressStep = 10;
    int FQuality = 75;
    bool FProgressive = false;
    int FPercent = 0;
};

class TJPEGImage : public TCustomJPEGImage {
    VEL_CLASS(TJPEGImage, TCustomJPEGImage)

public:
    explicit TJPEGImage(TComponent *AOwner) : TCustomJPEGImage(AOwner) {}
    using TCustomJPEGImage::FileName;
    using TCustomJPEGImage::SetFileName;
};

class TDBJPEGImage;

// The field link of a TDBJPEGImage: its field by name, edit state and the modified mark.
class TJPEGFieldDataLink : public TDataLink {
public:
    explicit TJPEGFieldDataLink(TDBJPEGImage *Control) : FControl(Control) {}
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString &Value);
    TField *Field() const;
    bool Editing() const { return FEditing; }
    // Puts the data set into edit state (through the source's AutoEdit rule); true when it is.
    bool Edit();
    void Modified() { FModified = true; }

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void RecordChanged(TField *Field) override;
    void StateChanged() override;
    void UpdateData() override;

private:
    TDBJPEGImage *FControl;
    QString FFieldName;
    bool FEditing = false;
    bool FModified = false;
};

class TDBJPEGImage : public TCustomJPEGImage {
    VEL_CLASS(TDBJPEGImage, TCustomJPEGImage)

public:
    explicit TDBJPEGImage(TComponent *AOwner);
    ~TDBJPEGImage() override;

    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString &Value);
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *Value);
    bool AutoDisplay() const { return FAutoDisplay; }
    void SetAutoDisplay(bool Value);
    TField *Field() const { return FDataLink.Field(); }
    bool PictureModified() const { return FPictureModified; }
    TJPEGFieldDataLink *DataLink() { return &FDataLink; }

    // The field's JPEG bytes into the control.
    void LoadImage();
    // The stream's JPEG into the field (the row goes into edit state) and the control.
    void DBLoadFromStream(QIODevice *Stream);
    void DBLoadFromFile(const QString &FileName);
    // The field's JPEG bytes into the stream.
    void DBSaveToStream(QIODevice *Stream);
    void DBSaveToFile(const QString &FileName);

    void WndProc(TMessage &Message) override;

protected:
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    friend class TJPEGFieldDataLink;
    void DataChange();
    void UpdateFieldData();
    void PictureChanged();
    void EmptyPicture();

    TJPEGFieldDataLink FDataLink{this};
    bool FAutoDisplay = true;
    bool FPictureModified = false;
    bool FInternal = false;
};

// The platform's get-data-link message: the answer is the control's data link.
inline constexpr unsigned CM_GETDATALINK = 0xB000 + 50;

// The classes forms may name in their streams.
void RegisterJpegClasses();

} // namespace vel
