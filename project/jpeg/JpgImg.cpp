// TCustomJPEGImage, TJPEGImage and TDBJPEGImage: JPEG bytes kept and shown as a bitmap, from a
// file or a field.
#include "project/jpeg/JpgImg.h"
#include "platform/db/FIBStatement.h"
#include "platform/vcl/ClassRegistry.h"
#include <QBuffer>
#include <QFile>
#include <QImage>

namespace vel {

// Keeps a picture as JPEG bytes, shows their decode as a BMP in Picture, and encodes the current
// bitmap again on saving. Loading from a stream, file or field sets FJpeg and ends in UpdateIMG,
// which decodes it. In the field control, row changes reach DataChange, which loads the field,
// while a picture change from outside puts the row into edit state, and UpdateData later writes
// the picture back. FInternal tells the control's own picture changes from outside ones, and
// FPictureModified protects an unsaved picture from a reload.
IMAGE_FORMATS requested_fmt = FMT_BMP;

VEL_PUBLISHED(TCustomJPEGImage)
{
    // The defaults here repeat the field initialisers in the header, so change both together: by
    // the VCL convention a property at its default is left out of the form stream.
    p.Property("NumOfColors", &TCustomJPEGImage::NumOfColors, &TCustomJPEGImage::SetNumOfColors).Default(_256);
    p.Property("DCTMethod", &TCustomJPEGImage::DCTMethod, &TCustomJPEGImage::SetDCTMethod).Default(Integ);
    p.Property("Dither", &TCustomJPEGImage::Dither, &TCustomJPEGImage::SetDither).Default(FS);
    p.Property("FastProcessing", &TCustomJPEGImage::FastProcessing, &TCustomJPEGImage::SetFastProcessing)
        .Default(false);
    p.Property("GrayScale", &TCustomJPEGImage::GrayScale, &TCustomJPEGImage::SetGrayScale).Default(false);
    p.Property("NoSmooth", &TCustomJPEGImage::NoSmooth, &TCustomJPEGImage::SetNoSmooth).Default(false);
    p.Property("OnePass", &TCustomJPEGImage::OnePass, &TCustomJPEGImage::SetOnePass).Default(false);
    p.Property("ProgressStep", &TCustomJPEGImage::ProgressStep, &TCustomJPEGImage::SetProgressStep).Default(10);
    p.Event<TNotifyEvent>("OnProgress", &TCustomJPEGImage::OnProgress);
    p.Property("Quality", &TCustomJPEGImage::Quality, &TCustomJPEGImage::SetQuality).Default(75);
    p.Property("Progressive", &TCustomJPEGImage::Progressive, &TCustomJPEGImage::SetProgressive).Default(false);
}

VEL_PUBLISHED(TJPEGImage)
{
    p.Property("FileName", &TJPEGImage::FileName, &TJPEGImage::SetFileName);
}

VEL_PUBLISHED(TDBJPEGImage)
{
    p.Property("DataField", &TDBJPEGImage::DataField, &TDBJPEGImage::SetDataField);
    p.Property("DataSource", &TDBJPEGImage::DataSource, &TDBJPEGImage::SetDataSource);
    p.Property("AutoDisplay", &TDBJPEGImage::AutoDisplay, &TDBJPEGImage::SetAutoDisplay).Default(true);
    // The picture comes from the field, so the form does not store a copy of it.
    p.Redefine("Picture").Stored(false);
}

namespace {

// Raises when the file cannot be opened; empty bytes would make UpdateIMG clear the picture as if
// none had been asked for.
QByteArray ReadWholeFile(const QString &Name)
{
    QFile file(Name);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(Name, file.errorString()));
    return file.readAll();
}

// Opening truncates an existing file before Write runs, so a caller whose data may fail to build
// should build it first, as SaveToFile does.
template <typename F> void WithCreatedFile(const QString &Name, F &&Write)
{
    QFile file(Name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(Name, file.errorString()));
    Write(&file);
    // QFile buffers its writes, so a full disk may show only at the flush.
    if (!file.flush())
        throw EJPEGException(QString::fromLatin1(jpegtext::FileWrite));
}

// A picture that is no bitmap, as a 24-bit BMP.
QByteArray ImageAsBmp(const QImage &Source)
{
    const QImage rgb = Source.convertToFormat(QImage::Format_RGB888);
    TBmpImage bmp;
    bmp.Width = rgb.width();
    bmp.Height = rgb.height();
    bmp.BitsPerPixel = 24;
    // Multiplied as size_t because the product can pass the int range: 30000 x 30000 pixels at 3
    // bytes each is 2,700,000,000.
    bmp.Pixels.resize(size_t(bmp.BytesPerRow()) * size_t(bmp.Height));
    // Copied row by row because QImage pads its scan lines to a multiple of four bytes: 5 pixels
    // fill 15 bytes of a 16-byte line.
    for (int y = 0; y < bmp.Height; ++y)
        std::copy_n(rgb.constScanLine(y), bmp.BytesPerRow(), bmp.Row(y));
    return WriteBmp(bmp);
}

// A blob field's bytes; an empty field has none.
QByteArray FieldBytes(TField *Field)
{
    // Field must not be null; both callers test it first.
    const Variant value = Field->Value();
    if (value.IsNull() || value.IsEmpty())
        return {};
    if (!value.IsArray())
        throw EJPEGException(QStringLiteral("Field '%1' holds no picture bytes").arg(Field->FieldName()));
    return VariantToBytes(value);
}

} // namespace

