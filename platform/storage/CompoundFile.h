#pragma once
// The compound-file format: a file image to a tree of storages and streams and back.
// Reading checks every sector chain, directory link and size against the file, so a
// damaged or hostile file gives STG_E_DOCFILECORRUPT and never reads out of bounds.
// Writing produces version 3 files (512-byte sectors, small streams in the mini stream).
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace vel::cfb {

struct Node {
    QString Name;
    bool IsStorage = false;
    TGUID Clsid;
    uint32_t StateBits = 0;
    uint64_t CreationTime = 0;   // FILETIME
    uint64_t ModifiedTime = 0;
    QByteArray Data;             // streams only
    std::vector<std::shared_ptr<Node>> Children;   // storages only, in no particular order

    // Run-time state of the open file (not stored).
    Node *Parent = nullptr;
    int OpenCount = 0;
    bool Reverted = false;

    std::shared_ptr<Node> Find(const QString &name) const;
};

// Storages nest at most this deep below the root; deeper files are refused as damaged,
// so the writer refuses to make them.
inline constexpr int MaxStorageDepth = 256;

// The format's name order: shorter names first, then by upper-cased UTF-16 units.
int CompareNames(const QString &a, const QString &b);

// Parses a file image into root (a storage named "Root Entry" in the file).
// S_OK, STG_E_INVALIDHEADER (not a compound file) or STG_E_DOCFILECORRUPT.
HRESULT Parse(const QByteArray &image, Node &root);

// The file image of the tree below root. Streams must be shorter than 4 GiB.
QByteArray Serialize(const Node &root);

} // namespace vel::cfb
