// The storage and stream objects of a compound file: open, create, read, write, commit and revert,
// with the file replaced in one step.
#include "platform/storage/Storage.h"
#include "platform/com/ComObject.h"
#include "platform/storage/CommitProbe.h"
#include "platform/storage/CompoundFile.h"
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <QtDebug>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vel {

namespace storage_detail {
namespace {
// Loads a whole compound file into a tree of nodes, lets storage and stream objects edit that tree
// in memory, and saves it as a new image. Opening or creating locks the file, builds a Document
// and hands out the root StorageObject, which makes the other objects. They share the Document, so
// descriptor and lock last until the last of them goes. Edits mark it dirty; the root's Commit
// saves them, as does the Document's destructor unless transacted. OpenCount bars a second open,
// and Reverted disables objects whose node was removed.
CommitProbe gProbe = nullptr;
}
// One probe serves every document in the process; null turns the calls off.
void SetCommitProbe(CommitProbe probe) { gProbe = probe; }
static void Probe(CommitStage stage)
{
    if (gProbe)
        gProbe(stage);
}
} // namespace storage_detail

namespace {

using cfb::Node;
using NodePtr = std::shared_ptr<Node>;
using storage_detail::CommitStage;
using storage_detail::Probe;

// FILETIME counts 100-nanosecond ticks from 1601, so this is 134774 days times 86400 seconds times
// 10000000 ticks.
constexpr FILETIME UnixEpochAsFileTime = 116444736000000000ULL;
// One byte below 4 GiB, the limit Serialize sets. It also keeps stream lengths within the 32-bit
// counts that Read and Write use.
constexpr uint64_t MaxStreamSize = 0xFFFFFFFFULL;   // version 3 files

// The second argument names the failure for codes not listed here, so each caller can fit it to
// its own operation: an EIO during Commit becomes STG_E_WRITEFAULT.
HRESULT ErrnoToStatus(int err, HRESULT otherwise)
{
    switch (err) {
    case ENOENT: return STG_E_FILENOTFOUND;
    case ENOTDIR: return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP: return STG_E_ACCESSDENIED;
    case EROFS: return STG_E_DISKISWRITEPROTECTED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return STG_E_MEDIUMFULL;
    case EMFILE:
    case ENFILE: return STG_E_TOOMANYOPENFILES;
    case ENOMEM: return STG_E_INSUFFICIENTMEMORY;
    default: return otherwise;
    }
}

// Repeats because write may take fewer bytes than it was given. On false, errno still holds the
// cause for the caller to translate.
bool WriteAll(int fd, const char *data, qsizetype size, bool probeFirstChunk)
{
    constexpr qsizetype Chunk = 64 * 1024;
    qsizetype done = 0;
    while (done < size) {
        // An image of 150000 bytes goes out as 65536, 65536 and 18928 bytes if each write is taken
        // in full.
        const ssize_t n = ::write(fd, data + done, size_t(std::min(Chunk, size - done)));
        if (n < 0) {
            // A signal came before any byte was written, so done is unchanged and the same piece
            // is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
        // Clearing the flag first makes PartWritten come once, after the first successful write.
        if (probeFirstChunk) {
            probeFirstChunk = false;
            Probe(CommitStage::PartWritten);
        }
    }
    return true;
}

// The open file: its tree in memory, the locked descriptor, pending changes.
class Document {
public:
    // Takes over the descriptor and closes it in the end. It is -1 while a newly created file does
    // not exist on disk yet.
    Document(QString path, int fd, bool writable, bool transacted)
        : Path(std::move(path)), Fd(fd), Writable(writable), Transacted(transacted)
    {
        Root.IsStorage = true;
    }
    // Runs when the last object sharing the document is released. Pending changes are saved here
    // unless the document is transacted, in which case they are dropped. A destructor cannot
    // return a status, so a failed save is only logged.
    ~Document()
    {
        if (Dirty && Writable && !Transacted) {
            const HRESULT hr = Commit();
            if (Failed(hr))
                qWarning().noquote() << "Compound file" << Path << "could not be saved:" << StgErrorMessage(hr);
        }
        if (Fd >= 0)
            ::close(Fd);
    }
    // A copy would close the same descriptor a second time.
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // Takes the storage whose contents changed; a stream passes its parent, since its own times
    // are not updated. Code that sets times itself sets Dirty directly instead.
    void Touch(Node &storage)
    {
        storage.ModifiedTime = FileTimeNow();
        Dirty = true;
    }
    HRESULT Commit();

    QString Path;
    int Fd;
    bool Writable;
    bool Transacted;
    bool Dirty = false;
    Node Root;
};

// Temporary files of saves that were cut short (the process died) carry no lock any more;
// only the holder of the file's lock saves it, so any unlocked one of this file is stale.
void RemoveStaleTempFiles(const QFileInfo &info)
{
    // Mirrors the names Commit builds: a dot, the file name, a dot, 16 lower-case hex digits and
    // ".tmp". The two must change together. Escaping keeps the file name literal, so the dot in
    // "a.doc" does not match just any character.
    const QRegularExpression pattern(QStringLiteral("^\\.%1\\.[0-9a-f]{16}\\.tmp$")
                                         .arg(QRegularExpression::escape(info.fileName())));
    const QDir dir = info.absoluteDir();
    // The names start with a dot, so without QDir::Hidden they would not be listed. The wildcard
    // is only a first sieve; the pattern decides.
    for (const QString &name : dir.entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A save in progress holds an exclusive lock on its temporary file, so this attempt fails
        // at once and that file stays.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// Writes the whole file anew beside the old one and renames it into place. The new file
// is locked before it becomes visible, so the exclusive hold on the path never lapses.
HRESULT Document::Commit()
{
    // Tested before Writable, so committing a read-only file without changes succeeds.
    if (!Dirty)
        return S_OK;
    if (!Writable)
        return STG_E_ACCESSDENIED;
    const QByteArray image = cfb::Serialize(Root);
    const QFileInfo info(Path);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    // A name no other save uses: the process id keeps forked children apart, a taken name
    // is tried again.
    QByteArray temp;
    int tfd = -1;
    // Only a name already taken leads to another try; any other error ends the loop at once.
    for (int attempt = 0; attempt < 16 && tfd < 0; ++attempt) {
        // The shift puts the process id into bits 40 and up, so two processes whose generators
        // yield the same number still get different names.
        const quint64 unique = QRandomGenerator::global()->generate64() ^ (quint64(::getpid()) << 40);
        temp = QFile::encodeName(QStringLiteral("%1/.%2.%3.tmp")
                                     .arg(info.absolutePath(), info.fileName())
                                     .arg(unique, 16, 16, QLatin1Char('0')));
        // O_EXCL makes a taken name fail instead of reusing that file. The mode is reduced by the
        // umask, which gives a brand-new file the usual permissions.
        tfd = ::open(temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (tfd < 0 && errno != EEXIST)
            break;
    }
    // After 16 taken names errno is EEXIST, which ErrnoToStatus does not list, so the result is
    // STG_E_WRITEFAULT.
    if (tfd < 0)
        return ErrnoToStatus(errno, STG_E_WRITEFAULT);
    // The status is computed before the call, so the close and unlink in here cannot overwrite the
    // errno it came from.
    auto fail = [&](HRESULT hr) {
        ::close(tfd);
        ::unlink(temp.constData());
        return hr;
    };
    // The lock belongs to the open file and not to its name, so it stays in force through the
    // rename.
    if (::flock(tfd, LOCK_EX | LOCK_NB) != 0)
        return fail(STG_E_LOCKVIOLATION);
    struct stat st;
    // The mask keeps the permission, set-id and sticky bits and drops the file type. A new
    // document has no old file to copy them from.
    if (Fd >= 0 && ::fstat(Fd, &st) == 0)
        ::fchmod(tfd, st.st_mode & 07777);   // keep the file's permissions; best effort
    Probe(CommitStage::TempCreated);
    // The data must be on disk before the rename; otherwise a power failure could leave the path
    // leading to an incomplete file.
    if (!WriteAll(tfd, image.constData(), image.size(), true) || ::fsync(tfd) != 0)
        return fail(ErrnoToStatus(errno, STG_E_WRITEFAULT));
    Probe(CommitStage::BeforeRename);
    // Other programs see either the old file or the complete new one. Until this succeeds the old
    // file is untouched and Dirty stays set, so Commit can be called again.
    if (::rename(temp.constData(), QFile::encodeName(Path).constData()) != 0)
        return fail(ErrnoToStatus(errno, STG_E_WRITEFAULT));
    Probe(CommitStage::Renamed);
    // The temporary name of this save is gone after the rename, so the sweep cannot meet it.
    RemoveStaleTempFiles(info);
    // Syncing the folder makes the rename itself durable. Failure is ignored, because the new file
    // is already in place and in use.
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    // The old file's lock goes only now, when the file under the path is already locked through
    // the new descriptor.
    if (Fd >= 0)
        ::close(Fd);
    Fd = tfd;
    Dirty = false;
    return S_OK;
}

// Copies the whole subtree under a new name. OpenCount and Reverted keep their defaults, so the
// copy of an open element starts closed, and the Parent links lead to the copies, not the
// originals.
NodePtr CloneNode(const Node &source, const QString &name, Node *parent)
{
    auto copy = std::make_shared<Node>();
    copy->Name = name;
    copy->IsStorage = source.IsStorage;
    copy->Clsid = source.Clsid;
    copy->StateBits = source.StateBits;
    copy->CreationTime = source.CreationTime;
    copy->ModifiedTime = source.ModifiedTime;
    // QByteArray shares its bytes until one side writes, so even a large stream is cheap to clone.
    copy->Data = source.Data;
    copy->Parent = parent;
    for (const auto &child : source.Children)
        copy->Children.push_back(CloneNode(*child, child->Name, copy.get()));
    return copy;
}

// Looks through the whole subtree: a closed storage with an open stream inside counts as open.
// Streams made by StreamObject::Clone are not counted.
bool AnyOpen(const Node &node)
{
    if (node.OpenCount > 0)
        return true;
    return std::any_of(node.Children.begin(), node.Children.end(), [](const NodePtr &c) { return AnyOpen(*c); });
}

// Levels of storages from the root down to node (the root is 0).
int Depth(const Node &node)
{
    int depth = 0;
    for (const Node *n = node.Parent; n; n = n->Parent)
        ++depth;
    return depth;
}

// Levels of storages in node's subtree, node included.
int Height(const Node &node)
{
    // Streams add no level. An empty storage has height 1, and one holding another empty storage
    // has height 2.
    if (!node.IsStorage)
        return 0;
    int below = 0;
    for (const auto &child : node.Children)
        below = std::max(below, Height(*child));
    return below + 1;
}

// Whether placing element under storage keeps the file within the format's nesting.
bool FitsBelow(const Node &storage, const Node &element)
{
    // With a limit of 256, a storage at depth 255 can take an empty storage (255 + 1) but not one
    // that contains a further storage (255 + 2). A stream adds 0.
    return Depth(storage) + Height(element) <= cfb::MaxStorageDepth;
}

// Objects may be open at any level, so the whole subtree is marked. They keep their own node
// alive, but Parent is a plain pointer that may dangle once the subtree is released; the mark
// stops them before they follow it.
void MarkReverted(Node &node)
{
    node.Reverted = true;
    for (const auto &child : node.Children)
        MarkReverted(*child);
}

// The node itself counts as below, which lets one test refuse copying a storage into itself or
// into its own subtree.
bool IsSameOrBelow(const Node *node, const Node *ancestor)
{
    for (; node; node = node->Parent)
        if (node == ancestor)
            return true;
    return false;
}

// Only takes the node out of the list. It may be freed here unless the caller holds a pointer to
// it, and the caller does any marking first.
void RemoveChild(Node &storage, const Node *child)
{
    auto &c = storage.Children;
    c.erase(std::remove_if(c.begin(), c.end(), [child](const NodePtr &p) { return p.get() == child; }), c.end());
}

// Copying source's elements into dest would replace an element that is open.
bool MergeBlocked(const Node &dest, const Node &source)
{
    for (const auto &child : source.Children) {
        const NodePtr existing = dest.Find(child->Name);
        if (!existing)
            continue;
        // Two storages of the same name are merged, so it does not matter whether they are open
        // and only their contents are compared. In any other pairing the existing element would be
        // replaced, so nothing in it may be open.
        if (existing->IsStorage && child->IsStorage ? MergeBlocked(*existing, *child) : AnyOpen(*existing))
            return true;
    }
    return false;
}

// Lays source over dest: elements found only in dest stay, storages of the same name are merged,
// and everything else is replaced by a clone. It makes no checks itself, so MergeBlocked and the
// depth test must come first.
void Merge(Node &dest, const Node &source)
{
    dest.Clsid = source.Clsid;
    dest.StateBits = source.StateBits;
    for (const auto &child : source.Children) {
        const NodePtr existing = dest.Find(child->Name);
        if (existing && existing->IsStorage && child->IsStorage) {
            Merge(*existing, *child);
            continue;
        }
        if (existing) {
            MarkReverted(*existing);
            RemoveChild(dest, existing.get());
        }
        dest.Children.push_back(CloneNode(*child, child->Name, &dest));
    }
}

// The name is passed separately because the root reports the file path instead of its node's name.
STATSTG MakeStat(const Node &node, const QString &name, bool writable, uint32_t flags)
{
    STATSTG s;
    if (!(flags & STATFLAG_NONAME))
        s.pwcsName = name;
    s.type = node.IsStorage ? STGTY_STORAGE : STGTY_STREAM;
    s.cbSize = node.IsStorage ? 0 : uint64_t(node.Data.size());
    s.mtime = node.ModifiedTime;
    s.ctime = node.CreationTime;
    // Built from the access the object has, not from the mode flags it was opened with.
    s.grfMode = (writable ? STGM_READWRITE : STGM_READ) | STGM_SHARE_EXCLUSIVE;
    s.clsid = node.Clsid;
    s.grfStateBits = node.StateBits;
    return s;
}

// An open element's Stat: the caller's pointer checked, a reverted element refused.
HRESULT StatOpen(STATSTG *stat, const Node &node, const QString &name, bool writable, uint32_t flags)
{
    if (!stat)
        return STG_E_INVALIDPOINTER;
    if (node.Reverted)
        return STG_E_REVERTED;
    *stat = MakeStat(node, name, writable, flags);
    return S_OK;
}

// Opened elements hold their node; the count makes a second open fail.
class OpenHold {
public:
    // An uncounted hold keeps the node alive without marking it as open; stream clones use this.
    explicit OpenHold(NodePtr node, bool counted) : FNode(std::move(node)), FCounted(counted)
    {
        if (FCounted)
            ++FNode->OpenCount;
    }
    ~OpenHold()
    {
        if (FCounted)
            --FNode->OpenCount;
    }
    // A copied hold would lower the count twice for one increment, and a busy element would look
    // free.
    OpenHold(const OpenHold &) = delete;
    OpenHold &operator=(const OpenHold &) = delete;
    Node &operator*() const { return *FNode; }
    Node *operator->() const { return FNode.get(); }
    const NodePtr &Ptr() const { return FNode; }

private:
    NodePtr FNode;
    bool FCounted;
};

// Each object has its own position, while the bytes live in the node and are shared with its
// clones, so a write through one is seen by the others.
class StreamObject final : public ComObject<IStream> {
public:
    StreamObject(std::shared_ptr<Document> doc, NodePtr node, bool writable, bool counted = true, uint64_t position = 0)
        : FDoc(std::move(doc)), FNode(std::move(node), counted), FWritable(writable), FPosition(position)
    {
    }

    // Reaching the end is no error. With 10 bytes, position 7 and a request for 8, the call copies
    // 3, moves to 10 and returns S_OK; callers learn of the end from the count.
    HRESULT Read(void *buffer, uint32_t cb, uint32_t *read) override
    {
        if (read)
            *read = 0;
        if (FNode->Reverted)
            return STG_E_REVERTED;
        if (!buffer && cb)
            return STG_E_INVALIDPOINTER;
        const uint64_t size = uint64_t(FNode->Data.size());
        const uint64_t n = FPosition >= size ? 0 : std::min<uint64_t>(cb, size - FPosition);
        // The buffer may be null when nothing was asked for, and memcpy must not get a null
        // pointer even for zero bytes.
        if (n)
            std::memcpy(buffer, FNode->Data.constData() + FPosition, size_t(n));
        FPosition += n;
        if (read)
            *read = uint32_t(n);
        return S_OK;
    }
    HRESULT Write(const void *buffer, uint32_t cb, uint32_t *written) override
    {
        if (written)
            *written = 0;
        if (const HRESULT hr = CheckWritable(); Failed(hr))
            return hr;
        if (!buffer && cb)
            return STG_E_INVALIDPOINTER;
        if (cb == 0)
            return S_OK;
        // Seek refuses negative targets, so the position fits in 63 bits and adding a 32-bit count
        // cannot wrap.
        const uint64_t end = FPosition + cb;
        if (end > MaxStreamSize)
            return STG_E_MEDIUMFULL;
        QByteArray &data = FNode->Data;
        // The position may lie past the end, and the gap is filled with zeros: writing 4 bytes at
        // 20 into a 10-byte stream makes it 24 bytes long, with bytes 10 to 19 zero.
        if (uint64_t(data.size()) < end)
            data.resize(qsizetype(end), '\0');
        // The non-const data call detaches bytes still shared with a cloned element, so that copy
        // keeps its old contents.
        std::memcpy(data.data() + FPosition, buffer, cb);
        FPosition = end;
        // Parent may be followed here because CheckWritable has already turned away reverted
        // nodes.
        FDoc->Touch(*FNode->Parent);
        if (written)
            *written = cb;
        return S_OK;
    }
    // The target may lie beyond the end; the stream grows only when something is written there.
    // From the end of a 100-byte stream, a move of -10 leads to 90.
    HRESULT Seek(int64_t move, uint32_t origin, uint64_t *newPosition) override
    {
        if (FNode->Reverted)
            return STG_E_REVERTED;
        int64_t base = 0;
        switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = int64_t(FPosition); break;
        case STREAM_SEEK_END: base = int64_t(FNode->Data.size()); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        const int64_t target = base + move;
        // The old position is kept when the call is refused.
        if (target < 0)
            return STG_E_INVALIDFUNCTION;
        FPosition = uint64_t(target);
        if (newPosition)
            *newPosition = FPosition;
        return S_OK;
    }
    // Growth adds zeros and shrinking drops the tail. The position stays as it was, even past the
    // new end, and an unchanged size does not make the document dirty.
    HRESULT SetSize(uint64_t newSize) override
    {
        if (const HRESULT hr = CheckWritable(); Failed(hr))
            return hr;
        if (newSize > MaxStreamSize)
            return STG_E_MEDIUMFULL;
        if (uint64_t(FNode->Data.size()) != newSize) {
            FNode->Data.resize(qsizetype(newSize), '\0');
            FDoc->Touch(*FNode->Parent);
        }
        return S_OK;
    }
    HRESULT CopyTo(IStream *dest, uint64_t cb, uint64_t *read, uint64_t *written) override
    {
        if (read)
            *read = 0;
        if (written)
            *written = 0;
        if (FNode->Reverted)
            return STG_E_REVERTED;
        if (!dest)
            return STG_E_INVALIDPOINTER;
        const uint64_t size = uint64_t(FNode->Data.size());
        const uint64_t n = FPosition >= size ? 0 : std::min(cb, size - FPosition);
        // The bytes are held apart from the node, so the destination may be a stream on the same
        // node.
        const QByteArray chunk = FNode->Data.mid(qsizetype(FPosition), qsizetype(n));
        uint32_t done = 0;
        const HRESULT hr = dest->Write(chunk.constData(), uint32_t(chunk.size()), &done);
        // The position moves by the amount taken from this stream, whatever the destination
        // accepted; the two counts report both figures.
        FPosition += n;
        if (read)
            *read = n;
        if (written)
            *written = done;
        return hr;
    }
    // Writes go straight into the shared tree, so a stream has nothing of its own to commit.
    // Saving to disk is done through the root storage.
    HRESULT Commit(uint32_t) override { return FNode->Reverted ? STG_E_REVERTED : S_OK; }
    HRESULT Revert() override { return FNode->Reverted ? STG_E_REVERTED : S_OK; }
    HRESULT Stat(STATSTG *stat, uint32_t flags) override
    {
        return StatOpen(stat, *FNode, FNode->Name, FWritable, flags);
    }
    HRESULT Clone(IStream **out) override
    {
        if (!out)
            return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (FNode->Reverted)
            return STG_E_REVERTED;
        // The clone starts at the current position and holds the node uncounted, so it does not
        // itself block opening the element.
        auto *clone = new StreamObject(FDoc, FNode.Ptr(), FWritable, false, FPosition);
        clone->AddRef();
        *out = clone;
        return S_OK;
    }

private:
    HRESULT CheckWritable() const
    {
        // Comes first, so that a destroyed element reports STG_E_REVERTED even when it was opened
        // read-only.
        if (FNode->Reverted)
            return STG_E_REVERTED;
        return FWritable ? S_OK : STG_E_ACCESSDENIED;
    }

    // Keeps the file open and locked while the stream lives, even after the storage objects are
    // released.
    std::shared_ptr<Document> FDoc;
    OpenHold FNode;
    bool FWritable;
    uint64_t FPosition;
};

// Walks a list of entries taken when the enumeration was made; later changes to the storage do not
// show in it.
class EnumObject final : public ComObject<IEnumSTATSTG> {
public:
    explicit EnumObject(std::vector<STATSTG> items, size_t position = 0) : FItems(std::move(items)), FPosition(position) {}

    HRESULT Next(uint32_t celt, STATSTG *elements, uint32_t *fetched) override
    {
        if (!elements && celt)
            return STG_E_INVALIDPOINTER;
        uint32_t n = 0;
        while (n < celt && FPosition < FItems.size())
            elements[n++] = FItems[FPosition++];
        if (fetched)
            *fetched = n;
        // S_FALSE tells of a short batch: with 2 entries left and 5 asked for, 2 are delivered. A
        // request for none returns S_OK.
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(uint32_t celt) override
    {
        // The position never passes the end of the list, so the subtraction cannot wrap.
        const size_t left = FItems.size() - FPosition;
        FPosition += std::min<size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        FPosition = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumSTATSTG **out) override
    {
        if (!out)
            return STG_E_INVALIDPOINTER;
        auto *clone = new EnumObject(FItems, FPosition);
        clone->AddRef();
        *out = clone;
        return S_OK;
    }

private:
    std::vector<STATSTG> FItems;
    size_t FPosition;
};

// Gives access to one storage node and makes the objects for its elements. Edits act on the shared
// tree at once, at any level; only the root object can write that tree to disk.
class StorageObject final : public ComObject<IStorage> {
public:
    StorageObject(std::shared_ptr<Document> doc, NodePtr node, bool writable, bool isRoot = false)
        : FDoc(std::move(doc)), FNode(std::move(node), true), FWritable(writable), FIsRoot(isRoot)
    {
    }

    HRESULT CreateStream(const QString &name, uint32_t mode, IStream **out) override
    {
        return Element<StreamObject>(name, mode, true, out);
    }
    HRESULT OpenStream(const QString &name, uint32_t mode, IStream **out) override
    {
        return Element<StreamObject>(name, mode, false, out);
    }
    HRESULT CreateStorage(const QString &name, uint32_t mode, IStorage **out) override
    {
        return Element<StorageObject>(name, mode, true, out);
    }
    HRESULT OpenStorage(const QString &name, uint32_t mode, IStorage **out) override
    {
        return Element<StorageObject>(name, mode, false, out);
    }
    // Merges this storage's contents into dest. Every refusal comes before Merge, so a refused
    // copy leaves the target as it was.
    HRESULT CopyTo(IStorage *dest) override
    {
        if (FNode->Reverted)
            return STG_E_REVERTED;
        // The copy works on the nodes directly, so the destination must be an object of this
        // class, though it may belong to another document. Null and other implementations both
        // give null here.
        auto *target = dynamic_cast<StorageObject *>(dest);
        if (!target)
            return STG_E_INVALIDPOINTER;
        if (const HRESULT hr = target->CheckWritable(); Failed(hr))
            return hr;
        // A target inside the source would grow the very tree that is being copied.
        if (IsSameOrBelow(target->FNode.Ptr().get(), FNode.Ptr().get()))
            return STG_E_ACCESSDENIED;
        if (MergeBlocked(*target->FNode, *FNode))
            return STG_E_ACCESSDENIED;
        // The source's own level merges into the target and is taken off again: a target at depth
        // 254 and a source of height 3 reach 254 + 3 - 1 = 256, which still fits.
        if (Depth(*target->FNode) + Height(*FNode) - 1 > cfb::MaxStorageDepth)
            return STG_E_INVALIDPARAMETER;
        Merge(*target->FNode, *FNode);
        target->FDoc->Touch(*target->FNode);
        return S_OK;
    }
    // Moving is a copy followed by removal of the original, which also works between two
    // documents; each then has to be saved by itself.
    HRESULT MoveElementTo(const QString &name, IStorage *dest, const QString &newName, uint32_t flags) override
    {
        if (FNode->Reverted)
            return STG_E_REVERTED;
        if (flags != STGMOVE_MOVE && flags != STGMOVE_COPY)
            return STG_E_INVALIDFLAG;
        auto *target = dynamic_cast<StorageObject *>(dest);
        if (!target)
            return STG_E_INVALIDPOINTER;
        if (const HRESULT hr = Failed(StgCheckName(name)) ? STG_E_INVALIDNAME : StgCheckName(newName); Failed(hr))
            return hr;
        const bool move = flags == STGMOVE_MOVE;
        if (const HRESULT hr = target->CheckWritable(); Failed(hr))
            return hr;
        // A copy leaves this storage unchanged, so only a move needs write access to it.
        if (move)
            if (const HRESULT hr = CheckWritable(); Failed(hr))
                return hr;
        const NodePtr element = FNode->Find(name);
        if (!element)
            return STG_E_FILENOTFOUND;
        // The moved element becomes a new node, and an object open on the old one would be left
        // working on a detached node.
        if (move && AnyOpen(*element))
            return STG_E_ACCESSDENIED;
        Node &destNode = *target->FNode;
        // Has to precede the replacement below, which would otherwise find the element itself
        // under the new name and remove it.
        if (&destNode == &*FNode && cfb::CompareNames(name, newName) == 0)
            return S_OK;   // onto itself
        if (IsSameOrBelow(&destNode, element.get()))
            return STG_E_ACCESSDENIED;
        if (!FitsBelow(destNode, *element))
            return STG_E_INVALIDPARAMETER;
        const NodePtr existing = destNode.Find(newName);
        if (existing && AnyOpen(*existing))
            return STG_E_ACCESSDENIED;
        // The local pointer keeps the replaced element alive until the end of the call.
        if (existing) {
            MarkReverted(*existing);
            RemoveChild(destNode, existing.get());
        }
        destNode.Children.push_back(CloneNode(*element, newName, &destNode));
        target->FDoc->Touch(destNode);
        if (move) {
            RemoveChild(*FNode, element.get());
            FDoc->Touch(*FNode);
        }
        return S_OK;
    }
    HRESULT Commit(uint32_t) override
    {
        if (FNode->Reverted)
            return STG_E_REVERTED;
        // An inner storage returns success without saving, since its edits are already in the
        // shared tree and reach the disk with the root.
        return FIsRoot ? FDoc->Commit() : S_OK;
    }
    HRESULT Revert() override { return FNode->Reverted ? STG_E_REVERTED : S_OK; }
    HRESULT EnumElements(IEnumSTATSTG **out) override
    {
        if (!out)
            return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (FNode->Reverted)
            return STG_E_REVERTED;
        // Sorts a copy of the pointers, so the order within the tree stays untouched.
        std::vector<NodePtr> children = FNode->Children;
        std::sort(children.begin(), children.end(),
                  [](const NodePtr &a, const NodePtr &b) { return cfb::CompareNames(a->Name, b->Name) < 0; });
        std::vector<STATSTG> items;
        for (const auto &child : children)
            items.push_back(MakeStat(*child, child->Name, FWritable, STATFLAG_DEFAULT));
        return Hand(out, new EnumObject(std::move(items)));
    }
    HRESULT DestroyElement(const QString &name) override
    {
        if (const HRESULT hr = CheckWritable(); Failed(hr))
            return hr;
        if (const HRESULT hr = StgCheckName(name); Failed(hr))
            return hr;
        const NodePtr element = FNode->Find(name);
        if (!element)
            return STG_E_FILENOTFOUND;
        // Open objects do not prevent destruction here. They keep their nodes, and their later
        // calls return STG_E_REVERTED.
        MarkReverted(*element);
        RemoveChild(*FNode, element.get());
        FDoc->Touch(*FNode);
        return S_OK;
    }
    HRESULT RenameElement(const QString &oldName, const QString &newName) override
    {
        if (const HRESULT hr = CheckWritable(); Failed(hr))
            return hr;
        if (Failed(StgCheckName(oldName)) || Failed(StgCheckName(newName)))
            return STG_E_INVALIDNAME;
        const NodePtr element = FNode->Find(oldName);
        if (!element)
            return STG_E_FILENOTFOUND;
        const NodePtr existing = FNode->Find(newName);
        // Finding the element itself is allowed: the new name then differs only in case, which the
        // name comparison ignores.
        if (existing && existing != element)
            return STG_E_ACCESSDENIED;
        // Covers the subtree too, so a storage cannot be renamed while something inside it is
        // open.
        if (AnyOpen(*element))
            return STG_E_ACCESSDENIED;
        element->Name = newName;
        FDoc->Touch(*FNode);
        return S_OK;
    }
    HRESULT SetElementTimes(const QString &name, const FILETIME *ctime, const FILETIME *atime,
                            const FILETIME *mtime) override
    {
        if (const HRESULT hr = CheckWritable(); Failed(hr))
            return hr;
        // An empty name means this storage itself.
        NodePtr element = FNode.Ptr();
        if (!name.isEmpty()) {
            if (const HRESULT hr = StgCheckName(name); Failed(hr))
                return hr;
            element = FNode->Find(name);
            if (!element)
                return STG_E_FILENOTFOUND;
        }
        (void)atime;   // the format keeps no access time
        if (ctime)
            element->CreationTime = *ctime;
        if (mtime)
            element->ModifiedTime = *mtime;
        // Touch would replace the modification time just set with the current time, so only the
        // flag is raised.
        FDoc->Dirty = true;
        return S_OK;
    }
    HRESULT SetClass(const CLSID &clsid) override
    {
        if (const HRESULT hr = CheckWritable(); Failed(hr))
            return hr;
        FNode->Clsid = clsid;
        FDoc->Dirty = true;
        return S_OK;
    }
    HRESULT SetStateBits(uint32_t bits, uint32_t mask) override
    {
        if (const HRESULT hr = CheckWritable(); Failed(hr))
            return hr;
        // Only bits set in the mask change: state 0xF0 with bits 0x0F and mask 0x3C gives 0xC0 |
        // 0x0C = 0xCC.
        FNode->StateBits = (FNode->StateBits & ~mask) | (bits & mask);
        FDoc->Dirty = true;
        return S_OK;
    }
    HRESULT Stat(STATSTG *stat, uint32_t flags) override
    {
        return StatOpen(stat, *FNode, FIsRoot ? FDoc->Path : FNode->Name, FWritable, flags);
    }

private:
    // Creates or opens the element and hands out its object.
    template <class Object, class I>
    HRESULT Element(const QString &name, uint32_t mode, bool create, I **out)
    {
        // The object type decides which kind of element is created or expected, so the four public
        // calls need no flag for it.
        constexpr bool storage = std::is_same_v<Object, StorageObject>;
        NodePtr node;
        bool writable = true;
        const HRESULT hr = create ? CreateElement(name, mode, storage, node)
                                  : OpenElement(name, mode, storage, node, writable);
        if (Failed(hr))
            return Clear(out, hr);
        return Hand(out, new Object(FDoc, node, writable));
    }
    template <class I, class O>
    static HRESULT Hand(I **out, O *object)
    {
        if (!out) {
            delete object;
            return STG_E_INVALIDPOINTER;
        }
        // This reference belongs to the caller, who has to release it.
        object->AddRef();
        *out = object;
        return S_OK;
    }
    template <class I>
    static HRESULT Clear(I **out, HRESULT hr)
    {
        if (out)
            *out = nullptr;
        return hr;
    }

    HRESULT CheckWritable() const
    {
        if (FNode->Reverted)
            return STG_E_REVERTED;
        return FWritable ? S_OK : STG_E_ACCESSDENIED;
    }

    HRESULT CreateElement(const QString &name, uint32_t mode, bool storage, NodePtr &node)
    {
        if (const HRESULT hr = CheckWritable(); Failed(hr))
            return hr;
        // A created element is handed out writable, so a read-only mode is refused.
        if ((mode & STGM_ACCESS_MASK) == STGM_READ)
            return STG_E_INVALIDFLAG;
        if (const HRESULT hr = StgCheckName(name); Failed(hr))
            return hr;
        // The new storage would lie one level below this one, so a storage at depth 256 can hold
        // streams but no further storages.
        if (storage && Depth(*FNode) + 1 > cfb::MaxStorageDepth)
            return STG_E_INVALIDPARAMETER;
        if (const NodePtr existing = FNode->Find(name)) {
            // Without STGM_CREATE a name in use is an error. With it, the old element gives way,
            // even if it is of the other kind, provided nothing in it is open.
            if (!(mode & STGM_CREATE))
                return STG_E_FILEALREADYEXISTS;
            if (AnyOpen(*existing))
                return STG_E_ACCESSDENIED;
            MarkReverted(*existing);
            RemoveChild(*FNode, existing.get());
        }
        node = std::make_shared<Node>();
        node->Name = name;
        node->IsStorage = storage;
        node->Parent = &*FNode;
        // Only storages get times; a new stream keeps both at zero.
        if (storage)
            node->CreationTime = node->ModifiedTime = FileTimeNow();
        FNode->Children.push_back(node);
        FDoc->Touch(*FNode);
        return S_OK;
    }

    HRESULT OpenElement(const QString &name, uint32_t mode, bool storage, NodePtr &node, bool &writable)
    {
        if (FNode->Reverted)
            return STG_E_REVERTED;
        if (const HRESULT hr = StgCheckName(name); Failed(hr))
            return hr;
        const uint32_t access = mode & STGM_ACCESS_MASK;
        if (access > STGM_READWRITE)
            return STG_E_INVALIDFLAG;
        writable = access != STGM_READ;
        if (writable && !FWritable)
            return STG_E_ACCESSDENIED;
        node = FNode->Find(name);
        // An element of the other kind is reported as not found, just like a missing one.
        if (!node || node->IsStorage != storage)
            return STG_E_FILENOTFOUND;
        // Looks at this element alone: a storage can be opened while streams inside it are still
        // in use.
        if (node->OpenCount > 0)
            return STG_E_ACCESSDENIED;
        return S_OK;
    }

    std::shared_ptr<Document> FDoc;
    OpenHold FNode;
    bool FWritable;
    bool FIsRoot;
};

HRESULT OpenRoot(std::shared_ptr<Document> doc, IStorage **out)
{
    // This pointer leads to the Root member but shares ownership of the whole document. The root
    // is never freed by itself, and holding it keeps the document alive.
    NodePtr root(doc, &doc->Root);
    auto *object = new StorageObject(doc, root, doc->Writable, true);
    object->AddRef();
    *out = object;
    return S_OK;
}

int LockFor(uint32_t mode)
{
    // Share-deny-none takes a shared lock, which lets several such openers in together; any other
    // share mode takes an exclusive one.
    return (mode & STGM_SHARE_MASK) == STGM_SHARE_DENY_NONE ? LOCK_SH : LOCK_EX;
}

HRESULT ReadWholeFile(int fd, QByteArray &image)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return STG_E_READFAULT;
    // A folder or pipe can be opened for reading but has no image to load. For a folder the status
    // matches the one ErrnoToStatus gives for EISDIR.
    if (!S_ISREG(st.st_mode))
        return STG_E_ACCESSDENIED;
    image.resize(qsizetype(st.st_size));
    qsizetype done = 0;
    while (done < image.size()) {
        const ssize_t n = ::pread(fd, image.data() + done, size_t(image.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file has become shorter than fstat reported; without this test the loop
        // would not end.
        if (n <= 0)
            return STG_E_READFAULT;
        done += n;
    }
    return S_OK;
}

// The path to open: links resolved, so that saving replaces the file they lead to.
QString ResolvedPath(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty for a file that does not exist, which is normal when creating
    // one.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

FILETIME FileTimeNow()
{
    return DateTimeToFileTime(QDateTime::currentDateTimeUtc());
}

QDateTime FileTimeToDateTime(FILETIME ft)
{
    // Zero stands for no time and gives an invalid QDateTime; DateTimeToFileTime turns that back
    // into zero.
    if (ft == 0)
        return {};
    // 10000 ticks make a millisecond, and finer parts are cut off: 10000000 ticks after the Unix
    // epoch give 1000 ms.
    const int64_t ms = int64_t((ft - UnixEpochAsFileTime) / 10000);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

FILETIME DateTimeToFileTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    return FILETIME(dt.toMSecsSinceEpoch()) * 10000 + UnixEpochAsFileTime;
}

// Size counts UTF-16 units, so a character outside the basic plane takes two. A directory entry
// has room for 32 units including the terminator, which leaves 31.
HRESULT StgCheckName(const QString &name)
{
    if (name.isEmpty() || name.size() > 31)
        return STG_E_INVALIDNAME;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!')
            return STG_E_INVALIDNAME;
    return S_OK;
}

HRESULT StgOpenStorage(const QString &fileName, uint32_t mode, IStorage **out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    const uint32_t access = mode & STGM_ACCESS_MASK;
    if (access > STGM_READWRITE)
        return STG_E_INVALIDFLAG;
    const bool writable = access != STGM_READ;
    const QString path = ResolvedPath(fileName);
    // Non-blocking, so that a pipe in the file's place fails instead of hanging.
    const int fd = ::open(QFile::encodeName(path).constData(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ErrnoToStatus(errno, STG_E_FILENOTFOUND);
    auto fail = [fd](HRESULT hr) {
        ::close(fd);
        return hr;
    };
    // Saving writes a new file into the folder: without write access there it is read-only.
    if (writable && ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) != 0)
        return fail(STG_E_ACCESSDENIED);
    // The lock is taken before the contents are read, so a program that honours it cannot change
    // them in between. Without waiting, a file in use is reported at once.
    if (::flock(fd, LockFor(mode) | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? STG_E_SHAREVIOLATION : STG_E_LOCKVIOLATION);
    QByteArray image;
    if (const HRESULT hr = ReadWholeFile(fd, image); Failed(hr))
        return fail(hr);
    // From here on the document owns the descriptor, so the later error path returns directly
    // instead of closing it through the helper.
    auto doc = std::make_shared<Document>(path, fd, writable, (mode & STGM_TRANSACTED) != 0);
    if (const HRESULT hr = cfb::Parse(image, doc->Root); Failed(hr)) {
        // Rules out a save by the destructor, which must not write a partly parsed tree over the
        // file.
        doc->Writable = false;
        return hr;   // the document closes the descriptor
    }
    return OpenRoot(doc, out);
}

// Replaces an existing file only through Commit, so its old contents remain if creation fails
// earlier.
HRESULT StgCreateDocfile(const QString &fileName, uint32_t mode, IStorage **out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    const uint32_t access = mode & STGM_ACCESS_MASK;
    if (access != STGM_READWRITE && access != STGM_WRITE)
        return STG_E_INVALIDFLAG;
    if (fileName.isEmpty())
        return STG_E_INVALIDNAME;
    const QString path = ResolvedPath(fileName);
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        return STG_E_PATHNOTFOUND;
    int fd = -1;
    if (info.exists()) {
        if (!(mode & STGM_CREATE))
            return STG_E_FILEALREADYEXISTS;
        if (info.isDir())
            return STG_E_ACCESSDENIED;
        // The old file is opened just for its lock and permissions; its contents are never read.
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return ErrnoToStatus(errno, STG_E_ACCESSDENIED);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return STG_E_SHAREVIOLATION;
        }
    }
    auto doc = std::make_shared<Document>(path, fd, true, (mode & STGM_TRANSACTED) != 0);
    doc->Root.ModifiedTime = FileTimeNow();
    // The empty file is written at once, also in transacted mode, so that the path exists and is
    // locked before the caller gets the root, and write errors show up here.
    doc->Dirty = true;
    if (const HRESULT hr = doc->Commit(); Failed(hr)) {
        // Dirty is still set after the failure, and the destructor would try the same save again.
        doc->Writable = false;
        return hr;
    }
    return OpenRoot(doc, out);
}

// Looks only at the signature, so S_OK does not promise that the file can be parsed. S_FALSE is a
// success code: compare with S_OK rather than testing for failure.
HRESULT StgIsStorageFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? STG_E_ACCESSDENIED : STG_E_FILENOTFOUND;
    const QByteArray head = file.read(8);
    static const char signature[8] = {char(0xD0), char(0xCF), char(0x11), char(0xE0),
                                      char(0xA1), char(0xB1), char(0x1A), char(0xE1)};
    // The array has no terminator, so its length is given. A file shorter than 8 bytes yields a
    // shorter head and compares unequal.
    return head == QByteArray(signature, 8) ? S_OK : S_FALSE;
}

// Reads from the start wherever the stream stood and leaves it after the last byte read. The
// output is cleared first, so it is empty on every early return.
HRESULT StgReadAll(IStream *stream, QByteArray &data)
{
    data.clear();
    if (!stream)
        return STG_E_INVALIDPOINTER;
    STATSTG stat;
    HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (Failed(hr))
        return hr;
    hr = stream->Seek(0, STREAM_SEEK_SET, nullptr);
    if (Failed(hr))
        return hr;
    data.resize(qsizetype(stat.cbSize));
    uint32_t read = 0;
    hr = stream->Read(data.data(), uint32_t(data.size()), &read);
    // Cuts the buffer to what was delivered, so a short or failed read leaves no filler bytes at
    // the end.
    data.resize(read);
    return hr;
}

} // namespace vel
