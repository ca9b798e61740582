#pragma once
// One environment per test: the main window with its stand-in parts, the settings store and
// the projects folder in a temporary folder, the dialog service answered by the test.
#include "ide/core/IdeMain.h"
#include "ide/core/StandardActions.h"
#include "platform/forms/Dialogs.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace vel::test {

class IdeFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The environment, its options set before it starts.
    TIDEForm &Ide();
    // A project made through the model in the temporary folder, closed again.
    QString MakeProjectFile(const QString &Name, const QString &Language = QStringLiteral("DelphiScript"));
    // "shop.vapp": the main form with the form Payment, the unit Calc and the data module Store.
    QString MakeShopFile();
    // The shop opened in the environment (its main form not opened).
    TRootItem *OpenShop();
    TProjectItem *Item(const char *Name) const;
    // Queues the answers of "Создать..." for a class by caption (and the new dialog's fields).
    void QueueNew(const QString &ClassCaption, const std::function<void(QObject *)> &Fields = {});
    bool Enabled(const QString &Action);
    QString Path(const QString &Name) const { return Dir.filePath(Name); }

    QTemporaryDir Dir;
    TIdeOptionValues Options;
    TRecordingEditor *Editor = nullptr;
    TRecordingBrowser *Browser = nullptr;
    TRecordingDebugger *Debugger = nullptr;
    TRecordingDesktop *Desktop = nullptr;
    TPlainOptions *OptionsPart = nullptr;
    std::unique_ptr<TIDEForm> Window;
    QString KeptOptionsFile;
};

} // namespace vel::test
