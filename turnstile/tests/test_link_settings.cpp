// The network settings of the controller and monitor servers.
#include "TestSupport.h"
#include "turnstile/LinkSettings.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::test;

// Reads the controller server's network settings from an ini file and carries them into a live
// socket server. The same path is read twice, before and after the file is written, so built-in
// defaults and parsed values are both checked. ApplyTo then hands the parsed address and peer list
// to the server before it starts listening.
TEST(LinkSettings, DefaultsAndValuesFromTheSettingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("setting.ini");
    // Nothing exists at path yet: a missing file has to give the defaults instead of throwing.
    const TLinkSettings defaults = TLinkSettings::ReadFile(path);
    EXPECT_EQ(defaults.NetAddress, "0.0.0.0");
    EXPECT_EQ(defaults.NetPort, "1001");
    EXPECT_TRUE(defaults.NetAllowedPeers.isEmpty());
    EXPECT_EQ(defaults.RemoteAddress, "0.0.0.0");

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Device Setting]\nServerType=1\nNetAddress=127.0.0.1\nNetPort=0\n"
            "NetAllowedPeers=127.0.0.2, 10.1.0.0/16 192.168.0.20\nRemoteAllowedPeers=127.0.0.1 ; a comment\n");
    f.close();
    const TLinkSettings s = TLinkSettings::ReadFile(path);
    EXPECT_EQ(s.NetAddress, "127.0.0.1");
    EXPECT_EQ(s.NetPort, "0");
    EXPECT_EQ(s.NetAllowedPeers, (QStringList{"127.0.0.2", "10.1.0.0/16", "192.168.0.20"}));
    EXPECT_EQ(s.RemoteAllowedPeers, QStringList{"127.0.0.1"});

    TWSocketServer server;
    s.ApplyTo(server);
    EXPECT_EQ(server.Addr, "127.0.0.1");
    EXPECT_TRUE(server.AllowedPeers().Allows(QHostAddress("10.1.7.7")));
    EXPECT_FALSE(server.AllowedPeers().Allows(QHostAddress("127.0.0.3")));
    EXPECT_TRUE(server.AllowedPeers().Allows(QHostAddress("::ffff:127.0.0.2")));
    server.Listen();
    EXPECT_TRUE(server.Listening());

    TLinkSettings bad = s;
    bad.NetAllowedPeers << "gate-7";
    EXPECT_THROW(bad.ApplyTo(server), EInvalidArgument);
}
