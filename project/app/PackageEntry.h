#pragma once
// What a runtime package (a shared library the package loader loads) exports:
//
//   VEL_PACKAGE("Devices")
//   void VelPackageInit() { RegisterClassesInScript(...); }   // unit initialisation
//   void VelPackageFini() { UnRegisterClassesInScript(...); } // unit finalisation
//
// The loader runs the initialisation right after loading the library and the finalisation
// right before unloading it. An exception from either is reported by the loader.
#include <cstdint>
#include <dlfcn.h>

#define VEL_PACKAGE_EXPORT extern "C" __attribute__((visibility("default")))

// The two routines have internal linkage: every package defines its own, and a package that
// is also linked into a program must not bind another package's entry points to its own.
#define VEL_PACKAGE(description)                                                        \
    static void VelPackageInit();                                                       \
    static void VelPackageFini();                                                       \
    VEL_PACKAGE_EXPORT const char *vel_package_description() { return description; }   \
    VEL_PACKAGE_EXPORT void vel_package_init() { VelPackageInit(); }                    \
    VEL_PACKAGE_EXPORT void vel_package_fini() { VelPackageFini(); }

// The units of a package that have a design-time registration entry "<Unit>_Register" (the
// palette pages), ";"-separated; the loader runs each after the initialisation:
//   VEL_PACKAGE_REGISTERS("Uvel_reg")
//   VEL_PACKAGE_EXPORT void Uvel_reg_Register() { ... }
#define VEL_PACKAGE_REGISTERS(units)                                                                                   \
    VEL_PACKAGE_EXPORT const char *vel_package_registers()                                                             \
    {                                                                                                                  \
        return units;                                                                                                  \
    }

// Where a package keeps its own pictures: the Qt resource folder (compiled into the package)
// that holds, for each item class the package registers, "<KEY>.png" (small) and
// "<KEY>_L.png" (large) by the class's resource key:
//   VEL_PACKAGE_RESOURCES(":/velmora/notes/items/")
#define VEL_PACKAGE_RESOURCES(folder)                                                                                  \
    VEL_PACKAGE_EXPORT const char *vel_package_resources()                                                             \
    {                                                                                                                  \
        return folder;                                                                                                 \
    }

namespace vel {
// Entry names the loader looks up.
inline constexpr const char *PackageInitEntry = "vel_package_init";
inline constexpr const char *PackageFiniEntry = "vel_package_fini";
inline constexpr const char *PackageDescriptionEntry = "vel_package_description";
inline constexpr const char *PackageRegistersEntry = "vel_package_registers";
inline constexpr const char *PackageResourcesEntry = "vel_package_resources";

// The module handle the loader knows the calling package by (its library's handle), which
// the item classes it registers carry, so that they are found (and their pictures read) by
// it. Internal linkage: each package asks about its own library.
[[maybe_unused]] static std::uintptr_t ThisPackageModule()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void *>(&ThisPackageModule), &info) || !info.dli_fname)
        return 0;
    void *handle = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle); // only asked for: the loader holds the library
    return std::uintptr_t(handle);
}
} // namespace vel
