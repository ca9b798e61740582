#pragma once
// An installation in a temporary folder for the options tests: bin/ with the executable's
// name, Help/ beside it, the settings store's two hives and the options file, all private to
// the test; the runtime's process-wide values put back afterwards.
#include "ide/options/IdeOpt.h"
#include "ide/options/KRHlpOpt.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/testing/DialogAnswers.h"
#include "platform/rtl/IniFiles.h"
#include "project/model/tests/ProjectFixture.h"
#include <functional>

// Texts in failure messages as text.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace vel::test {

class OptionsFixture : public ProjectFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    QString Bin() const { return Path("bin") + "/"; }
    QString Exe() const { return Bin() + "velmoraide"; }
    QString Help() const { return Path("Help") + "/"; }
    TOptionStore FileStore() const;
    TOptionStore SettingsStore() const;
    TSettingsFolders Folders() const;
    static void WriteFile(const QString &FileName, const QString &Text);
    static QString ReadFile(const QString &FileName);

    // The next dialog form of type F: Step runs on it, then the answer is Result (mrNone: the
    // form's own result after Step).
    template <typename F> void Answer(TModalResult Result, std::function<void(F *)> Step = {})
    {
        vel::dialogtest::QueueFormAnswerOf<F>(Result, std::move(Step));
    }

    // The IDE settings file of the test (in place of the runtime's KRIniFile).
    std::unique_ptr<TMemIniFile> Settings;

private:
    bool FStoreInFile = false;
    QString FOptionsFile, FDefaultScript;
    bool FConfirm = true;
};

} // namespace vel::test
