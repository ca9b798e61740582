#pragma once
// What a runtime package (a shared library the package loader loads) exports:
//
//   VEL_PACKAGE("Devices")
//   void VelPackageInit() { RegisterClassesInScript(...); }   // unit initialisation
//   void VelPackageFini() { UnRegisterClassesInScript(...); } // unit finalisation
//
// The loader runs the initialisation right after loading the library and the finalisation
// right before unloading it. An exception from either is reported by the loader.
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

namespace vel {
// Entry names the loader looks up.
inline constexpr const char *PackageInitEntry = "vel_package_init";
inline constexpr const char *PackageFiniEntry = "vel_package_fini";
inline constexpr const char *PackageDescriptionEntry = "vel_package_description";
inline constexpr const char *PackageRegistersEntry = "vel_package_registers";
} // namespace vel
