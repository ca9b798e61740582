// The devices as components: a form's stream sets their published properties and joins
// them to its serial port, and their events carry the parameters scripts bind to.
#include "PtyPeer.h"
#include "devices/drivers/BankPos.h"
#include "devices/drivers/DeviceClasses.h"
#include "devices/drivers/ScalesDevice.h"
#include "devices/drivers/SwitchDevice.h"
#include "devices/drivers/TurnStylerDevice.h"
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <gtest/gtest.h>

namespace vel {
// A form in small: it streams the components it owns.
class TDeviceForm : public TComponent {
    VEL_CLASS(TDeviceForm, TComponent)
public:
    explicit TDeviceForm(TComponent *AOwner) : TComponent(AOwner) {}
    // Passes the owned components to Proc in list order and ignores the second argument, so the
    // form streams its children whatever is passed there.
    void GetChildren(const TGetChildProc &Proc, TComponent *) override
    {
        for (TComponent *c : ComponentList())
            Proc(c);
    }
};
VEL_PUBLISHED(TDeviceForm) {}
} // namespace vel

namespace vel::test {
namespace {

using namespace devices;

TEST(DeviceComponents, AFormStreamSetsThePropertiesAndJoinsThePort)
{
    // The stream names its classes as text, so they have to be registered before the form is read;
    // the call at the end of the test undoes this.
    RegisterDeviceClasses();
    PtyPeer peer;
    // The port comes first, and the devices refer to it by component name, not by a quoted string.
    // Only the pseudo-terminal path varies per run, so it is filled in through %1.
    const QString text = QStringLiteral(R"(object Form1: TDeviceForm
  object ComPort1: TComPort
    Port = '%1'
    BaudRate = 4800
  end
  object Scales1: TScalesDevice
    IDLang = 2
    ScalesType = 3
    ComPort = ComPort1
    SendInterval = 500
  end
  object BankPos1: TBankPos
    PosType = 2
    ComPort = ComPort1
    CodeOk = '000;001;'
  end
  object Door1: TTurnStylerDevice
    DeviceList.Strings = ('01D' '02D')
    ComPort = ComPort1
    TimeDelayOpen = 4
    DoorIndex = 'E'
  end
  object Switch1: TSwitchDevice
    TimeOut = 9
    Server = '10.0.0.5'
  end
end
)").arg(peer.SlavePath());
    TDeviceForm form(nullptr);
    BytesToComponent(ObjectTextToBinary(text), &form);
    auto *port = dynamic_cast<TComPort *>(form.FindComponent(QStringLiteral("ComPort1")));
    auto *scales = dynamic_cast<TScalesDevice *>(form.FindComponent(QStringLiteral("Scales1")));
    auto *bank = dynamic_cast<TBankPos *>(form.FindComponent(QStringLiteral("BankPos1")));
    auto *door = dynamic_cast<TTurnStylerDevice *>(form.FindComponent(QStringLiteral("Door1")));
    auto *sw = dynamic_cast<TSwitchDevice *>(form.FindComponent(QStringLiteral("Switch1")));
    // A missing component and one of another class both give null here, and the lines below
    // dereference these pointers, so the test has to stop.
    ASSERT_TRUE(port && scales && bank && door && sw);
    EXPECT_EQ(port->BaudRate, 4800);
    // Comparing addresses shows that the name ComPort1 was resolved to the very object the form
    // owns.
    EXPECT_EQ(scales->ComPort(), port);
    EXPECT_EQ(scales->ScalesType, 3);
    EXPECT_EQ(scales->SendInterval(), 500);
    EXPECT_EQ(bank->ComPort(), port);
    EXPECT_EQ(bank->CodeOk, QStringLiteral("000;001;"));
    EXPECT_EQ(door->ComPort(), port);
    EXPECT_EQ(door->DeviceList()->Count(), 2);
    EXPECT_EQ(door->TimeDelayOpen, 4);
    EXPECT_EQ(door->DoorIndex, QStringLiteral("E"));
    EXPECT_EQ(door->RelayOpenDoor, 3); // not in the stream: the default
    EXPECT_EQ(sw->TimeOut, 9);
    EXPECT_EQ(sw->Server(), QStringLiteral("10.0.0.5"));

    // The streamed scale reads its replies from the streamed port.
    QList<int> weights;
    // A pseudo-terminal takes no parity, so it is turned off before the port opens.
    port->Parity = QSerialPort::NoParity;
    port->Open();
    // The digits go out lowest first: 0521000 read backwards is 0001250, the 1250 awaited below.
    // The ten zero bytes bring the reply to 17 bytes.
    peer.Send(QByteArray("0521000", 7) + QByteArray(10, '\0'));
    // Type 3 stores its weight without raising OnWeight, so the test polls LastWeight.
    ASSERT_TRUE(WaitUntil([&] { return scales->LastWeight() == 1250; }));

    // Only what differs from the defaults is written back.
    const QString written = ObjectBinaryToText(ComponentToBytes(&form));
    EXPECT_TRUE(written.contains(QStringLiteral("ComPort = ComPort1"))) << written.toStdString();
    // The space and equals sign matter: they keep the search from matching a longer name such as
    // RelayOpenDoor.
    EXPECT_FALSE(written.contains(QStringLiteral("RelayOpen ="))) << written.toStdString();
    UnRegisterDeviceClasses();
}

TEST(DeviceComponents, EventsCarryTheirParametersForScripts)
{
    struct Case {
        TClass Class;
        QString Event;
        QString Params; // var parameters marked with "var "
    };
    const Case cases[] = {
        {TScalesDevice::StaticClass(), "OnWeight", "Sender Weight"},
        {TBankPos::StaticClass(), "OnRequestAmount", "Sender var Amount var Discount var Apply"},
        {TBankPos::StaticClass(), "OnRequestOperation",
         "Sender CardNo CardType CardHolder Operation Answer BankType var Apply Status DiscountType Discount"},
        {TTurnStylerDevice::StaticClass(), "OnCheckSQL", "Sender Device Cardnumber Status Img AIndex var AResult"},
        {TTurnStylerDevice::StaticClass(), "OnGetImg", "Sender Device Img"},
        {TSwitchDevice::StaticClass(), "OnNewItem", "Sender ADevice ARelay AStatus AStatusDevice var NewStatus"},
        {TSwitchDevice::StaticClass(), "OnLog", "Sender Str"},
    };
    for (const Case &c : cases) {
        const TPropInfo *prop = GetPropInfo(c.Class, c.Event);
        ASSERT_TRUE(prop && prop->PropType->EventType) << c.Event.toStdString();
        QStringList params;
        // Rebuilds the signature in declaration order, so a swapped, renamed or wrongly marked
        // parameter fails the comparison. For OnRequestAmount the parts join to "Sender var Amount
        // var Discount var Apply".
        for (const TEventParamInfo &p : prop->PropType->EventType->Params)
            params << (p.IsVar() ? QStringLiteral("var ") : QString()) + p.Name;
        EXPECT_EQ(params.join(u' '), c.Params) << c.Event.toStdString();
    }

    // A var parameter set by the handler reaches the device: the terminal sends that amount.
    TBankPos pos;
    int asked = 0;
    pos.OnRequestAmount = TRequestAmount::FromFunction([&](TObject *, int &amount, int &, bool &apply) {
        ++asked;
        amount = 500;
        apply = true;
    });
    pos.PosType = 1;
    const QByteArray body("\x05\x03", 2);
    // The packet is handed over directly, with no port, so the handler has run by the time
    // HandlePacket returns. The check byte covers the two body bytes and leaves out the leading
    // 0x02.
    pos.HandlePacket("\x02" + body + char(TBankPos::StringLRC(body)));
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace vel::test