// ---------------------------------------------------------------- TCustomJPEGImage

TCustomJPEGImage::TCustomJPEGImage(TComponent *AOwner) : TImage(AOwner) {}

// A changed decode option decodes the kept JPEG bytes again, not the shown bitmap, so anything
// drawn over the bitmap is replaced.
void TCustomJPEGImage::SetNumOfColors(TNumOfColors v) { FNumOfColors = v; UpdateIMG(); }
void TCustomJPEGImage::SetDCTMethod(TDCTMethod v) { FDCTMethod = v; UpdateIMG(); }
void TCustomJPEGImage::SetDither(TDither v) { FDither = v; UpdateIMG(); }
// Index is 0 to 3 and is not checked; the header's named setters fix which flag each number means.
void TCustomJPEGImage::SetFlag(int Index, bool v) { FFlags[Index] = v; UpdateIMG(); }
// Takes effect at the next decode or encode, so nothing is decoded here. 0 becomes 1 and 250
// becomes 100.
void TCustomJPEGImage::SetProgressStep(int v) { FProgressStep = std::clamp(v, 1, 100); }
// Quality matters only to EncodeOptions, so the shown bitmap stays as it is.
void TCustomJPEGImage::SetQuality(int v) { FQuality = std::clamp(v, 0, 100); }

TJpegDecodeOptions TCustomJPEGImage::DecodeOptions() const
{
    TJpegDecodeOptions o;
    o.Colors = FNumOfColors == _16 ? 16 : FNumOfColors == _256 ? 256 : 0;
    // The casts go by number, so the control's enumerations and the codec's must keep the same
    // order.
    o.DCTMethod = TJpegDct(FDCTMethod);
    o.Dither = TJpegDither(FDither);
    o.FastProcessing = FastProcessing();
    o.GrayScale = GrayScale();
    o.NoSmooth = NoSmooth();
    o.OnePass = OnePass();
    return o;
}

TJpegEncodeOptions TCustomJPEGImage::EncodeOptions() const
{
    TJpegEncodeOptions o;
    o.DCTMethod = TJpegDct(FDCTMethod);
    o.FastProcessing = FastProcessing();
    o.GrayScale = GrayScale();
    o.Quality = FQuality;
    o.Progressive = FProgressive;
    return o;
}

