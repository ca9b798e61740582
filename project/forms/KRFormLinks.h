#pragma once
// The project items as the base forms see them. The project model implements these:
// the item that loaded a form or data module, and the root item whose main window a
// TMainForm is, with the list of open projects.
#include <QList>
#include <QString>
#include <functional>

namespace vel {

class TComponent;

class IKRProjectItem {
public:
    virtual ~IKRProjectItem() = default;
    // Whether unloading the item frees the item object too.
    virtual void SetInstance(bool Value) = 0;
    // Closes the item without asking once the current message has been handled.
    virtual void Release() = 0;
};

class IKRProjectRoot : public IKRProjectItem {
public:
    virtual QString Title() const = 0;
    virtual QString HelpFile() const = 0;
    virtual QString FileName() const = 0;
    // The root's component: the project's main window.
    virtual TComponent *Component() const = 0;
    virtual void ShowAboutBox() = 0;
};

// The open projects in opening order (the project model's list); installed by it.
using TOpenProjectsProc = std::function<QList<IKRProjectRoot *>()>;
void SetOpenProjectsProc(TOpenProjectsProc Proc);
QList<IKRProjectRoot *> OpenProjects();

} // namespace vel
