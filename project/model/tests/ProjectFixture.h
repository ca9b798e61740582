#pragma once
// A project made through the item API in a temporary folder, and a text dump of a tree that
// two processes can compare item by item.
#include "project/model/FormItems.h"
#include "project/model/KRItems.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vel::test {

// Opens a project file as the loader does, without packages: root class, attributes, children.
TRootItem *OpenProjectTree(const QString &FileName);
// Every item: class, caption, name, index, flags, meta-information, script, breakpoints and
// watches (items are loaded and their debug information read on the way).
QString DumpTree(TProjectItem *Root);

// A new application "Касса" (DelphiScript, its main form "MainForm") to be saved as
// FileName, not yet initialised.
inline TRootItem *NewKassaRoot(const QString &FileName)
{
    auto *root = static_cast<TRootItem *>(ProjectItemManager->GetItemFactory(ITEMID_MAINFORM)->CreateItem());
    root->SetFileName(FileName);
    root->SetCaption(QStringLiteral("Касса"));
    root->SetName(QStringLiteral("MainForm"));
    root->Language = QStringLiteral("DelphiScript");
    return root;
}

class ProjectFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new application project "Касса" (DelphiScript) in the temporary folder.
    TRootItem *NewProject(const QString &FileName = QStringLiteral("kassa.vapp"));
    // A new item of the class under Parent, created in the file.
    TProjectItem *NewItem(TProjectItem *Parent, const TGUID &ClassID, const QString &Caption, const QString &Name);
    // Gives the one form item of the project in FileName its script, saves it, closes the
    // projects and opens the file again as the loader does: the item read back, shown.
    TFormItem *StoreAndShow(TProjectItem *Item, const QString &Script,
                            const QString &FileName = QStringLiteral("kassa.vapp"));
    QString Path(const QString &Name) const { return Dir.filePath(Name); }

    QTemporaryDir Dir;
};

} // namespace vel::test