void TCustomJPEGImage::ReportProgress(int Percent)
{
    // Stored before the event, so that a handler can read Percent().
    FPercent = Percent;
    TNotifyEvent::Call(OnProgress, this);
}

void TCustomJPEGImage::SetJpegBytes(const QByteArray &Bytes)
{
    FJpeg = Bytes;
    UpdateIMG();
}

void TCustomJPEGImage::LoadFromStream(QIODevice *Stream)
{
    SetJpegBytes(Stream ? Stream->readAll() : QByteArray());
}

void TCustomJPEGImage::SetFileName(const QString &Name)
{
    FFileName = Name;
    FJpeg = Name.isEmpty() ? QByteArray() : ReadWholeFile(Name);
    UpdateIMG();
}

void TCustomJPEGImage::UpdateIMG()
{
    // While the form is loading, a setter only stores its value and the decode is left to a later
    // call.
    if (ComponentState().Contains(csLoading))
        return;
    if (FJpeg.isEmpty()) {
        Picture()->Clear();
        Invalidate();
        return;
    }
    requested_fmt = FMT_BMP;
    if (requested_fmt != FMT_BMP)
        throw EJPEGException(QString::fromLatin1(jpegtext::UnsupportedFormat));
    TJpegProgress progress(FProgressStep, [this](int percent) { ReportProgress(percent); });
    // The picture changes only once the whole decode has worked.
    const QByteArray bmp = DecodeJpegToBmp(FJpeg, DecodeOptions(), &progress);
    // Set before the picture, so that code run by the picture's change already finds
    // BitmapIsDecodedJpeg true.
    FDecoded = bmp;
    Picture()->SetData(QStringLiteral("TBitmap"), bmp);
    Invalidate();
}

bool TCustomJPEGImage::BitmapIsDecodedJpeg() const
{
    // Compares the whole BMP byte for byte, so any change to the bitmap's data makes it count as a
    // new picture.
    return !FJpeg.isEmpty() && !FDecoded.isEmpty() && Picture()->Data() == FDecoded;
}

QByteArray TCustomJPEGImage::BitmapBytes() const
{
    if (Picture()->Empty())
        throw EJPEGException(QString::fromLatin1(jpegtext::NoPicture));
    if (Picture()->GraphicClass().compare(QLatin1String("TBitmap"), Qt::CaseInsensitive) == 0)
        return Picture()->Data();
    const QImage image = Picture()->Image();
    // A picture can be non-empty and still give no image; that is refused like an empty one.
    if (image.isNull())
        throw EJPEGException(QString::fromLatin1(jpegtext::NoPicture));
    return ImageAsBmp(image);
}

void TCustomJPEGImage::SaveToStream(QIODevice *Stream)
{
    // Tested before BitmapBytes, so a null stream does nothing even when there is no picture,
    // which would otherwise raise.
    if (!Stream)
        return;
    TJpegProgress progress(FProgressStep, [this](int percent) { ReportProgress(percent); });
    EncodeBmpToJpeg(BitmapBytes(), *Stream, EncodeOptions(), &progress);
}

void TCustomJPEGImage::SaveToFile(const QString &FileName)
{
    // Encoded in memory first, so a failing encode leaves no half-written file behind.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(&buffer);
    WithCreatedFile(FileName, [&](QIODevice *file) {
        if (file->write(jpeg) != jpeg.size())
            throw EJPEGException(QString::fromLatin1(jpegtext::FileWrite));
    });
}

// ---------------------------------------------------------------- field link

void TJPEGFieldDataLink::SetFieldName(const QString &Value)
{
    FFieldName = Value;
}

TField *TJPEGFieldDataLink::Field() const
{
    TDataSet *set = DataSet();
    if (!set || !Active() || FFieldName.isEmpty())
        return nullptr;
    return set->Fields()->FindField(FFieldName);
}

