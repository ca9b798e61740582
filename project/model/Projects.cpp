// Whole projects opened, created and closed, and the list of roots.
#include "project/model/Projects.h"
#include "platform/storage/StgErrors.h"
#include "project/app/KRApp.h"
#include "project/app/KRConsts.h"
#include "project/app/PackageConfig.h"
#include "project/storage/Stgutils.h"
#include "project/model/ItemFactory.h"
#include <QDebug>
#include <QFileInfo>

namespace vel {

namespace {

// Must run before children are made, because MakeChild hands the parent's events on to each child.
// Without a manager the root keeps the events it has.
void CopyManagerEvents(TRootItem *Root)
{
    if (ProjectItemManager)
        Root->Events = ProjectItemManager->Events;
}

// Fills a new root; a failure frees it again. The project file is closed either way.
template <class F> TRootItem *BuildRoot(TRootItem *Root, F Fill)
{
    try {
        Fill();
    } catch (...) {
        // The file is closed while the root still exists, then the root is freed and the same
        // exception goes on to the caller.
        Root->Unlock();
        delete Root;
        throw;
    }
    Root->Unlock();
    return Root;
}

} // namespace

// Makes an empty root that the caller owns. A missing manager, an unknown class and a class that
// is no root all end in the same exception.
TRootItem *CreateProject(const TGUID &ClassID)
{
    TItemFactory *factory = ProjectItemManager ? ProjectItemManager->GetItemFactory(ClassID) : nullptr;
    TRootItem *root = nullptr;
    if (factory && factory->GetIsRoot()) {
        TProjectItem *item = factory->CreateItem();
        root = dynamic_cast<TRootItem *>(item);
        // A factory may call itself a root factory and still build something else; that object is
        // freed here.
        if (!root)
            delete item;
    }
    if (!root)
        throw Exception(KRConsts::SAppTypeNotSupported);
    return root;
}

// Opens a project file, or returns the root already open for it unless New asks for a separate
// one. An empty name or a missing file gives null, not an exception.
TRootItem *LoadProject(const QString &FileName, bool New)
{
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
        return nullptr;
    if (!New && Projects)
        for (TRootItem *root : *Projects)
            if (SameProjectFile(root->FileName(), FileName))
                return root;
    const QFileInfo info(FileName);
    // "shop.v2.prj" leads to "shop.v2.ini" in the same folder, since only the last suffix is cut
    // off. The merge comes before the root's class is looked up.
    if (PackageLoader)
        MergePackagesConfig(info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".ini"));
    TRootItem *root = CreateProject(GetRootGUID(FileName));
    return BuildRoot(root, [&] {
        root->SetFileName(FileName);
        CopyManagerEvents(root);
        root->LoadPackageConfig();
        root->LoadAttributes();
        root->CreateChildren();
    });
}

TRootItem *CreateNewProject(const TGUID &ClassID, const QString &FileName, const QString &Language,
                            const QString &Name, const QString &Caption)
{
    TRootItem *root = CreateProject(ClassID);
    return BuildRoot(root, [&] {
        root->SetFileName(FileName);
        root->SetCaption(Caption);
        root->Title = Caption;
        root->SetName(Name);
        root->Language = Language;
        if (PackageLoader)
            InitProjectConfig(root->PackageConfig());
        root->Packages = root->PackageConfig()->ToStringList();
        CopyManagerEvents(root);
        // A file that cannot be made is named, with what stopped it.
        StgCheck(root->Init(), FileName);
        // Reached only if the project file was made, so a failed creation writes no configuration
        // file.
        SaveProjectConfig(root->IniFileName(), root->PackageConfig());
    });
}

// Closes the roots from the last to the first. Each pass takes one root off the list, even if its
// close fails, so the loop ends.
void CloseProjects()
{
    while (Projects && !Projects->isEmpty()) {
        TRootItem *root = Projects->last();
        try {
            root->ImplicitClose();
        } catch (const Exception &e) {
            // every project closes: one that fails to close must not keep the others open
            qWarning().noquote() << "Closing a project:" << e.Message();
        }
        // Closing an instance root frees it already.
        if (Projects->contains(root)) {
            // The pointer has only been compared so far, not followed, because the close may
            // already have freed the root.
            Projects->removeOne(root);
            delete root;
        }
    }
}

void InstallOpenProjectsProc()
{
    // The list is built anew at each call and so shows the projects open at that moment.
    SetOpenProjectsProc([] {
        QList<IKRProjectRoot *> roots;
        if (Projects)
            for (TRootItem *root : *Projects)
                roots << root->RootLink();
        return roots;
    });
}

} // namespace vel
