/*
 * Builds, stores, reopens and dumps test projects through the item API. A test starts with
 * NewProject and adds items with NewItem; StoreAndShow then saves, closes all open roots and reads
 * the file back. Open roots live in the shared Projects list, which TearDown empties. DumpTree
 * turns a tree into indented text and loads the items as it goes, so dumping changes the state of
 * the tree it describes.
 */
#include "project/model/tests/ProjectFixture.h"
#include "engine/pascal/DelphiRunner.h"
#include "project/storage/Stgutils.h"

namespace vel::test {

TRootItem *OpenProjectTree(const QString &FileName)
{
    // The true asks for a fresh root even when the file is already open.
    return LoadProject(FileName, true);
}

namespace {

void DumpItem(TProjectItem *Item, int Depth, QStringList &Out)
{
    // Loading comes first, since script, component and breakpoints are read below; the loaded flag
    // in the dump is therefore the state after this call.
    Item->Load();
    Item->LoadDebugInfo();
    Item->Unlock();
    const QString pad(Depth * 2, QLatin1Char(' '));
    Out << pad + QStringLiteral("%1 caption=%2 name=%3 index=%4 autoload=%5 loaded=%6")
                     .arg(GUIDToString(Item->ClassID()), Item->Caption(), Item->Name())
                     .arg(Item->GetIndex())
                     .arg(Item->AutoLoad())
                     .arg(Item->Loaded());
    for (int i = 0; i < Item->GetMetaInfoCount(); ++i) {
        TMetaInfo *m = Item->GetMetaInfos(Variant(i));
        // Text reads back as single-byte text whatever kind of text was written.
        const QString type = VarIsStr(m->Value()) ? QStringLiteral("Text") : VarTypeAsText(m->Value().VarType());
        Out << pad + QStringLiteral("  meta %1 [%2] = %3:%4")
                         .arg(m->Name(), m->Description(), type, VarToStr(m->Value()));
    }
    // Items may have no designer or no component; their lines are then left out.
    if (Item->Designer())
        Out << pad + QStringLiteral("  script %1: %2").arg(Item->Designer()->Language(), Item->ScriptText());
    if (Item->VCLObject())
        Out << pad +
                   QStringLiteral("  component %1: %2").arg(Item->VCLObject()->ClassName(), Item->VCLObject()->Name());
    for (int i = 0; i < Item->BreakPoints()->Count(); ++i) {
        TBreakPoint *b = Item->BreakPoints()->GetItems(i);
        Out << pad + QStringLiteral("  break %1 pass=%2 cond=%3 expr=%4 msg=%5 enabled=%6 break=%7")
                         .arg(b->Line)
                         .arg(b->PassCount())
                         .arg(b->Condition, b->Expression, b->DebugMessage)
                         .arg(b->Enabled)
                         .arg(b->Break);
    }
    for (int i = 0; i < Item->DebugExpressions()->Count(); ++i) {
        TDebugExpression *w = Item->DebugExpressions()->GetItems(i);
        Out << pad + QStringLiteral("  watch %1 enabled=%2 digits=%3 format=%4")
                         .arg(w->Expression)
                         .arg(w->Enabled)
                         .arg(w->NumDigits)
                         .arg(int(w->Format));
    }
    // Children follow their parent, two spaces deeper for each level.
    for (TProjectItem *child : Item->Children())
        DumpItem(child, Depth + 1, Out);
}

} // namespace

QString DumpTree(TProjectItem *Root)
{
    QStringList out;
    // For an item that is no root the heading line is left out and the dump starts with the item.
    if (auto *root = dynamic_cast<TRootItem *>(Root))
        out << QStringLiteral("root title=%1 language=%2 help=%3 packages=%4 splash=%5 protect=%6 hidetrace=%7 "
                              "hidemain=%8")
                   .arg(root->Title, root->Language, root->HelpFile, root->Packages.join('|'))
                   .arg(root->ShowSplash)
                   .arg(root->ProjectProtect)
                   .arg(root->HideTraceProtect)
                   .arg(root->HideMainCheckBox);
    DumpItem(Root, 0, out);
    return out.join('\n');
}

void ProjectFixture::SetUp()
{
    ASSERT_TRUE(Dir.isValid());
    // The language of the test projects; the engine's start registers it in a program.
    RegisterDelphiRunner();
    ASSERT_NE(ProjectItemManager, nullptr);
}

void ProjectFixture::TearDown()
{
    // The root's destructor takes it out of Projects, so last() is another root each time and the
    // loop ends.
    while (!Projects->isEmpty())
        delete Projects->last();
}

TRootItem *ProjectFixture::NewProject(const QString &FileName)
{
    TRootItem *root = NewKassaRoot(Path(FileName));
    root->Title = QStringLiteral("Касса");
    EXPECT_EQ(root->Init(), S_OK);
    return root;
}

TProjectItem *ProjectFixture::NewItem(TProjectItem *Parent, const TGUID &ClassID, const QString &Caption,
                                      const QString &Name)
{
    TProjectItem *item = ProjectItemManager->GetItemFactory(ClassID)->CreateItem();
    item->SetParent(Parent);
    item->SetCaption(Caption);
    item->SetName(Name);
    // The item shares its parent's events; parent, caption and name are also in place before Init
    // runs.
    item->Events = Parent->Events;
    EXPECT_EQ(item->Init(), S_OK) << Caption.toStdString();
    return item;
}

TFormItem *ProjectFixture::StoreAndShow(TProjectItem *Item, const QString &Script, const QString &FileName)
{
    Item->Designer()->SetScriptText(Script);
    Item->SetModified(true);
    EXPECT_EQ(Item->Save(), S_OK);
    // This frees Item and its root, so the caller may use only the returned pointer afterwards.
    CloseProjects();
    TRootItem *root = LoadProject(Path(FileName));
    // ASSERT macros need a void function, so the failure is recorded and null returned; callers
    // must check for it.
    if (!root || root->Children().size() != 1) {
        ADD_FAILURE() << "the stored project has not its one item";
        return nullptr;
    }
    // Unchecked cast: the stored item has to be of a form class.
    auto *item = static_cast<TFormItem *>(root->Children()[0]);
    item->Show();
    return item;
}

} // namespace vel::test
