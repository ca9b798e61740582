// Any bytes through the message codec: malformed input raises, never crashes, and
// whatever decodes encodes back to the same message.
#include "platform/axdebug/DebugProtocol.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vel::axdebug;
    QByteArray buffer(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        while (auto m = TakeMessage(buffer)) {
            QByteArray again = Encode(*m);
            auto back = TakeMessage(again);
            if (!back || back->Kind != m->Kind || back->A != m->A || back->S1 != m->S1 ||
                back->Frames.size() != m->Frames.size())
                std::abort();
        }
    } catch (const EProtocolError &) {
    }
    return 0;
}
