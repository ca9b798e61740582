// TPeerFilter: the hosts and subnets allowed to connect.
#include "turnstile/link/PeerFilter.h"
#include "platform/rtl/SysUtils.h"

namespace vel {

// Turns text entries into subnets and tests peers against them. A bare address becomes a subnet of
// one host, /32 or /128, so Allows needs a single kind of comparison. Blank entries are skipped,
// and a list of nothing else admits everyone. A bad entry throws before a filter exists, so an
// assignment from it leaves the old filter in place.
TPeerFilter::TPeerFilter(const QStringList &entries)
{
    for (const QString &raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        std::pair<QHostAddress, int> subnet;
        if (entry.contains(u'/')) {
            subnet = QHostAddress::parseSubnet(entry);
        } else {
            const QHostAddress a(entry);
            subnet = {a, a.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32};
        }
        if (subnet.first.isNull() || subnet.second < 0)
            throw EInvalidArgument(QStringLiteral("Invalid peer address: %1").arg(entry));
        FSubnets.push_back(subnet);
        FEntries << entry;
    }
}

bool TPeerFilter::Allows(const QHostAddress &peer) const
{
    if (FSubnets.empty())
        return true;
    const QHostAddress plain = PlainAddress(peer);
    for (const auto &[net, bits] : FSubnets)
        if (plain.isInSubnet(net, bits))
            return true;
    return false;
}

QHostAddress PlainAddress(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    // The flag is also set for plain IPv4, which the protocol test returns unchanged.
    return mapped && address.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress(v4) : address;
}

QString AddressText(const QHostAddress &address)
{
    return PlainAddress(address).toString();
}

} // namespace vel
