#pragma once
// Opening, creating and closing whole projects: the roots listed in Projects.
#include "project/model/RootItem.h"

namespace vel {

// A new root of the item class registered for ClassID; raises for an unknown one.
TRootItem *CreateProject(const TGUID &ClassID);
// The root of the project file, its packages loaded first and its children made; an open
// root of the same file unless New. Nil for an empty name or a missing file. The root is
// neither loaded nor run.
TRootItem *LoadProject(const QString &FileName, bool New = false);
// A new project file with its root's component and script and the companion file's
// package section.
TRootItem *CreateNewProject(const TGUID &ClassID, const QString &FileName, const QString &Language,
                            const QString &Name, const QString &Caption);
// Closes and frees every open root, last opened first; an error never stops it.
void CloseProjects();
// Gives the base forms the open roots.
void InstallOpenProjectsProc();

} // namespace vel
