#pragma once
// An action that works on a target it looks up each time it is updated or run: the focused
// control, its data source. A handler of its own (OnUpdate, OnExecute) comes first.
#include "platform/forms/ActnList.h"

namespace vel {

// Not a class of its own for streams and scripts: what derives from it names Base there.
template <class Base> class TTargetAction : public Base {
public:
    using Base::Base;

    virtual bool HandlesTarget(TObject *Target) = 0;
    virtual void UpdateTarget(TObject *Target) = 0;
    virtual void ExecuteTarget(TObject *Target) = 0;

    bool Update() override
    {
        if (Base::Update())
            return true;
        TObject *target = DefaultTarget();
        if (HandlesTarget(target))
            UpdateTarget(target);
        return true;
    }

    bool Execute() override
    {
        Update();
        if (!this->Enabled())
            return false;
        if (this->OnExecute)
            return Base::Execute();
        TObject *target = DefaultTarget();
        if (!HandlesTarget(target))
            return false;
        ExecuteTarget(target);
        return true;
    }

protected:
    // The target Update and Execute offer.
    virtual TObject *DefaultTarget() const = 0;
};

} // namespace vel
