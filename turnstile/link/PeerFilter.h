#pragma once
// Which hosts may connect to a server of the turnstile link: addresses or subnets
// ("192.168.0.20", "10.1.0.0/16"). An empty list lets every host in.
#include <QHostAddress>
#include <QStringList>
#include <utility>
#include <vector>

namespace vel {

class TPeerFilter {
public:
    TPeerFilter() = default;
    // Raises EInvalidArgument naming the first entry that is neither address nor subnet.
    explicit TPeerFilter(const QStringList &entries);

    bool Allows(const QHostAddress &peer) const;
    bool Empty() const { return FSubnets.empty(); }
    const QStringList &Entries() const { return FEntries; }

private:
    QStringList FEntries;
    std::vector<std::pair<QHostAddress, int>> FSubnets;
};

// The address as the link names it: IPv4 addresses mapped into IPv6 read as IPv4.
QHostAddress PlainAddress(const QHostAddress &address);
QString AddressText(const QHostAddress &address);

} // namespace vel
