// The service's way into the project runtime: the package opened and its root project loaded.
#include "loaders/service/ServiceRuntime.h"
#include "project/model/Projects.h"
#include "project/model/RootItem.h"
#include <map>

namespace vel {

namespace {

// The service's view of an opened root; the root itself stays the runtime's.
class TRootProject : public IServiceProject {
public:
    explicit TRootProject(TRootItem *Root) : FRoot(Root) {}
    int Run() override { return FRoot->Run(); }
    int Close() override { return FRoot->Close(); }

private:
    TRootItem *FRoot;
};

} // namespace

TServiceProjectLoader RuntimeProjectLoader()
{
    return [](const QString &Path) -> IServiceProject * {
        TRootItem *root = LoadProject(Path, false);
        if (!root)
            return nullptr;
        // One view per root for the life of the process, as the service keeps its root.
        static std::map<TRootItem *, TRootProject> views;
        return &views.try_emplace(root, root).first->second;
    };
}

} // namespace vel
