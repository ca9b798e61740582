// The sockets of the controller and monitor links send each small frame at once: TCP_NODELAY
// on accepted and connected sockets alike (Nagle's hold-back cost about 40 ms per reply).
#include "TestSupport.h"
#include "turnstile/link/MonitorSockets.h"
#include "turnstile/link/WSocketServer.h"
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace vel;
using sim::WaitUntil;

namespace {

bool NoDelay(const QTcpSocket &socket)
{
    int on = 0;
    socklen_t size = sizeof on;
    return ::getsockopt(int(socket.socketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 && on != 0;
}

TEST(LinkSockets, EverySocketSendsWithoutNagleDelay)
{
    TWSocketServer controllers;
    controllers.Addr = "127.0.0.1";
    controllers.Port = "0";
    controllers.Listen();
    sim::TControllerSimulator controller;
    ASSERT_TRUE(controller.ConnectTcp(QHostAddress::LocalHost, controllers.ListeningPort()));
    ASSERT_TRUE(WaitUntil([&] { return controllers.ClientCount() == 1; }));
    EXPECT_TRUE(NoDelay(*controllers.Client(0)->Socket()));

    TServerSocket monitorServer;
    monitorServer.Address = "127.0.0.1";
    monitorServer.Open();
    TClientSocket monitorClient;
    monitorClient.Address = "127.0.0.1";
    monitorClient.Port = monitorServer.ListeningPort();
    monitorClient.Open();
    ASSERT_TRUE(WaitUntil([&] { return monitorClient.Connected() && monitorServer.Connections().size() == 1; }));
    EXPECT_TRUE(NoDelay(*monitorServer.Connections().front()));
    EXPECT_TRUE(NoDelay(monitorClient.Socket()));
}

} // namespace
