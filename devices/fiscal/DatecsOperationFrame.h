#pragma once
// Internal to the fiscal printer component: the nesting counter of its operations and the
// way each library call is made.
#include "devices/fiscal/CashRegImports.h"
#include "devices/fiscal/uDatecsFP3530.h"
#include <utility>

namespace vel {

// CallStackDeep + 1 for the life of an operation; back at 0, the report state of the
// outermost operation is reset.
class TzDatecsFP3530::TCallDepth {
public:
    explicit TCallDepth(TzDatecsFP3530 &c) : C(c) { ++C.FCallStackDeep; }
    ~TCallDepth()
    {
        if (--C.FCallStackDeep == 0) {
            C.FisAddedStateMessagesInMesasge = false;
            C.FErrorMessage.clear();
        }
    }
    TCallDepth(const TCallDepth &) = delete;
    TCallDepth &operator=(const TCallDepth &) = delete;

private:
    TzDatecsFP3530 &C;
};

// While a component's call is in the library, its results come back to it.
class TzDatecsFP3530::TLibraryCall {
public:
    explicit TLibraryCall(TzDatecsFP3530 &c);
    ~TLibraryCall();
    TLibraryCall(const TLibraryCall &) = delete;
    TLibraryCall &operator=(const TLibraryCall &) = delete;

private:
    TzDatecsFP3530 *FPrevious;
};

template <typename F, typename... A> int32_t TzDatecsFP3530::Command(F TCashRegImports::*Function, A... Args)
{
    const TCashRegImports &lib = CashRegImports();
    int32_t r;
    {
        TLibraryCall call(*this);
        r = (lib.*Function)(0, &PrinterResults, 0, Args...);
    }
    if (FCallbackError)
        std::rethrow_exception(std::exchange(FCallbackError, nullptr));
    return r;
}

// Text for the library: code page 1251 (a character without a byte there is an error).
QByteArray ToCp1251(const QString &AText);
// A character argument of the library: its 1251 byte in the low byte.
int32_t CharArg(QChar c);

} // namespace vel
