// The project file's storage utilities: open and create, root class id, rename, delete, move and
// copy of elements.
#include "project/storage/Stgutils.h"
#include "platform/rtl/SysUtils.h"
#include <QStringList>
#include <vector>

namespace vel {

namespace {

constexpr uint32_t ExclusiveRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr uint32_t ExclusiveRO = STGM_READ | STGM_SHARE_EXCLUSIVE;

QStringList SplitPath(const QString &Path)
{
    return Path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// Opens the storages of Names below From, one after the other; Chain holds each level
// open (a sub-storage lives only while its parents do). The last one is the result.
HRESULT OpenChain(IStorage *From, const QStringList &Names, std::vector<ComPtr<IStorage>> &Chain)
{
    ComPtr<IStorage> current(From);
    for (const QString &name : Names) {
        ComPtr<IStorage> next;
        const HRESULT hr = current->OpenStorage(name, ExclusiveRW, next.Put());
        if (Failed(hr))
            return hr;
        Chain.push_back(next);
        current = next;
    }
    return S_OK;
}

IStorage *Last(IStorage *From, const std::vector<ComPtr<IStorage>> &Chain)
{
    return Chain.empty() ? From : Chain.back().Get();
}

} // namespace

HRESULT OpenRootStorage(const QString &FileName, ComPtr<IStorage> &Storage)
{
    HRESULT hr = StgOpenStorage(FileName, ExclusiveRW, Storage.Put());
    if (Failed(hr))
        hr = StgOpenStorage(FileName, ExclusiveRO, Storage.Put());
    return hr;
}

HRESULT CreateRootStorage(const QString &FileName, ComPtr<IStorage> &Storage)
{
    return StgCreateDocfile(FileName, ExclusiveRW | STGM_CREATE, Storage.Put());
}

CLSID GetRootGUID(const QString &FileName)
{
    ComPtr<IStorage> storage;
    StgCheck(StgOpenStorage(FileName, ExclusiveRO, storage.Put()), FileName);
    STATSTG stat;
    StgCheck(storage->Stat(&stat, STATFLAG_NONAME), FileName);
    return stat.clsid;
}

void Rename(IStorage *Storage, const QString &Path, const QString &OldName, const QString &NewName)
{
    std::vector<ComPtr<IStorage>> chain;
    if (Failed(OpenChain(Storage, SplitPath(Path), chain)))
        return;
    Last(Storage, chain)->RenameElement(OldName, NewName);
}

void Delete(IStorage *Storage, const QString &Path, const QString &Name)
{
    std::vector<ComPtr<IStorage>> chain;
    StgCheck(OpenChain(Storage, SplitPath(Path), chain), Path);
    Last(Storage, chain)->DestroyElement(Name);
}

void Move(IStorage *Storage, const QString &SourcePath, const QString &DestPath, const QString &Name,
          const QString &NewName, bool MoveIt)
{
    // Sub-storages open exclusively, so the part the two paths share is opened once and
    // both remainders are opened below it.
    const QStringList source = SplitPath(SourcePath);
    const QStringList dest = SplitPath(DestPath);
    qsizetype common = 0;
    while (common < source.size() && common < dest.size()
           && QString::compare(source[common], dest[common], Qt::CaseInsensitive) == 0)
        ++common;
    std::vector<ComPtr<IStorage>> shared, sourceChain, destChain;
    StgCheck(OpenChain(Storage, source.mid(0, common), shared), SourcePath);
    IStorage *base = Last(Storage, shared);
    StgCheck(OpenChain(base, source.mid(common), sourceChain), SourcePath);
    StgCheck(OpenChain(base, dest.mid(common), destChain), DestPath);
    StgCheck(Last(base, sourceChain)->MoveElementTo(Name, Last(base, destChain), NewName,
                                                    MoveIt ? STGMOVE_MOVE : STGMOVE_COPY),
             Name);
}

} // namespace vel
