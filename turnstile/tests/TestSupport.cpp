/*
 * Puts the real connector, and on top of it the real driver, at one end of a pseudo-terminal or
 * TCP line with simulated controllers at the other. The link fixtures wire the recording callbacks
 * first and open the link last. Callbacks append to string lists, which tests then compare.
 * Traffic arrives asynchronously although the clocks are manual, so the helpers that send a line
 * wait for its effect before they return.
 */
#include "TestSupport.h"
#include <algorithm>
#include <gtest/gtest.h>

namespace vel::test {

bool TextLog::LogStartsWith(const QString &prefix) const
{
    for (const QString &l : Log)
        if (l.startsWith(prefix))
            return true;
    return false;
}

void Record(TDeviceConnector &connector, TextLog &log)
{
    connector.OnLog = [&log](QObject *, const QString &s) { log.Log << s; };
    connector.OnError = [&log](QObject *, const QString &s) { log.Errors << s; };
    connector.OnGetData = [&log](QObject *, const QString &s) { log.Data << s; };
}

SerialLink::SerialLink()
{
    // The pair must exist before its slave path can be handed to the port.
    controller.OpenPty();
    port.SetPort(controller.SlavePath());
    port.BaudRate = 38400;
    connector.SetComPort(&port);
    connector.SetConnectorType(TConnectorType::velComPort);
    Record(connector, texts);
    // IsConnected() opens the link, so it comes after Record(): an error raised while opening is
    // then in texts.Errors and shows in the failure message.
    EXPECT_TRUE(connector.IsConnected()) << texts.Errors.join(u'\n').toStdString();
}

NetLink::NetLink(const QStringList &allowedPeers)
{
    server.Addr = QStringLiteral("0.0.0.0");
    // Port 0 lets the system pick a free port; Port() gives the real number once the server
    // listens.
    server.Port = QStringLiteral("0");
    server.SetAllowedPeers(allowedPeers);
    connector.SetWSocketServer(&server);
    connector.SetConnectorType(TConnectorType::velNet);
    Record(connector, texts);
    EXPECT_TRUE(connector.IsConnected());
}

std::unique_ptr<sim::TControllerSimulator> NetLink::Controller(const QString &address)
{
    auto c = std::make_unique<sim::TControllerSimulator>();
    EXPECT_TRUE(c->ConnectTcp(QHostAddress(address), Port())) << address.toStdString();
    return c;
}

} // namespace vel::test

namespace vel::test {

DriverRig::DriverRig()
{
    driver.SetConnector(&connector);
    driver.OnCheckStatus = [this](QObject *, const QVariant &n, const QVariant &ip, const QVariant &d, const QVariant &t,
                                  const QVariant &c, const QVariant &s1, const QVariant &s2) {
        Reports << QStringList{n.toString(), ip.toString(), d.toString(), t.toString(), c.toString(), s1.toString(),
                               s2.toString()}
                       .join(u'|');
    };
    driver.OnCheckSQL = [this](QObject *, const QVariant &, const QVariant &, const QVariant &, const QVariant &card,
                               const QVariant &status, TRequestPicture *img, const QVariant &index, QVariant &mess,
                               QVariant &result) {
        EXPECT_NE(img, nullptr);
        // Status and card go into one arg() call, so a "%3" inside the status text is not taken
        // for the card's place.
        Asked << QStringLiteral("%1:%2:%3").arg(index.toInt()).arg(status.toString(), card.toString());
        // The hook runs before Answers and Mess are read, so a test can still change the reply to
        // this very request.
        if (DuringDecision)
            DuringDecision(index.toInt());
        if (Answers.contains(index.toInt()))
            result = Answers.value(index.toInt());
        if (index.toInt() == 0)
            mess = Mess;
    };
    driver.OnError = [this](QObject *, const QString &s) { Errors << s; };
    driver.OnLog = [this](QObject *, const QString &s) { Logs << s; };
}

void DriverRig::Line(const QString &startAndBody)
{
    const auto read = [this] {
        return std::count_if(Logs.begin(), Logs.end(), [](const QString &l) { return l.startsWith(QStringLiteral("%Считано с порта*% ")); });
    };
    // Counted before sending, so only a read logged after this point ends the wait: with 3 reads
    // so far, it takes a fourth.
    const auto before = read();
    controller.SendLine(startAndBody);
    EXPECT_TRUE(sim::WaitUntil([&] { return read() > before; })) << startAndBody.toStdString();
}

QStringList DriverRig::ReportsNamed(const QString &name) const
{
    QStringList list;
    for (const QString &r : Reports)
        if (r.startsWith(name + u'|'))
            list << r;
    return list;
}

QString DriverRig::LastStatus(const QString &name) const
{
    const QStringList list = ReportsNamed(name);
    // Section 6 runs to the end of the report, so a Status2 that itself holds bars comes back
    // whole.
    return list.isEmpty() ? QString() : list.last().section(u'|', 6);
}

void DriverRig::KnowDisplay(const QString &dev, const QString &gx)
{
    controller.DisplayOf[dev] = gx;
    controller.Ping(dev);
    // The first ping of an A or B side asks the other side for its display too: both
    // replies are read before the test goes on, or the late one would pass for the
    // answer to the test's next line.
    QStringList asked{dev};
    // For "001A" the other side is "001B": the same three digits with the letter swapped.
    if (dev.endsWith(u'A') || dev.endsWith(u'B'))
        asked << dev.left(3) + (dev.endsWith(u'A') ? u'B' : u'A');
    EXPECT_TRUE(sim::WaitUntil([&] {
        return std::all_of(asked.begin(), asked.end(), [&](const QString &d) {
            const TDeviceInfo *i = connector.FindDeviceInfo(SerialLineIP, d);
            // A width of 0 means a known lack of display and ends the wait too; a negative one is
            // still unknown.
            return i && i->DisplayLine >= 0;
        });
    }));
    // The test starts with no frames or reports from the ping; Logs, Asked and Errors are kept.
    controller.Frames.clear();
    Reports.clear();
}

} // namespace vel::test
