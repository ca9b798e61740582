// TLinkSettings: the controller and monitor servers' ports and allowed hosts from the setting
// file.
#include "turnstile/LinkSettings.h"
#include "turnstile/TurnstileDriver.h"
#include "turnstile/link/WSocketServer.h"
#include <QRegularExpression>

namespace vel {

namespace {

// Reads the listening addresses, port and allowed hosts from a settings group and hands them to
// the controller server and the driver. Each value falls back to the one passed in, so reads can
// be layered: built-in defaults, then the defaults file, then the user's file. Only a missing key
// falls back; a key that is present but empty replaces the inherited value with an empty one.
QString Text(QSettings &s, const QString &key, const QString &fallback)
{
    const QVariant v = s.value(key);
    if (!v.isValid())
        return fallback;
    // An unquoted value with commas reads as a list.
    const QString text = v.typeId() == QMetaType::QStringList ? v.toStringList().join(u',') : v.toString();
    return text.trimmed();
}

QStringList Peers(QSettings &s, const QString &key, const QStringList &fallback)
{
    // A present but empty key gives an empty list here, which clears the inherited peers instead
    // of keeping them.
    if (!s.contains(key))
        return fallback;
    // Commas or blanks; a ";" would start a comment in the setting file.
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return Text(s, key, {}).split(separators, Qt::SkipEmptyParts);
}

} // namespace

TLinkSettings TLinkSettings::Read(QSettings &settings, const TLinkSettings &from)
{
    TLinkSettings t = from;
    settings.beginGroup(Section);
    t.NetAddress = Text(settings, QStringLiteral("NetAddress"), t.NetAddress);
    t.NetPort = Text(settings, QStringLiteral("NetPort"), t.NetPort);
    t.NetAllowedPeers = Peers(settings, QStringLiteral("NetAllowedPeers"), t.NetAllowedPeers);
    t.RemoteAddress = Text(settings, QStringLiteral("RemoteAddress"), t.RemoteAddress);
    t.RemoteAllowedPeers = Peers(settings, QStringLiteral("RemoteAllowedPeers"), t.RemoteAllowedPeers);
    settings.endGroup();
    return t;
}

TLinkSettings TLinkSettings::ReadFile(const QString &iniPath, const TLinkSettings &from)
{
    QSettings settings(iniPath, QSettings::IniFormat);
    return Read(settings, from);
}

TLinkSettings TLinkSettings::Read(QSettings &settings)
{
    return Read(settings, TLinkSettings());
}

TLinkSettings TLinkSettings::ReadFile(const QString &iniPath)
{
    return ReadFile(iniPath, TLinkSettings());
}

TLinkSettings TLinkSettings::ReadFiles(const QString &iniPath, const QString &defaultsPath)
{
    // The inner read becomes the fallback of the outer one: if the defaults file sets NetPort to
    // 2000 and the user's file lacks the key, the result is 2000, not 1001.
    return ReadFile(iniPath, ReadFile(defaultsPath));
}

void TLinkSettings::ApplyTo(TWSocketServer &server) const
{
    // The peers go first because a bad entry raises: Proto, Addr and Port are then still
    // unchanged.
    server.SetAllowedPeers(NetAllowedPeers);
    server.Proto = QStringLiteral("tcp");
    server.Addr = NetAddress;
    server.Port = NetPort;
}

void TLinkSettings::ApplyTo(TTurnStylerDeviceD24 &driver) const
{
    driver.SetMonitorAllowedPeers(RemoteAllowedPeers);
    driver.SetMonitorAddress(RemoteAddress);
}

} // namespace vel
