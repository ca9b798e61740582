#pragma once
// External procedures: a routine of any loaded library, described to the script
// by its declaration text ("function F(A: Integer): Integer; stdcall;") and
// called through the native call bridge.
#include "engine/registry/MethodInfo.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/variant/Variant.h"
#include <memory>

namespace vel {

struct IDCLauncher : IUnknown {
    static constexpr TGUID IID = MakeGUID("{3B8C2D71-5E4F-4A9B-8C6D-1F2E3A4B5C6D}");
    using Base = IUnknown;
    virtual const TMethodInfo &ProcInfo() const = 0;
};

// One callable external routine. Reference counted: it lives as long as the
// script values that hold it.
class TDCExternalProcLauncher : public ComObject<IDCLauncher> {
public:
    // Parses Declaration into the method information; raises on a faulty declaration.
    TDCExternalProcLauncher(intptr_t Address, const QString &Declaration);
    const TMethodInfo &ProcInfo() const override { return *FMethodInfo; }

protected:
    ~TDCExternalProcLauncher() override;

private:
    std::unique_ptr<TMethodInfo> FMethodInfo;
    // A reference of our own on the library holding the routine: FreeLibrary by
    // the script does not unload code a launcher may still call.
    void *FLibrary = nullptr;
};

// The method information Declaration describes, with Address as its entry point.
std::unique_ptr<TMethodInfo> ParseExternalDeclaration(const QString &Declaration, intptr_t Address);

// The launcher a script value holds (following references), or null.
ComPtr<IDCLauncher> ExternalProcOf(const Variant &V);
// Calls the launcher D holds with Args (last argument first); false, with
// Result untouched, when D holds none.
bool CallExternalProc(const Variant &D, int ArgCount, Variant *Args, Variant &Result);

// LoadExternalProc(Module, ProcName, Declaration): the launcher of ProcName in the
// loaded library Module (a handle LoadLibrary gave).
Variant LoadExternalProc(void *Module, const QString &ProcName, const QString &Declaration);

} // namespace vel