bool TJPEGFieldDataLink::Edit()
{
    // The source may decline to edit, so the result comes from the data set's real state, read by
    // StateChanged, and not from having asked.
    if (!FEditing && DataSource())
        DataSource()->Edit();
    StateChanged();
    return FEditing;
}

void TJPEGFieldDataLink::StateChanged()
{
    TDataSet *set = Active() ? DataSet() : nullptr;
    const bool editing = set && (set->State() == dsEdit || set->State() == dsInsert);
    // Only a real switch clears the modified mark, so repeated calls within one edit leave it
    // alone.
    if (editing != FEditing) {
        FEditing = editing;
        FModified = false;
    }
}

void TJPEGFieldDataLink::ActiveChanged()
{
    StateChanged();
    FControl->DataChange();
}

void TJPEGFieldDataLink::DataSetChanged()
{
    // Brought up to date first, because DataChange asks Editing() to decide whether an unsaved
    // picture is kept.
    StateChanged();
    FModified = false;
    FControl->DataChange();
}

void TJPEGFieldDataLink::RecordChanged(TField *ChangedField)
{
    // A null field stands for the whole record; a change to some other field does not touch the
    // picture.
    if (!ChangedField || ChangedField == Field()) {
        FControl->DataChange();
        FModified = false;
    }
}

void TJPEGFieldDataLink::UpdateData()
{
    // An unmodified picture is not written, so the field keeps its bytes. If UpdateFieldData
    // raises, the mark stays set.
    if (FModified && Field())
        FControl->UpdateFieldData();
    FModified = false;
}

// ---------------------------------------------------------------- TDBJPEGImage

TDBJPEGImage::TDBJPEGImage(TComponent *AOwner) : TCustomJPEGImage(AOwner)
{
    // The handler already on the picture is kept and called after our own; replacing it outright
    // would cut off whoever set it.
    std::function<void()> previous = Picture()->OnChange;
    Picture()->OnChange = [this, previous] {
        PictureChanged();
        if (previous)
            previous();
    };
}

TDBJPEGImage::~TDBJPEGImage()
{
    // Detached while the control's members still exist, because link callbacks such as
    // ActiveChanged reach back into the control.
    FDataLink.SetDataSource(nullptr);
}

void TDBJPEGImage::SetDataField(const QString &Value)
{
    FDataLink.SetFieldName(Value);
    if (FAutoDisplay && !FPictureModified)
        LoadImage();
}

void TDBJPEGImage::SetDataSource(TDataSource *Value)
{
    // The old source must be released before the link changes, since DataSource() reads the link.
    // FreeNotification then lets Notification drop a source that is destroyed first.
    if (DataSource())
        DataSource()->RemoveFreeNotification(this);
    FDataLink.SetDataSource(Value);
    if (Value)
        Value->FreeNotification(this);
}

void TDBJPEGImage::Notification(TComponent *AComponent, TOperation Operation)
{
    TCustomJPEGImage::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent && AComponent == DataSource())
        FDataLink.SetDataSource(nullptr);
}

void TDBJPEGImage::SetAutoDisplay(bool Value)
{
    if (FAutoDisplay == Value)
        return;
    FAutoDisplay = Value;
    // Switching on loads at once unless an unsaved picture would be lost; switching off leaves the
    // shown picture until the next DataChange.
    if (Value && !FPictureModified)
        LoadImage();
}

void TDBJPEGImage::EmptyPicture()
{
    // Goes through the JPEG bytes and not just the bitmap, or the next option change would decode
    // the old picture back.
    SetJpegBytes({});
}

void TDBJPEGImage::DataChange()
{
    FInternal = true;
    auto reset = qScopeGuard([this] { FInternal = false; });
    if (!Field()) {
        EmptyPicture();
        FPictureModified = false;
        return;
    }
    // An unsaved picture in a row being edited wins over the field. Writing the field in
    // UpdateFieldData may itself lead here.
    if (FDataLink.Editing() && FPictureModified)
        return;
    if (FAutoDisplay) {
        LoadImage();
    } else {
        EmptyPicture();
        FPictureModified = false;
    }
}

