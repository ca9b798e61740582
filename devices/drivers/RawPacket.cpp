// TRawPacket: received bytes cut into packets by the device's start and end rules.
#include "devices/drivers/RawPacket.h"

namespace vel::devices {

void TRawPacket::Feed(const QByteArray &bytes)
{
    FHeld += bytes;
    if (Start) {
        const std::optional<qsizetype> start = Start(FHeld);
        if (start && *start > 0)
            FHeld.remove(0, *start);
    }
    const std::optional<qsizetype> end = End ? End(FHeld) : std::optional<qsizetype>(FHeld.size());
    if (!end) {
        // A peer that never ends its packet must not make us hold without bound.
        if (FHeld.size() > MaxHeld)
            FHeld.clear();
        return;
    }
    const QByteArray packet = FHeld.left(*end);
    FHeld.remove(0, *end);
    if (!packet.isEmpty() && OnPacket)
        OnPacket(packet);
}

} // namespace vel::devices
