#pragma once
// A project with folders and forms for the dialog tests, and scripted answers to the
// dialog forms.
#include "platform/forms/Dialogs.h"
#include "platform/forms/testing/DialogAnswers.h"
#include "project/model/tests/ProjectFixture.h"
#include <functional>

// Texts in failure messages as text.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace vel::test {

class DialogFixture : public ProjectFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The next dialog form of type F: Step runs on it, then the answer is Result (mrNone: the
    // form's own result after Step).
    template <typename F> void Answer(TModalResult Result, std::function<void(F *)> Step = {})
    {
        vel::dialogtest::QueueFormAnswerOf<F>(Result, std::move(Step));
    }

    // Root "Касса" with Forms (a folder holding Sale and Refund), Unit1 and Report.
    TRootItem *Root = nullptr;
    TProjectItem *Folder = nullptr, *Sale = nullptr, *Refund = nullptr, *Unit = nullptr, *Report = nullptr;

    // The bytes of a stream of Item's storage (empty when it has none).
    static QByteArray ReadStream(TProjectItem *Item, const QString &Name);
    static void WriteStream(TProjectItem *Item, const QString &Name, const QByteArray &Bytes);
};

} // namespace vel::test
