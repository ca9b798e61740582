#pragma once
// The records the built-ins are filed under, kept so that they can be removed
// again one by one.
#include "engine/registry/NativeThunks.h"

namespace vel {

class TBuiltinTable {
public:
    explicit TBuiltinTable(TClass RunnerClass) : FRunner(RunnerClass) {}
    TBuiltinTable(const TBuiltinTable &) = delete;
    TBuiltinTable &operator=(const TBuiltinTable &) = delete;
    ~TBuiltinTable() { Clear(); }

    // A fixed-signature routine: its parameters and result come from F's C++ type
    // (non-const references are var parameters).
    template <auto F> void Proc(const QString &Name) { Keep(Name, RegisterNativeReservedProc<F>(FRunner, Name)); }
    // A routine that reads its arguments itself (argument count, last argument first).
    void Script(const QString &Name, TScriptProc P)
    {
        Keep(Name, RegisterReservedProcEx(FRunner, Name, TMethodTypeData{}, NoParams, reinterpret_cast<intptr_t>(P),
                                          cRegister, mtScriptProc));
    }
    // Removes the records still filed: after the engine's end (DoneRegistry) they are gone already.
    void Clear()
    {
        for (auto it = FRecords.crbegin(); it != FRecords.crend(); ++it) {
            const TRegisteredClassInfo *rec = FindReservedClassInfo(FRunner);
            if (rec && rec->Methods.Find(it->first) == it->second)
                UnregisterReservedProc(FRunner, it->first, it->second);
        }
        FRecords.clear();
    }
    TClass Runner() const { return FRunner; }

private:
    void Keep(const QString &Name, TMethodInfo *Info)
    {
        if (Info)
            FRecords.append({Name, Info});
    }
    TClass FRunner;
    QList<QPair<QString, TMethodInfo *>> FRecords;
};

// A built-in routine the run loop calls straight, without the wrapper and the thunk:
// Args[k] is argument k (first first), references already followed. False when an
// argument is not of the exact type the routine takes: the general call converts it.
using TDirectBuiltin = bool (*)(const Variant *const *Args, Variant &Result);
// The direct entry of a routine registered with Thunk; null when it has none.
TDirectBuiltin DirectBuiltinOf(TMethodThunk Thunk);

// Each group of routines files itself here.
void RegisterNumberBuiltins(TBuiltinTable &T);
void RegisterStringBuiltins(TBuiltinTable &T);
void RegisterMemoryBuiltins(TBuiltinTable &T);
void RegisterDirectoryBuiltins(TBuiltinTable &T);
void RegisterFileBuiltins(TBuiltinTable &T);
void RegisterExternalProcBuiltins(TBuiltinTable &T);

// A script integer: 32-bit when the value fits, else 64-bit.
inline Variant IntegerVariant(qint64 N)
{
    return N >= INT32_MIN && N <= INT32_MAX ? Variant(int(N)) : Variant::FromInt64(N);
}

} // namespace vel
