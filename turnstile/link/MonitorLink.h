#pragma once
// Monitor messages: "LOG!" text "&", "ERROR!" text "&" and the STATUS report
// "STATUS!" name "!" IP "!" Device "!" DeviceType "!" Cardnumber "!" Status1 "!" Status2 "&".
#include <QString>
#include <array>
#include <functional>

namespace vel {

QString MonitorLogMessage(const QString &text);
QString MonitorErrorMessage(const QString &text);
QString MonitorStatusMessage(const QString &name, const QString &ip, const QString &device, const QString &deviceType,
                             const QString &cardnumber, const QString &status1, const QString &status2);

// Reads monitor messages out of received blocks, in the order they arrive. A message cut
// by the transport waits for the rest; text outside any message is skipped.
class TMonitorReader {
public:
    static constexpr qsizetype MaxHeld = 64 * 1024;

    std::function<void(const QString &text)> OnLog;
    std::function<void(const QString &text)> OnError;
    // name, IP, Device, DeviceType, Cardnumber, Status1, Status2
    std::function<void(const std::array<QString, 7> &fields)> OnStatus;

    void Feed(const QString &block);
    qsizetype Held() const { return FHeld.size(); }

private:
    QString FHeld;
};

} // namespace vel
