// Controller lines and monitor blocks from the wire: the serial framing, the normaliser,
// the driver with its state machine, and the monitor reader must take any bytes.
#include "turnstile/link/ControllerLine.h"
#include "turnstile/link/MonitorLink.h"
#include "turnstile/DeviceConnector.h"
#include "turnstile/TurnstileDriver.h"
#include <cstddef>
#include <cstdint>

using namespace vel;

namespace {

// Drives the link's parsers with one arbitrary input, through the connector, directly into the
// driver, and through the free parsing functions. The rig is built once and kept, so driver state,
// text held by the readers and the clock carry over from one input to the next. OnCheckSQL stands
// in for the database check and reads answer when it is called, so answer must be set before any
// line is fed.
struct Rig {
    ManualClock clock;
    TDeviceConnector connector{nullptr, &clock};
    TTurnStylerDeviceD24 driver{nullptr, &clock};
    TComDataPacket packet{"$", "\r", TDeviceConnector::LineLimit};
    TMonitorReader reader;
    int answer = 0;

    Rig()
    {
        driver.SetConnector(&connector);
        driver.OnCheckSQL = [this](QObject *, const QVariant &, const QVariant &, const QVariant &, const QVariant &,
                                   const QVariant &, TRequestPicture *, const QVariant &, QVariant &mess,
                                   QVariant &result) {
            result = answer;
            mess = QStringLiteral("|a|b|||");
        };
        packet.OnPacket = [this](const QByteArray &p) { connector.NormalizeIncomingLine(u'$' + FromWire(p), SerialLineIP); };
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Rig rig;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = FromWire(bytes);
    // The first byte picks the check's result from -1 to 2: a byte of 7 gives 7 % 4 - 1 = 2.
    rig.answer = size ? int(data[0] % 4) - 1 : 0;

    rig.packet.Feed(bytes);
    rig.connector.NormalizeIncomingLine(u'#' + text, QStringLiteral("10.0.0.1"));
    rig.driver.p_hw_ProtocolIn(u'$' + SerialLineIP + u':' + text);
    rig.driver.p_hw_ProtocolIn(u'#' + SerialLineIP + u':' + text);
    rig.clock.Advance(size * 37);
    rig.reader.Feed(text);

    for (const QString field : {"IP", "DEVICE", "STATUS", "CARDNUMBER"})
        ParseMessageField(text, field);
    DisplayWidthFromHW(text);
    const TDisplayText d = ParseDisplayText(text);
    // Widths run from -8 to 247, so negative ones are tried too.
    for (const QString &line : d.Lines)
        CenterText(line, size ? int(data[size - 1]) - 8 : 0);
    return 0;
}