void TDBJPEGImage::LoadImage()
{
    TField *field = Field();
    // The earlier value is restored, not false, because DataChange calls this with FInternal
    // already set.
    const bool wasInternal = FInternal;
    FInternal = true;
    auto reset = qScopeGuard([this, wasInternal] { FInternal = wasInternal; });
    SetJpegBytes(field ? FieldBytes(field) : QByteArray());
    FPictureModified = false;
}

void TDBJPEGImage::PictureChanged()
{
    if (FInternal || ComponentState().Contains(csDesigning))
        return;
    // Set before Edit, so that a DataChange arriving once the row is in edit state leaves the new
    // picture alone.
    FPictureModified = true;
    // Modified must follow Edit, because entering edit state makes StateChanged clear the mark.
    if (FDataLink.Edit())
        FDataLink.Modified();
}

void TDBJPEGImage::UpdateFieldData()
{
    TField *field = Field();
    if (!field)
        return;
    if (Picture()->Empty()) {
        field->Clear();
        return;
    }
    // A picture loaded from a JPEG goes back as those bytes, not encoded a second time.
    if (BitmapIsDecodedJpeg()) {
        field->SetValue(BytesToVariant(JpegBytes()));
        return;
    }
    // Encoded completely before the field is set, so a failing encode leaves the field's value as
    // it was.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(&buffer);
    field->SetValue(BytesToVariant(jpeg));
}

void TDBJPEGImage::DBLoadFromStream(QIODevice *Stream)
{
    TField *field = Field();
    if (!field)
        throw EJPEGException(QStringLiteral("%1: no field to load the picture into").arg(Name()));
    const QByteArray jpeg = Stream ? Stream->readAll() : QByteArray();
    // The bytes are checked before they reach the row.
    const QByteArray bmp = jpeg.isEmpty() ? QByteArray() : DecodeJpegToBmp(jpeg, DecodeOptions());
    // Comes after the trial decode, so a bad JPEG does not even put the row into edit state.
    if (!FDataLink.Edit())
        throw EJPEGException(QStringLiteral("%1: the row cannot be edited").arg(Name()));
    {
        FInternal = true;
        auto reset = qScopeGuard([this] { FInternal = false; });
        if (jpeg.isEmpty())
            field->Clear();
        else
            field->SetValue(BytesToVariant(jpeg));
    }
    // Called directly because DataChange would keep an unsaved picture; here the newly stored
    // bytes replace it and clear FPictureModified.
    LoadImage();
}

void TDBJPEGImage::DBLoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    DBLoadFromStream(&file);
}

void TDBJPEGImage::DBSaveToStream(QIODevice *Stream)
{
    TField *field = Field();
    if (!Stream || !field)
        return;
    // The stored bytes go out as they are, neither decoded nor encoded; an empty field writes
    // none.
    const QByteArray jpeg = FieldBytes(field);
    if (Stream->write(jpeg) != jpeg.size())
        throw EJPEGException(QString::fromLatin1(jpegtext::FileWrite));
}

void TDBJPEGImage::DBSaveToFile(const QString &FileName)
{
    WithCreatedFile(FileName, [&](QIODevice *file) { DBSaveToStream(file); });
}

void TDBJPEGImage::WndProc(TMessage &Message)
{
    if (Message.Msg == CM_GETDATALINK) {
        // The answer points at a member of the control, so it is valid only while the control
        // lives.
        Message.Result = LRESULT(reinterpret_cast<quintptr>(&FDataLink));
        return;
    }
    TCustomJPEGImage::WndProc(Message);
}

void RegisterJpegClasses()
{
    RegisterClasses({TJPEGImage::StaticClass(), TDBJPEGImage::StaticClass()});
}

} // namespace vel
