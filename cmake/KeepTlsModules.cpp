// Sanitizer builds: libraries with thread-local storage that were loaded at run time (the
// database engine's plugins and character sets) stay mapped to the end of the process. The
// engine unloads them at exit, before the leak check; LeakSanitizer then walks their freed
// thread-local blocks and crashes in its own thread suspension.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

namespace {

class KeepTlsModules : public ::testing::Environment {
public:
    void TearDown() override
    {
        dl_iterate_phdr(
            [](dl_phdr_info *info, size_t, void *) {
                if (!info->dlpi_name || !*info->dlpi_name || info->dlpi_tls_modid == 0)
                    return 0;
                // Takes another reference marked never-delete; the loader's own close then leaves it.
                if (void *h = ::dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
                    (void)h;
                return 0;
            },
            nullptr);
    }
};

const auto *const Registered = ::testing::AddGlobalTestEnvironment(new KeepTlsModules);

} // namespace
