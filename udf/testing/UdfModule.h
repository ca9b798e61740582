#pragma once
// The library as the server sees it: opened with dlopen, every export found under its
// plain name. Tests and the fuzzer call it this way, so no export can stand in for a
// libc routine of the same name (`truncate`) in their own process.
#define CRLUDF_NO_PROTOTYPES
#include "udf/crlclassicudf.h"
#include <cstdlib>
#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace vel::udf {

class UdfModule {
public:
    explicit UdfModule(const char *path = CRLUDF_LIBRARY_PATH)
        : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_)
            throw std::runtime_error(std::string("cannot load the function library: ") + dlerror());
#define CRLUDF_RESOLVE(ordinal, result, name, params) name = reinterpret_cast<result(*) params>(Resolve(#name));
        CRLUDF_EXPORTS(CRLUDF_RESOLVE)
#undef CRLUDF_RESOLVE
    }
    ~UdfModule() { dlclose(handle_); }
    UdfModule(const UdfModule &) = delete;
    UdfModule &operator=(const UdfModule &) = delete;

#define CRLUDF_MEMBER(ordinal, result, name, params) result(*name) params = nullptr;
    CRLUDF_EXPORTS(CRLUDF_MEMBER)
#undef CRLUDF_MEMBER

    // A result text the server would free (ib_util_malloc is malloc); NULL gives nullptr.
    static std::string Take(char *text, bool *isNull = nullptr)
    {
        if (isNull)
            *isNull = text == nullptr;
        if (!text)
            return {};
        std::string copy(text);
        std::free(text);
        return copy;
    }

private:
    void *Resolve(const char *name)
    {
        void *symbol = dlsym(handle_, name);
        if (!symbol)
            throw std::runtime_error(std::string("export missing: ") + name);
        return symbol;
    }

    void *handle_;
};

} // namespace vel::udf
