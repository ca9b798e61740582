// Script bindings of the turnstile driver: its methods, the global routine TRFidInfo, the
// events, the class, the constants; the request record as a record wrapper.
#include "devices/drivers/package/DeviceBindings.h"
#include "devices/drivers/TurnstileDriverComponent.h"
#include "devices/drivers/package/PictureBridge.h"
#include "engine/registry/BindingUnit.h"
#include "platform/rtl/DateUtils.h"

namespace vel::devices {
namespace {

double TimeValue(const QTime &T)
{
    // An invalid time has no parts to encode and reads as 0.0, the same value as midnight, so a
    // script cannot tell the two apart. Noon gives 0.5.
    return T.isValid() ? EncodeTime(T.hour(), T.minute(), T.second(), T.msec()) : 0.0;
}

// The inverse of TimeValue for valid times: 0.25 becomes 06:00:00.000. A value of 0.0 becomes a
// valid midnight, so an unset time that is read and written back does not stay invalid.
QTime TimeOfValue(double V)
{
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(V, h, m, s, ms);
    return QTime(h, m, s, ms);
}

// "__TRFidInfo__Wrapper": a request record of its own (a new one, a copy).
using TRFidInfoWrapperBase = TRecordWrapperOf<vel::TRFidInfo>;
class TRFidInfoWrapper : public TRFidInfoWrapperBase {
    VEL_CLASS(TRFidInfoWrapper, TRFidInfoWrapperBase)
public:
    using TRFidInfoWrapperBase::TRFidInfoWrapperBase;
    ~TRFidInfoWrapper() override;

// Makes a getter and a setter straight over one text field. The script name may differ from the
// field: Cardnumber() and SetCardnumber() work on Record().CardNumber.
#define VEL_RFID_TEXT(Prop, Field)                                                                               \
    QString Prop() const { return Record().Field; }                                                           \
    void Set##Prop(const QString &v) { Record().Field = v; }
    VEL_RFID_TEXT(IP, IP)
    VEL_RFID_TEXT(DeviceType, DeviceType)
    VEL_RFID_TEXT(Cardnumber, CardNumber)
    VEL_RFID_TEXT(Device, Device)
    VEL_RFID_TEXT(Status, Status)
    VEL_RFID_TEXT(StatusHard, StatusHard)
    VEL_RFID_TEXT(InfoMess, InfoMess)
    VEL_RFID_TEXT(Command, Command)
    VEL_RFID_TEXT(CRC, CRC)
#undef VEL_RFID_TEXT
    double Starttime() const { return TimeValue(Record().Starttime); }
    void SetStarttime(double v) { Record().Starttime = TimeOfValue(v); }
    double CRCtime() const { return TimeValue(Record().CRCtime); }
    void SetCRCtime(double v) { Record().CRCtime = TimeOfValue(v); }
    int sys() const { return Record().sys; }
    void Setsys(int v) { Record().sys = v; }
    bool Finish() const { return Record().Finish; }
    void SetFinish(bool v) { Record().Finish = v; }
    // A picture of the record's image, made again at each read.
    TPersistent *Img() const
    {
        // The wrapper owns the picture. The pointer handed out holds until the next read of Img or
        // the end of the wrapper, and changing the picture does not change the record; a script
        // has to assign it back. FPicture is mutable because this getter is const.
        FPicture = NewPictureOf(Record().Img ? *Record().Img : QImage());
        return FPicture.get();
    }
    void SetImg(TPersistent *v)
    {
        const QImage image = ImageOfPicture(v);
        // The record gets its own image and v is not kept. Assigning nil, an empty picture or an
        // object that is no picture clears the record's image.
        Record().Img = image.isNull() ? nullptr : std::make_shared<QImage>(image);
    }

private:
    mutable std::unique_ptr<TPersistent> FPicture;
};
TRFidInfoWrapper::~TRFidInfoWrapper() = default;

// "__TRFidInfo__Wrapper__": over a request record that lives elsewhere.
class TRFidInfoRefWrapper : public TRFidInfoWrapper {
    VEL_CLASS(TRFidInfoRefWrapper, TRFidInfoWrapper)
public:
    // Hands the address on to the base, so the inherited accessors work on the caller's record and
    // a script's assignments show there at once.
    explicit TRFidInfoRefWrapper(vel::TRFidInfo *Ref) : TRFidInfoWrapper(Ref) {}
};

// Lists the properties under the names scripts use. A new field of the record needs its accessors
// in the wrapper and a line here before a script can reach it.
void PublishRFidInfo(TClassBuilder<TRFidInfoWrapper> &p)
{
    using W = TRFidInfoWrapper;
    p.Property("IP", &W::IP, &W::SetIP);
    p.Property("DeviceType", &W::DeviceType, &W::SetDeviceType);
    p.Property("Cardnumber", &W::Cardnumber, &W::SetCardnumber);
    p.Property("Device", &W::Device, &W::SetDevice);
    p.Property("Status", &W::Status, &W::SetStatus);
    p.Property("StatusHard", &W::StatusHard, &W::SetStatusHard);
    p.Property("Starttime", &W::Starttime, &W::SetStarttime);
    p.Property("Img", &W::Img, &W::SetImg);
    p.Property("sys", &W::sys, &W::Setsys);
    p.Property("InfoMess", &W::InfoMess, &W::SetInfoMess);
    p.Property("Command", &W::Command, &W::SetCommand);
    p.Property("CRC", &W::CRC, &W::SetCRC);
    p.Property("Finish", &W::Finish, &W::SetFinish);
    p.Property("CRCtime", &W::CRCtime, &W::SetCRCtime);
}
// Adds nothing, since the accessors belong to the parent class, which publishes them above.
void PublishRFidInfoRef(TClassBuilder<TRFidInfoRefWrapper> &) {}

TBindingUnit &Unit()
{
    static TBindingUnit u(QStringLiteral("UturnstylerdeviceD24_imp"));
    return u;
}

} // namespace

TClass TRFidInfoWrapper::StaticClass()
{
    static const TClass meta = TClassBuilder<TRFidInfoWrapper>::Build("__TRFidInfo__Wrapper", &PublishRFidInfo);
    return meta;
}

TClass TRFidInfoRefWrapper::StaticClass()
{
    // The name differs from the parent's only by the two trailing underscores, and these keep the
    // two classes apart.
    static const TClass meta = TClassBuilder<TRFidInfoRefWrapper>::Build("__TRFidInfo__Wrapper__", &PublishRFidInfoRef);
    return meta;
}

void ConvertTRFidInfoToVariant(vel::TRFidInfo &R, Variant &V)
{
    ConvertRecordToVariant<TRFidInfoRefWrapper>(R, V);
}

bool ConvertVariantToTRFidInfo(const Variant &V, vel::TRFidInfo &R)
{
    return ConvertVariantToRecord(V, R);
}

void RegisterUturnstylerdeviceD24Imp()
{
    Unit().Initialize([](TBindingUnit &u) {
        using D = TTurnStylerDeviceD24;
        const TClass cls = D::StaticClass();
        // The eight commands shared with the turnstile device come first; the two methods after
        // them belong to the driver alone.
        BindControllerCommands<D>(u, cls);
        u.Method<&D::SetTimerInterval>(cls, QStringLiteral("SetTimerInterval"));
        u.Method<&D::SendToMonitor>(cls, QStringLiteral("SendToMonitor"));
        u.ComponentConstructor(cls);
        // Scripts get the wrapper with a record of its own under this name. The reference wrapper
        // is used only by ConvertTRFidInfoToVariant.
        u.Record<TRFidInfoWrapper>(QStringLiteral("TRFidInfo"));

        // The d24 prefix matters: vel::devices has events of the same two names, which the
        // turnstile device binds.
        u.Event<d24::TCheckSQLDevice>();
        u.Event<d24::TCheckStatusDevice>();
        u.Event<TGetImg>();
        u.Event<TLogEvent>();

        u.Classes({cls});

        // The list is written out because the driver adds DoorDelay and ByTimer to the link
        // constants.
        u.Consts({{"velNone", 0}, {"velServer", 1}, {"VelClient", 2}, {"vellog", 0}, {"velError", 1},
                  {"velState", 2}, {"DoorDelay", 2}, {"ByTimer", false}});
    });
}

void UnregisterUturnstylerdeviceD24Imp()
{
    Unit().Finalize();
}

} // namespace vel::devices
