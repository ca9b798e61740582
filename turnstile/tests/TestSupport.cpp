#include "TestSupport.h"
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
int argc = 1;
char arg0[] = "turnstile_tests";
char *argv[] = {arg0, nullptr};
QCoreApplication app(argc, argv);
} // namespace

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
    controller.OpenPty();
    port.SetPort(controller.SlavePath());
    port.BaudRate = 38400;
    connector.SetComPort(&port);
    connector.SetConnectorType(TConnectorType::velComPort);
    Record(connector, texts);
    EXPECT_TRUE(connector.IsConnected()) << texts.Errors.join(u'\n').toStdString();
}

NetLink::NetLink(const QStringList &allowedPeers)
{
    server.Addr = QStringLiteral("0.0.0.0");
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
