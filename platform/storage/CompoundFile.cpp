// The compound-file format read into a tree of storages and streams (every chain and link checked)
// and written back.
#include "platform/storage/CompoundFile.h"
#include "platform/storage/StgErrors.h"
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace vel::cfb {

namespace {

// Turns a compound-file image into a tree of Nodes and a tree back into an image, both wholly in
// memory. Reader goes from the header to the FAT, the directory, the mini FAT and mini stream, and
// then builds the tree, marking sectors and entries as used so that none is taken twice. Writer
// numbers the nodes as directory entries, plans the sector layout, and fills one zeroed buffer
// with streams, directory, FAT and header. Each side's steps depend on results of the earlier
// ones, so their order in Run matters. CompareNames serves both lookup and the sorting of
// siblings.
constexpr uint8_t Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Highest number an ordinary sector can have; the values above it are markers, so ReadChain
// refuses them as links, except EndOfChain, which ends its loop.
constexpr uint32_t MaxRegSect = 0xFFFFFFFA;
constexpr uint32_t DifSect = 0xFFFFFFFC;
constexpr uint32_t FatSect = 0xFFFFFFFD;
constexpr uint32_t EndOfChain = 0xFFFFFFFE;
constexpr uint32_t FreeSect = 0xFFFFFFFF;
// Same bits as FreeSect but used for directory links, where it means no sibling or no child.
constexpr uint32_t NoStream = 0xFFFFFFFF;
constexpr uint32_t MiniStreamCutoff = 4096;
constexpr uint32_t MiniSectorSize = 64;
constexpr int DirEntrySize = 128;
// These 4-byte slots start at offset 76 and fill the 512-byte header exactly: 76 + 109 * 4 = 512.
constexpr int HeaderDifatCount = 109;

// Byte offsets of the header fields.
namespace hdr {
constexpr int MinorVersion = 24, MajorVersion = 26, ByteOrder = 28, SectorShift = 30, MiniSectorShift = 32;
constexpr int FatCount = 44, FirstDir = 48, MiniCutoff = 56, FirstMiniFat = 60, MiniFatCount = 64;
constexpr int FirstDifat = 68, DifatCount = 72, Difat = 76; // Difat: the first HeaderDifatCount FAT sectors
} // namespace hdr

// Byte offsets of the fields of a directory entry.
namespace ent {
constexpr int NameBytes = 64, Type = 66, Color = 67, Left = 68, Right = 72, Child = 76, Clsid = 80;
constexpr int StateBits = 96, CreationTime = 100, ModifiedTime = 108, Start = 116, Size = 120;
} // namespace ent

enum : uint8_t { TypeUnknown = 0, TypeStorage = 1, TypeStream = 2, TypeRoot = 5 };
enum : uint8_t { Red = 0, Black = 1 };

// The format is little-endian, and these helpers also cope with unaligned addresses, so fields can
// be read straight out of a byte buffer on any host.
uint16_t Get16(const char *p) { return qFromLittleEndian<uint16_t>(p); }
uint32_t Get32(const char *p) { return qFromLittleEndian<uint32_t>(p); }
uint64_t Get64(const char *p) { return qFromLittleEndian<uint64_t>(p); }
void Put16(char *p, uint16_t v) { qToLittleEndian(v, p); }
void Put32(char *p, uint32_t v) { qToLittleEndian(v, p); }
void Put64(char *p, uint64_t v) { qToLittleEndian(v, p); }

TGUID GetGuid(const char *p)
{
    TGUID g;
    GUIDFromBytes(QByteArray(p, 16), g);
    return g;
}

// ---------------------------------------------------------------------------------------
// Reading

struct DirEntry {
    // The defaults describe an entry without links or data. A slot of unknown type keeps them,
    // because ReadDirectory skips its remaining fields.
    QString Name;
    uint8_t Type = TypeUnknown;
    uint32_t Left = NoStream, Right = NoStream, Child = NoStream;
    TGUID Clsid;
    uint32_t StateBits = 0;
    uint64_t CreationTime = 0, ModifiedTime = 0;
    uint32_t Start = EndOfChain;
    uint64_t Size = 0;
};

class Reader {
public:
    explicit Reader(const QByteArray &image) : FImage(image) {}
    HRESULT Run(Node &root);

private:
    HRESULT ReadHeader();
    HRESULT ReadFat();
    bool ReadChain(uint32_t start, uint64_t minBytes, std::vector<uint32_t> &chain);
    QByteArray SectorData(const std::vector<uint32_t> &chain, uint64_t bytes) const;
    bool ReadStreamData(const DirEntry &e, QByteArray &out);
    bool ReadDirectory();
    bool BuildTree(uint32_t childTree, Node &parent, int depth);

    // Held by reference, so the image must outlive the Reader; Parse uses the Reader only within
    // one call.
    const QByteArray &FImage;
    uint32_t FSectorSize = 512;
    uint64_t FSectorCount = 0;
    uint32_t FFatCount = 0, FFirstDir = 0, FFirstMiniFat = 0, FMiniFatCount = 0, FFirstDifat = 0, FDifatCount = 0;
    bool FVersion4 = false;
    std::vector<uint32_t> FFat, FMiniFat;
    // One flag per sector, mini sector and directory entry. The flags last for the whole parse, so
    // they catch sharing between different chains as well as loops within one.
    std::vector<uint8_t> FSectorUsed, FMiniSectorUsed, FEntryUsed;
    std::vector<DirEntry> FEntries;
    QByteArray FMiniStream;
};

HRESULT Reader::ReadHeader()
{
    if (FImage.size() < 512 || std::memcmp(FImage.constData(), Signature, 8) != 0)
        return STG_E_INVALIDHEADER;
    const char *h = FImage.constData();
    const uint16_t major = Get16(h + hdr::MajorVersion);
    const uint16_t byteOrder = Get16(h + hdr::ByteOrder);
    const uint16_t sectorShift = Get16(h + hdr::SectorShift);
    const uint16_t miniShift = Get16(h + hdr::MiniSectorShift);
    if (byteOrder != 0xFFFE)
        return STG_E_INVALIDHEADER;
    // Only two pairs are accepted: version 3 with 512-byte sectors (shift 9) and version 4 with
    // 4096-byte sectors (shift 12). Mini sectors are 64 bytes (shift 6) in both.
    if (!((major == 3 && sectorShift == 9) || (major == 4 && sectorShift == 12)) || miniShift != 6)
        return STG_E_INVALIDHEADER;
    if (Get32(h + hdr::MiniCutoff) != MiniStreamCutoff)
        return STG_E_INVALIDHEADER;
    FVersion4 = major == 4;
    FSectorSize = 1u << sectorShift;
    // The header takes up a whole sector, so a version 4 image needs at least 4096 bytes; without
    // this check the subtraction below would wrap.
    if (uint64_t(FImage.size()) < FSectorSize)
        return STG_E_DOCFILECORRUPT;
    // A last sector cut short by the writer is read as padded with zeros.
    FSectorCount = (uint64_t(FImage.size()) - FSectorSize + FSectorSize - 1) / FSectorSize;
    FFatCount = Get32(h + hdr::FatCount);
    FFirstDir = Get32(h + hdr::FirstDir);
    FFirstMiniFat = Get32(h + hdr::FirstMiniFat);
    FMiniFatCount = Get32(h + hdr::MiniFatCount);
    FFirstDifat = Get32(h + hdr::FirstDifat);
    FDifatCount = Get32(h + hdr::DifatCount);
    // No table can have more sectors than the file holds. Checking here also bounds the memory
    // ReadFat reserves from FFatCount.
    if (FFatCount > FSectorCount || FDifatCount > FSectorCount || FMiniFatCount > FSectorCount)
        return STG_E_DOCFILECORRUPT;
    FSectorUsed.assign(FSectorCount, 0);
    return S_OK;
}

// Joins the chain's sectors and cuts the result to the given number of bytes. Sector numbers must
// already be below FSectorCount, since the offsets are not checked here.
QByteArray Reader::SectorData(const std::vector<uint32_t> &chain, uint64_t bytes) const
{
    QByteArray out;
    out.reserve(qsizetype(bytes));
    for (uint32_t s : chain) {
        if (uint64_t(out.size()) >= bytes)
            break;
        // Sector 0 follows the header sector, hence the + 1: with 512-byte sectors, sector 2
        // starts at byte 1536.
        const qint64 offset = qint64(s + 1) * FSectorSize;
        const qint64 available = std::min<qint64>(FSectorSize, FImage.size() - offset);
        const qint64 take = std::min<qint64>(FSectorSize, qint64(bytes) - out.size());
        // In a 1300-byte image with 512-byte sectors, sector 1 starts at 1024 and has 276 bytes;
        // the other 236 are added as zeros.
        const qint64 copy = std::min(take, available);
        out.append(FImage.constData() + offset, copy);
        if (copy < take)
            out.append(take - copy, '\0');
    }
    return out;
}

// Gathers the numbers of the FAT sectors, first from the header and then from the DIFAT chain, and
// joins their contents into FFat. It must run before any ReadChain call, both to supply the links
// and to mark the table sectors as used, so that no stream chain can claim them.
HRESULT Reader::ReadFat()
{
    const char *h = FImage.constData();
    const uint32_t perSector = FSectorSize / 4;
    std::vector<uint32_t> fatSectors;
    for (int i = 0; i < HeaderDifatCount && fatSectors.size() < FFatCount; ++i)
        fatSectors.push_back(Get32(h + hdr::Difat + 4 * i));
    uint32_t difat = FFirstDifat;
    for (uint32_t n = 0; n < FDifatCount && fatSectors.size() < FFatCount; ++n) {
        if (difat >= FSectorCount || FSectorUsed[difat])
            return STG_E_DOCFILECORRUPT;
        FSectorUsed[difat] = 1;
        const QByteArray data = SectorData({difat}, FSectorSize);
        // The last slot of a DIFAT sector links to the next one, so a 512-byte sector lists 127
        // FAT sectors, not 128.
        for (uint32_t i = 0; i + 1 < perSector && fatSectors.size() < FFatCount; ++i)
            fatSectors.push_back(Get32(data.constData() + 4 * i));
        difat = Get32(data.constData() + 4 * (perSector - 1));
    }
    if (fatSectors.size() < FFatCount)
        return STG_E_DOCFILECORRUPT;
    FFat.reserve(size_t(FFatCount) * perSector);
    for (uint32_t s : fatSectors) {
        if (s >= FSectorCount || FSectorUsed[s])
            return STG_E_DOCFILECORRUPT;
        FSectorUsed[s] = 1;
        const QByteArray data = SectorData({s}, FSectorSize);
        for (uint32_t i = 0; i < perSector; ++i)
            FFat.push_back(Get32(data.constData() + 4 * i));
    }
    return S_OK;
}

// Follows a chain of the FAT from start; every sector may belong to one chain only.
bool Reader::ReadChain(uint32_t start, uint64_t minBytes, std::vector<uint32_t> &chain)
{
    chain.clear();
    uint32_t s = start;
    while (s != EndOfChain) {
        // Every step marks a new sector, so a looping chain fails at its first repeat and the walk
        // takes at most FSectorCount steps. A free or special marker in the middle of a chain
        // fails too.
        if (s > MaxRegSect || s >= FSectorCount || s >= FFat.size() || FSectorUsed[s])
            return false;
        FSectorUsed[s] = 1;
        chain.push_back(s);
        s = FFat[s];
    }
    // A chain may be longer than the data needs, but not shorter.
    return uint64_t(chain.size()) * FSectorSize >= minBytes;
}

bool Reader::ReadDirectory()
{
    std::vector<uint32_t> chain;
    if (!ReadChain(FFirstDir, DirEntrySize, chain))
        return false;
    const QByteArray dir = SectorData(chain, uint64_t(chain.size()) * FSectorSize);
    const int count = int(dir.size() / DirEntrySize);
    FEntries.resize(count);
    FEntryUsed.assign(count, 0);
    for (int i = 0; i < count; ++i) {
        const char *p = dir.constData() + i * DirEntrySize;
        DirEntry &e = FEntries[i];
        e.Type = uint8_t(p[ent::Type]);
        // Skipped entries keep their slot, because tree links refer to entries by index.
        if (e.Type != TypeStorage && e.Type != TypeStream && e.Type != TypeRoot) {
            e.Type = TypeUnknown;
            continue;
        }
        const uint16_t nameBytes = Get16(p + ent::NameBytes);
        // The length counts bytes and includes the terminating zero: "Data" is stored as 10,
        // giving 10 / 2 - 1 = 4 characters. The minimum of 4 therefore rules out empty names.
        if (nameBytes < 4 || nameBytes > 64 || nameBytes % 2 != 0)
            return false;
        QString name;
        for (int c = 0; c < nameBytes / 2 - 1; ++c)
            name.append(QChar(Get16(p + 2 * c)));
        e.Name = name;
        e.Left = Get32(p + ent::Left);
        e.Right = Get32(p + ent::Right);
        e.Child = Get32(p + ent::Child);
        e.Clsid = GetGuid(p + ent::Clsid);
        e.StateBits = Get32(p + ent::StateBits);
        e.CreationTime = Get64(p + ent::CreationTime);
        e.ModifiedTime = Get64(p + ent::ModifiedTime);
        e.Start = Get32(p + ent::Start);
        // Version 3 writers may leave garbage in the high half.
        e.Size = FVersion4 ? Get64(p + ent::Size) : Get32(p + ent::Size);
    }
    // Entry 0 must be the root, whose start and size locate the mini stream. A root type elsewhere
    // in the tree is refused by BuildTree.
    return count > 0 && FEntries[0].Type == TypeRoot;
}

// Picks the table by size: 4096 bytes or more follow the FAT, smaller streams follow the mini FAT
// into FMiniStream. An empty stream succeeds without a look at its start sector.
bool Reader::ReadStreamData(const DirEntry &e, QByteArray &out)
{
    out.clear();
    if (e.Size == 0)
        return true;
    if (e.Size >= MiniStreamCutoff) {
        std::vector<uint32_t> chain;
        if (!ReadChain(e.Start, e.Size, chain))
            return false;
        out = SectorData(chain, e.Size);
        return true;
    }
    uint32_t s = e.Start;
    while (s != EndOfChain) {
        // The whole mini sector must lie inside the mini stream: number 3 needs at least 256 bytes
        // there.
        if (s > MaxRegSect || s >= FMiniFat.size() || FMiniSectorUsed[s]
            || uint64_t(s + 1) * MiniSectorSize > uint64_t(FMiniStream.size()))
            return false;
        FMiniSectorUsed[s] = 1;
        // A 100-byte stream takes 64 bytes and then 36. Further sectors in the chain are marked as
        // used but add nothing, while a chain that ends early fails the size test at the end.
        const qint64 take = std::min<qint64>(MiniSectorSize, qint64(e.Size) - out.size());
        if (take > 0)
            out.append(FMiniStream.constData() + qint64(s) * MiniSectorSize, take);
        s = FMiniFat[s];
    }
    return uint64_t(out.size()) == e.Size;
}

// Walks the red-black tree of one storage's children; every entry may appear once.
bool Reader::BuildTree(uint32_t childTree, Node &parent, int depth)
{
    if (depth > MaxStorageDepth)
        return false;
    // Siblings go on an explicit stack, since a damaged tree can be one long list; only nested
    // storages recurse, and depth limits that. Children end up in walk order, right subtree first,
    // not in name order.
    std::vector<uint32_t> pending;
    if (childTree != NoStream)
        pending.push_back(childTree);
    while (!pending.empty()) {
        const uint32_t id = pending.back();
        pending.pop_back();
        // Index 0 is the root and can't be a child. The used flag stops loops and entries shared
        // by two storages.
        if (id == 0 || id >= FEntries.size() || FEntryUsed[id])
            return false;
        FEntryUsed[id] = 1;
        const DirEntry &e = FEntries[id];
        if (e.Left != NoStream)
            pending.push_back(e.Left);
        if (e.Right != NoStream)
            pending.push_back(e.Right);
        if (e.Type != TypeStorage && e.Type != TypeStream)
            return false;
        // Sibling names must differ under CompareNames, so "Data" and "DATA" in one storage make
        // the file corrupt.
        if (parent.Find(e.Name))
            return false;
        auto node = std::make_shared<Node>();
        node->Name = e.Name;
        node->IsStorage = e.Type == TypeStorage;
        // The child keeps its parent's address. For top-level nodes that is the caller's own root
        // object, so moving or copying the root afterwards leaves them pointing at the old place.
        node->Parent = &parent;
        if (node->IsStorage) {
            // Only storages carry a class, state bits and times.
            node->Clsid = e.Clsid;
            node->StateBits = e.StateBits;
            node->CreationTime = e.CreationTime;
            node->ModifiedTime = e.ModifiedTime;
            if (!BuildTree(e.Child, *node, depth + 1))
                return false;
        } else if (!ReadStreamData(e, node->Data)) {
            return false;
        }
        parent.Children.push_back(std::move(node));
    }
    return true;
}

HRESULT Reader::Run(Node &root)
{
    HRESULT hr = ReadHeader();
    if (Failed(hr))
        return hr;
    hr = ReadFat();
    if (Failed(hr))
        return hr;
    // The directory comes before the mini tables because entry 0 says where the mini stream lies.
    if (!ReadDirectory())
        return STG_E_DOCFILECORRUPT;
    const DirEntry &rootEntry = FEntries[0];
    FEntryUsed[0] = 1;
    // The mini FAT and the mini stream hold the small streams.
    if (FMiniFatCount > 0 && FFirstMiniFat != EndOfChain) {
        std::vector<uint32_t> chain;
        if (!ReadChain(FFirstMiniFat, 0, chain))
            return STG_E_DOCFILECORRUPT;
        const QByteArray data = SectorData(chain, uint64_t(chain.size()) * FSectorSize);
        FMiniFat.resize(size_t(data.size() / 4));
        for (size_t i = 0; i < FMiniFat.size(); ++i)
            FMiniFat[i] = Get32(data.constData() + 4 * i);
    }
    if (rootEntry.Size > 0) {
        std::vector<uint32_t> chain;
        if (!ReadChain(rootEntry.Start, rootEntry.Size, chain))
            return STG_E_DOCFILECORRUPT;
        FMiniStream = SectorData(chain, rootEntry.Size);
    }
    // Sized to the mini FAT so that ReadStreamData can index it with any number that passed its
    // range check; it must be set before BuildTree.
    FMiniSectorUsed.assign(FMiniFat.size(), 0);
    // Until here a failure leaves the caller's root untouched. A later failure resets it to an
    // empty Node, so no half-built tree is returned.
    root = Node();
    root.Name = rootEntry.Name;
    root.IsStorage = true;
    root.Clsid = rootEntry.Clsid;
    root.StateBits = rootEntry.StateBits;
    root.CreationTime = rootEntry.CreationTime;
    root.ModifiedTime = rootEntry.ModifiedTime;
    if (!BuildTree(rootEntry.Child, root, 0)) {
        root = Node();
        return STG_E_DOCFILECORRUPT;
    }
    return S_OK;
}

// ---------------------------------------------------------------------------------------
// Writing

class Writer {
public:
    explicit Writer(const Node &root) : FRoot(root) {}
    QByteArray Run();

private:
    struct Entry {
        // Points into the caller's tree, which must stay unchanged until Run returns. An Entry's
        // index in FEntries is its directory number.
        const Node *Source;
        uint32_t Left = NoStream, Right = NoStream, Child = NoStream;
        uint8_t Color = Black;
        uint32_t Start = EndOfChain;
    };
    void Collect(const Node &storage, uint32_t id);
    uint32_t BuildTree(std::vector<uint32_t> &ids, int lo, int hi, int depth, std::vector<std::pair<uint32_t, int>> &depths);
    uint32_t AppendChain(std::vector<uint32_t> &fat, uint32_t first, uint32_t count);
    void WriteEntry(char *p, const Entry &e, bool isRoot, uint64_t rootSize) const;
    void PlanLayout();
    void WriteStreams();
    void WriteDirectory();
    void WriteFat();
    void WriteHeader();

    static constexpr uint32_t SectorSize = 512;
    static constexpr uint32_t PerSector = SectorSize / 4;
    static uint32_t Sectors(uint64_t bytes, uint32_t size) { return uint32_t((bytes + size - 1) / size); }
    // Valid only once PlanLayout has allocated FImage; the + 1 skips the header.
    char *SectorPtr(uint32_t s) { return FImage.data() + qsizetype(s + 1) * SectorSize; }

    // Where each part lies, in sectors.
    struct Layout {
        uint64_t MiniStreamSize = 0;
        uint32_t DirSectors = 0, MiniFatSectors = 0, MiniStreamSectors = 0, FatSectors = 0, DifatSectors = 0;
        uint32_t TotalSectors = 0;
        uint32_t DirStart = 0, MiniFatStart = 0, MiniStreamStart = 0, FatStart = 0, DifatStart = 0;
    };

    const Node &FRoot;
    std::vector<Entry> FEntries;
    Layout L;
    std::vector<uint32_t> FFat;
    uint32_t FNext = 0; // the next free sector while streams are placed
    QByteArray FImage;
};

// Gives all children of a storage their numbers, links them into a search tree under entry id, and
// then descends into the child storages. It works with indices because FEntries grows during the
// recursion, which would invalidate references to its elements.
void Writer::Collect(const Node &storage, uint32_t id)
{
    std::vector<uint32_t> childIds;
    for (const auto &child : storage.Children) {
        childIds.push_back(uint32_t(FEntries.size()));
        FEntries.push_back(Entry{child.get()});
    }
    std::sort(childIds.begin(), childIds.end(), [this](uint32_t a, uint32_t b) {
        return CompareNames(FEntries[a].Source->Name, FEntries[b].Source->Name) < 0;
    });
    std::vector<std::pair<uint32_t, int>> depths;
    FEntries[id].Child = BuildTree(childIds, 0, int(childIds.size()) - 1, 0, depths);
    // A balanced tree with its deepest level red is a valid red-black tree.
    int maxDepth = 0;
    for (const auto &d : depths)
        maxDepth = std::max(maxDepth, d.second);
    // Three children have depths 0, 1 and 1, so the middle one is black and the other two red. A
    // single child stays black.
    for (const auto &d : depths)
        FEntries[d.first].Color = (maxDepth > 0 && d.second == maxDepth) ? Red : Black;
    for (uint32_t child : childIds)
        if (FEntries[child].Source->IsStorage)
            Collect(*FEntries[child].Source, child);
}

// Makes the middle of the sorted range the subtree's root, so the halves differ by at most one
// entry. Depths are recorded for Collect, which can colour the entries only when the deepest level
// is known.
uint32_t Writer::BuildTree(std::vector<uint32_t> &ids, int lo, int hi, int depth,
                           std::vector<std::pair<uint32_t, int>> &depths)
{
    if (lo > hi)
        return NoStream;
    const int mid = lo + (hi - lo) / 2;
    const uint32_t id = ids[mid];
    depths.emplace_back(id, depth);
    FEntries[id].Left = BuildTree(ids, lo, mid - 1, depth + 1, depths);
    FEntries[id].Right = BuildTree(ids, mid + 1, hi, depth + 1, depths);
    return id;
}

// Chains count sectors from first on; returns first (or EndOfChain for none).
uint32_t Writer::AppendChain(std::vector<uint32_t> &fat, uint32_t first, uint32_t count)
{
    if (count == 0)
        return EndOfChain;
    // With first 5 and count 3, slot 5 holds 6, slot 6 holds 7 and slot 7 holds the end marker.
    // The caller advances FNext itself.
    for (uint32_t i = 0; i < count; ++i)
        fat[first + i] = (i + 1 < count) ? first + i + 1 : EndOfChain;
    return first;
}

// Expects p to point at zeroed bytes: the name's terminator and the fields left out for streams
// are not written.
void Writer::WriteEntry(char *p, const Entry &e, bool isRoot, uint64_t rootSize) const
{
    const Node &n = *e.Source;
    const QString name = isRoot ? QStringLiteral("Root Entry") : n.Name;
    // At most 31 characters are stored, because the 64-byte name field also needs a two-byte
    // terminator.
    for (int i = 0; i < name.size() && i < 31; ++i)
        Put16(p + 2 * i, name[i].unicode());
    Put16(p + ent::NameBytes, uint16_t((std::min<qsizetype>(name.size(), 31) + 1) * 2));
    p[ent::Type] = char(isRoot ? TypeRoot : (n.IsStorage ? TypeStorage : TypeStream));
    p[ent::Color] = char(e.Color);
    Put32(p + ent::Left, e.Left);
    Put32(p + ent::Right, e.Right);
    Put32(p + ent::Child, n.IsStorage ? e.Child : NoStream);
    if (n.IsStorage)
        std::memcpy(p + ent::Clsid, GUIDToBytes(n.Clsid).constData(), 16);
    Put32(p + ent::StateBits, n.StateBits);
    // Streams carry no times; the root has no creation time.
    if (n.IsStorage) {
        Put64(p + ent::CreationTime, isRoot ? 0 : n.CreationTime);
        Put64(p + ent::ModifiedTime, n.ModifiedTime);
    }
    Put32(p + ent::Start, e.Start);
    // The root's size is that of the mini stream, whose first sector WriteStreams puts in its
    // Start.
    Put64(p + ent::Size, isRoot ? rootSize : uint64_t(n.IsStorage ? 0 : n.Data.size()));
}

// Layout: directory, mini FAT, mini stream, large streams, FAT, DIFAT.
void Writer::PlanLayout()
{
    uint32_t miniSectors = 0, bigSectors = 0;
    for (const Entry &e : FEntries) {
        if (e.Source->IsStorage)
            continue;
        const uint64_t size = uint64_t(e.Source->Data.size());
        // The cutoff and rounding must match those in WriteStreams, which places data in the space
        // counted here. Streams of 100 and 5000 bytes need 2 mini sectors and 10 full sectors.
        if (size < MiniStreamCutoff)
            miniSectors += Sectors(size, MiniSectorSize);
        else
            bigSectors += Sectors(size, SectorSize);
    }
    L.MiniStreamSize = uint64_t(miniSectors) * MiniSectorSize;
    L.MiniStreamSectors = Sectors(L.MiniStreamSize, SectorSize);
    L.MiniFatSectors = Sectors(uint64_t(miniSectors) * 4, SectorSize);
    L.DirSectors = Sectors(uint64_t(FEntries.size()) * DirEntrySize, SectorSize);
    const uint32_t dataSectors = L.DirSectors + L.MiniFatSectors + L.MiniStreamSectors + bigSectors;
    // The FAT covers itself and the DIFAT too: grow both until they stop changing.
    for (;;) {
        const uint32_t total = dataSectors + L.FatSectors + L.DifatSectors;
        const uint32_t needFat = Sectors(total, PerSector);
        // The header lists 109 FAT sectors and each DIFAT sector 127 more, so the 110th FAT sector
        // brings in the first DIFAT sector.
        const uint32_t needDifat = needFat > HeaderDifatCount ? Sectors(needFat - HeaderDifatCount, PerSector - 1) : 0;
        // Both counts start at zero and can only grow. With 13 data sectors the first pass finds
        // one FAT sector, and the second, with a total of 14, confirms it.
        if (needFat == L.FatSectors && needDifat == L.DifatSectors)
            break;
        L.FatSectors = needFat;
        L.DifatSectors = needDifat;
    }
    L.TotalSectors = dataSectors + L.FatSectors + L.DifatSectors;

    FFat.assign(size_t(L.FatSectors) * PerSector, FreeSect);
    FNext = 0;
    L.DirStart = AppendChain(FFat, FNext, L.DirSectors);
    FNext += L.DirSectors;
    L.MiniFatStart = AppendChain(FFat, FNext, L.MiniFatSectors);
    FNext += L.MiniFatSectors;
    L.MiniStreamStart = AppendChain(FFat, FNext, L.MiniStreamSectors);
    FNext += L.MiniStreamSectors;
    // The extra sector is the header. Zero filling also supplies the padding after streams that
    // end inside a sector.
    FImage = QByteArray(qsizetype(L.TotalSectors + 1) * SectorSize, '\0');
}

// Small streams go to the mini stream, the others to chains of their own.
void Writer::WriteStreams()
{
    std::vector<uint32_t> miniFat(size_t(L.MiniFatSectors) * PerSector, FreeSect);
    uint32_t nextMini = 0;
    for (Entry &e : FEntries) {
        if (e.Source->IsStorage)
            continue;
        const QByteArray &data = e.Source->Data;
        if (data.isEmpty()) {
            e.Start = EndOfChain;
        } else if (uint64_t(data.size()) < MiniStreamCutoff) {
            const uint32_t count = Sectors(uint64_t(data.size()), MiniSectorSize);
            for (uint32_t i = 0; i < count; ++i)
                miniFat[nextMini + i] = (i + 1 < count) ? nextMini + i + 1 : EndOfChain;
            e.Start = nextMini;
            const qsizetype offset = qsizetype(nextMini) * MiniSectorSize;
            char *base = SectorPtr(L.MiniStreamStart) + offset;   // the mini stream is contiguous
            std::memcpy(base, data.constData(), size_t(data.size()));
            nextMini += count;
        } else {
            const uint32_t count = Sectors(uint64_t(data.size()), SectorSize);
            e.Start = AppendChain(FFat, FNext, count);
            // One copy is enough because the chain was just laid out over consecutive sectors.
            std::memcpy(SectorPtr(FNext), data.constData(), size_t(data.size()));
            FNext += count;
        }
    }
    // Without small streams miniFat is empty and nothing is written, which matters because
    // MiniFatStart is then the end marker, not a sector.
    for (uint32_t i = 0; i < miniFat.size(); ++i)
        Put32(SectorPtr(L.MiniFatStart) + 4 * qsizetype(i), miniFat[i]);
    FEntries[0].Start = L.MiniStreamSectors ? L.MiniStreamStart : EndOfChain;
}

// Unused slots of the last directory sector are free entries.
void Writer::WriteDirectory()
{
    // A 512-byte sector holds four entries, so three nodes leave one free slot. Its type stays 0,
    // but its links need NoStream, since 0 would name the root.
    for (uint32_t i = 0; i < L.DirSectors * (SectorSize / DirEntrySize); ++i) {
        char *p = SectorPtr(L.DirStart) + qsizetype(i) * DirEntrySize;
        if (i < FEntries.size()) {
            WriteEntry(p, FEntries[i], i == 0, L.MiniStreamSize);
        } else {
            Put32(p + ent::Left, NoStream);
            Put32(p + ent::Right, NoStream);
            Put32(p + ent::Child, NoStream);
        }
    }
}

// FAT and DIFAT sectors mark themselves; the header lists the first FAT sectors, the
// DIFAT sectors the rest.
void Writer::WriteFat()
{
    // After WriteStreams, FNext is the first sector past the data, so the FAT begins there and the
    // DIFAT follows it.
    L.FatStart = FNext;
    L.DifatStart = L.FatStart + L.FatSectors;
    for (uint32_t i = 0; i < L.FatSectors; ++i)
        FFat[L.FatStart + i] = FatSect;
    for (uint32_t i = 0; i < L.DifatSectors; ++i)
        FFat[L.DifatStart + i] = DifSect;
    // The table is copied out only after the marks above are in FFat. Slots beyond the last sector
    // stay FreeSect.
    for (uint32_t i = 0; i < FFat.size(); ++i)
        Put32(SectorPtr(L.FatStart) + 4 * qsizetype(i), FFat[i]);
    for (uint32_t d = 0; d < L.DifatSectors; ++d) {
        char *p = SectorPtr(L.DifatStart + d);
        for (uint32_t i = 0; i < PerSector - 1; ++i) {
            // Slot 0 of the second DIFAT sector (d = 1) lists FAT sector number 109 + 127 = 236,
            // counted from 0.
            const uint32_t index = HeaderDifatCount + d * (PerSector - 1) + i;
            Put32(p + 4 * i, index < L.FatSectors ? L.FatStart + index : FreeSect);
        }
        Put32(p + 4 * (PerSector - 1), d + 1 < L.DifatSectors ? L.DifatStart + d + 1 : EndOfChain);
    }
}

void Writer::WriteHeader()
{
    char *h = FImage.data();
    std::memcpy(h, Signature, 8);
    Put16(h + hdr::MinorVersion, 0x003E);
    Put16(h + hdr::MajorVersion, 3);
    Put16(h + hdr::ByteOrder, 0xFFFE);
    Put16(h + hdr::SectorShift, 9);
    Put16(h + hdr::MiniSectorShift, 6);
    Put32(h + hdr::FatCount, L.FatSectors);
    Put32(h + hdr::FirstDir, L.DirStart);
    Put32(h + hdr::MiniCutoff, MiniStreamCutoff);
    // An absent table is recorded as EndOfChain, because 0 is a real sector number.
    Put32(h + hdr::FirstMiniFat, L.MiniFatSectors ? L.MiniFatStart : EndOfChain);
    Put32(h + hdr::MiniFatCount, L.MiniFatSectors);
    Put32(h + hdr::FirstDifat, L.DifatSectors ? L.DifatStart : EndOfChain);
    Put32(h + hdr::DifatCount, L.DifatSectors);
    for (int i = 0; i < HeaderDifatCount; ++i)
        Put32(h + hdr::Difat + 4 * i, uint32_t(i) < L.FatSectors ? L.FatStart + uint32_t(i) : FreeSect);
}

QByteArray Writer::Run()
{
    // The root must be entry 0: Collect numbers the other nodes from the vector's size, and
    // WriteDirectory treats index 0 as the root.
    FEntries.push_back(Entry{&FRoot});
    Collect(FRoot, 0);
    PlanLayout();
    WriteStreams();
    WriteDirectory();
    WriteFat();
    WriteHeader();
    return FImage;
}

} // namespace

// Searches direct children only and ignores case through CompareNames; returns nullptr if none
// matches.
std::shared_ptr<Node> Node::Find(const QString &name) const
{
    for (const auto &child : Children)
        if (CompareNames(child->Name, name) == 0)
            return child;
    return nullptr;
}

// Orders by length first and only then by upper-cased UTF-16 units, so "b" comes before "AA".
// Collect sorts siblings by this order, so changing it changes the trees written to files.
int CompareNames(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t ca = a[i].toUpper().unicode();
        const char16_t cb = b[i].toUpper().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

HRESULT Parse(const QByteArray &image, Node &root)
{
    return Reader(image).Run(root);
}

QByteArray Serialize(const Node &root)
{
    return Writer(root).Run();
}

} // namespace vel::cfb
