#pragma once
// Answering the dialog forms a test makes the code under test show.
#include "platform/forms/Dialogs.h"
#include <functional>
#include <gtest/gtest.h>

namespace vel::dialogtest {

// The next dialog form must be of type F: Step runs on it, then the answer is Result (mrNone:
// the form's own result after Step).
template <typename F> void QueueFormAnswerOf(TModalResult Result, std::function<void(F *)> Step = {})
{
    TDialogService::Instance().QueueFormAnswer(Result, [Step](QObject *form) {
        auto *f = dynamic_cast<F *>(form);
        ASSERT_NE(f, nullptr) << "another dialog was shown";
        if (Step)
            Step(f);
    });
}

} // namespace vel::dialogtest
