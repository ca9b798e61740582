#pragma once
// A DelphiScript project of three script units in a temporary folder, a schemes folder and
// settings file of its own, and an editor over them.
#include "ide/editor/ScriptEditor.h"
#include "platform/rtl/IniFiles.h"
#include "project/model/KRItems.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace vel::test {

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TProjectItem *NewUnit(const QString &Name, const QString &Script);
    QString Path(const QString &Name) const { return Dir.filePath(Name); }
    // The lines of the item's breakpoints, in collection order.
    static QList<int> BreakLines(TProjectItem *Item);
    void AddBreakPoints(TProjectItem *Item, const QList<int> &Lines);

    QTemporaryDir Dir;
    TRootItem *Root = nullptr;
    std::unique_ptr<TMemIniFile> Ini;
    std::unique_ptr<TScriptEditor> Editor;
    EditorHost *HostPtr = nullptr;
};

// Pumps events until Condition holds (or a generous bound passes); Condition's last answer.
bool WaitFor(const std::function<bool()> &Condition);

// Ten lines of DelphiScript: two routines and the main block.
QString SampleScript();

} // namespace vel::test
