#pragma once
// Received bytes cut into packets by rules of the device (the scale and terminal replies
// are not lines of text). The rules look at everything received so far: Start finds
// where a packet begins (bytes before it are dropped; nothing found: the first byte),
// End where it ends (exclusive; nothing found: wait for more).
#include <QByteArray>
#include <functional>
#include <optional>

namespace vel::devices {

class TRawPacket {
public:
    static constexpr int MaxHeld = 4096;

    std::function<std::optional<qsizetype>(const QByteArray &held)> Start;
    std::function<std::optional<qsizetype>(const QByteArray &held)> End;
    std::function<void(const QByteArray &packet)> OnPacket;

    void Feed(const QByteArray &bytes);
    void Reset() { FHeld.clear(); }
    const QByteArray &Held() const { return FHeld; }

private:
    QByteArray FHeld;
};

} // namespace vel::devices
