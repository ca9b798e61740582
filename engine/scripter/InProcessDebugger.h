#pragma once
// What a runner asks, at every traced instruction, of the in-process debugger
// object that its scripter carries (TDCScripter::DebugObject): the object learns
// which scripter runs and answers whether a breakpoint sits on the line.
#include <QtGlobal>

namespace vel {

class TDCScripter;

class IInProcessDebugger {
public:
    virtual ~IInProcessDebugger() = default;
    virtual void SetCurrentScripter(TDCScripter *Scripter) = 0;
    virtual bool IsBreakPoint(TDCScripter *Scripter, qint32 Line) const = 0;
};

} // namespace vel
