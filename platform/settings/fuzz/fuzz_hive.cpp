// The hive file parser on arbitrary text: a damaged file is an ERegistryException, and
// whatever parses writes back to text that parses to the same thing.
#include "platform/settings/SettingsHive.h"
#include <cstdint>
#include <cstdlib>

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const THiveData hive = THiveData::Parse(text, QStringLiteral("fuzz"));
        const QString once = hive.Serialize();
        if (THiveData::Parse(once, QStringLiteral("again")).Serialize() != once)
            std::abort();
    } catch (const ERegistryException &) {
        // refused input is the expected outcome; the fuzzer looks for crashes
    }
    return 0;
}
