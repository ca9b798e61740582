#pragma once
// What one unit registered with the script engine, undone in reverse order at its end.
#include "engine/registry/NativeThunks.h"
#include <functional>
#include <vector>

namespace vel {

class TUnitRegistrations {
public:
    ~TUnitRegistrations() = default;
    bool Active() const { return FActive; }
    void Begin() { FActive = true; }

    // A global routine.
    TMethodInfo *Proc(TMethodInfo *Info)
    {
        const QString name = Info->Name;
        FUndo.emplace_back([name, Info] { UnregisterProc(nullptr, name, Info); });
        return Info;
    }
    // A method of a class that the unit also registers with Classes: the class's
    // removal takes its methods with it.
    TMethodInfo *Method(TMethodInfo *Info) { return Info; }
    void Const(const QString &Name, const Variant &Value)
    {
        TRegisteredConstInfo *info = RegisterConst(Name, Value);
        FUndo.emplace_back([Name, info] { UnregisterConst(Name, info); });
    }
    void Var(const QString &Name, TVarInfo *Info)
    {
        FUndo.emplace_back([Name, Info] { UnregisterVar(Name, Info); });
    }
    void Classes(const QList<TClass> &Classes)
    {
        RegisterClassesInScript(Classes);
        FUndo.emplace_back([Classes] { UnRegisterClassesInScript(Classes); });
    }
    // Undoes everything, the last registration first.
    void End()
    {
        while (!FUndo.empty()) {
            auto undo = std::move(FUndo.back());
            FUndo.pop_back();
            undo();
        }
        FActive = false;
    }

private:
    std::vector<std::function<void()>> FUndo;
    bool FActive = false;
};

} // namespace vel
