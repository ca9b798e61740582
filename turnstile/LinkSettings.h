#pragma once
// Where the controller server and the monitor server listen and which hosts may reach
// them, from the "Device Setting" section of the turnstile programs' setting file.
// Missing keys keep the defaults: port 1001 on every address, any host.
#include <QSettings>
#include <QStringList>

namespace vel {

class TWSocketServer;
class TTurnStylerDeviceD24;

struct TLinkSettings {
    static inline const QString Section = QStringLiteral("Device Setting");

    QString NetAddress = QStringLiteral("0.0.0.0"); // key "NetAddress"
    QString NetPort = QStringLiteral("1001");       // key "NetPort"
    QStringList NetAllowedPeers;                    // key "NetAllowedPeers", separated by commas or blanks
    QString RemoteAddress = QStringLiteral("0.0.0.0"); // key "RemoteAddress"
    QStringList RemoteAllowedPeers;                 // key "RemoteAllowedPeers"

    static TLinkSettings Read(QSettings &settings);
    static TLinkSettings ReadFile(const QString &iniPath);
    // Keys the settings lack keep the values of from.
    static TLinkSettings Read(QSettings &settings, const TLinkSettings &from);
    static TLinkSettings ReadFile(const QString &iniPath, const TLinkSettings &from);
    // The user's file over the defaults file beside the program.
    static TLinkSettings ReadFiles(const QString &iniPath, const QString &defaultsPath);

    // Raise EInvalidArgument for a peer entry that is no address or subnet.
    void ApplyTo(TWSocketServer &server) const;
    void ApplyTo(TTurnStylerDeviceD24 &driver) const;
};

} // namespace vel
