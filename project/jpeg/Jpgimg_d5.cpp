// The JPEG controls' script bindings: classes, file methods, constants and the output format
// variable.
#include "project/jpeg/Jpgimg_d5.h"
#include "project/jpeg/JpgImg.h"
#include "platform/vcl/Streams.h"
#include "engine/registry/ScriptExceptions.h"
#include "project/bindings/ClassLibraryImp.h"

namespace vel {

namespace {

// A nil stream is allowed: loading from none clears the picture, saving to none does nothing.
void LoadFromStreamFn(TCustomJPEGImage *I, TObject *Stream) { I->LoadFromStream(TStream::DeviceOf(Stream, QStringLiteral("LoadFromStream"))); }
void SaveToStreamFn(TCustomJPEGImage *I, TObject *Stream) { I->SaveToStream(TStream::DeviceOf(Stream, QStringLiteral("SaveToStream"))); }
// A nil stream counts as an empty picture and clears the field, but a control without a field
// still raises.
void DBLoadFromStreamFn(TDBJPEGImage *I, TObject *Stream) { I->DBLoadFromStream(TStream::DeviceOf(Stream, QStringLiteral("DBLoadFromStream"))); }
void DBSaveToStreamFn(TDBJPEGImage *I, TObject *Stream) { I->DBSaveToStream(TStream::DeviceOf(Stream, QStringLiteral("DBSaveToStream"))); }

// A named array, because a string literal cannot be a template argument itself.
constexpr char SEJPEGException[] = "EJPEGException";
using TJPEGExceptionClass = TScriptExceptionOf<SEJPEGException>;

void Body(TBindingUnit &u)
{
    const TClass custom = TCustomJPEGImage::StaticClass();
    const TClass db = TDBJPEGImage::StaticClass();
    u.Classes({custom, db, TJPEGImage::StaticClass(), TJPEGExceptionClass::StaticClass()});
    u.ConstructorFn<&NewScriptExceptionObject<TJPEGExceptionClass>>(TJPEGExceptionClass::StaticClass());
    u.Method<&TCustomJPEGImage::SaveToFile>(custom, QStringLiteral("SaveToFile"));
    u.Method<&TCustomJPEGImage::LoadFromFile>(custom, QStringLiteral("LoadFromFile"));
    // The stream methods are bound through the wrappers above, since a script passes a TObject
    // where the controls take a QIODevice; the file methods need no such step.
    u.MethodFn<&LoadFromStreamFn>(custom, QStringLiteral("LoadFromStream"));
    u.MethodFn<&SaveToStreamFn>(custom, QStringLiteral("SaveToStream"));
    u.MethodFn<&DBLoadFromStreamFn>(db, QStringLiteral("DBLoadFromStream"));
    u.MethodFn<&DBSaveToStreamFn>(db, QStringLiteral("DBSaveToStream"));
    u.Method<&TDBJPEGImage::LoadImage>(db, QStringLiteral("LoadImage"));
    u.Method<&TDBJPEGImage::DBLoadFromFile>(db, QStringLiteral("DBLoadFromFile"));
    u.Method<&TDBJPEGImage::DBSaveToFile>(db, QStringLiteral("DBSaveToFile"));
    // Scripts see the enumeration values as plain constants, so reordering an enumeration changes
    // what they read.
    u.TypeConsts(TypeInfoOf<TNumOfColors>());
    u.TypeConsts(TypeInfoOf<TDCTMethod>());
    u.TypeConsts(TypeInfoOf<TDither>());
    u.TypeConsts(TypeInfoOf<IMAGE_FORMATS>());
    // DEFAULT_FMT is FMT_PPM, the fourth format counted from 0, so scripts read 3.
    u.Const(QStringLiteral("DEFAULT_FMT"), Variant(DEFAULT_FMT));
    u.VarFn(
        QStringLiteral("requested_fmt"), [](TObject *, TArgs) { return Variant(int(requested_fmt)); },
        [](TObject *, TArgs Args) {
            const int value = Args[0].AsInteger();
            // Checked before the cast, so a refused number leaves the variable unchanged: 0 to 6
            // pass, 99 raises. UpdateIMG sets the variable back to FMT_BMP whenever it decodes.
            if (value < FMT_BMP || value > FMT_TIFF)
                throw EJPEGException(QStringLiteral("%1 is no image format").arg(value));
            requested_fmt = IMAGE_FORMATS(value);
        });
    u.Event<TNotifyEvent>();
}

} // namespace

TBindingUnit &Jpgimg_d5()
{
    // Built on the first call and shared afterwards, so Initialize and Finalize act on the same
    // unit.
    static TBindingUnit unit(QStringLiteral("Jpgimg_d5"), Body);
    return unit;
}

} // namespace vel
