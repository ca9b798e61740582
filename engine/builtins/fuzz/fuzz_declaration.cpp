// External declarations from arbitrary text: every input either gives method
// information the call bridge can describe or raises one of our exceptions.
#include "engine/builtins/ExternalProcLauncher.h"
#include "engine/builtins/RegisteredTypes.h"
#include "engine/registry/CallBridge.h"
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vel::RegisterStandardTypes();
    // Mostly Latin text, so that words and types of the language turn up.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        auto info = vel::ParseExternalDeclaration(text, 0);
        (void)vel::BuildFrameLayout(*info);
        (void)info->FfiData();
    } catch (const vel::Exception &) {
        // refused input is the expected outcome; the fuzzer looks for crashes
    }
    return 0;
}
