// Any bytes given to the compound-file reader either parse or fail with a status; what
// parses writes back to an image that parses to the same tree. Besides raw inputs, the
// input also patches a valid file (offset, byte pairs), which reaches the deep checks.
#include "platform/storage/CompoundFile.h"
#include "platform/storage/StgErrors.h"
#include <cstdint>
#include <cstdlib>

namespace {
using vel::cfb::Node;

bool SameTree(const Node &a, const Node &b)
{
    if (a.IsStorage != b.IsStorage || a.Data != b.Data || !(a.Clsid == b.Clsid) || a.Children.size() != b.Children.size())
        return false;
    for (const auto &child : a.Children) {
        const auto other = b.Find(child->Name);
        if (!other || !SameTree(*child, *other))
            return false;
    }
    return true;
}

std::shared_ptr<Node> Add(Node &parent, const char *name, bool storage, qsizetype size)
{
    auto n = std::make_shared<Node>();
    n->Name = QString::fromLatin1(name);
    n->IsStorage = storage;
    n->Data = QByteArray(size, 'x');
    n->Parent = &parent;
    parent.Children.push_back(n);
    return n;
}

const QByteArray &Seed()
{
    static const QByteArray image = [] {
        Node root;
        root.IsStorage = true;
        Add(root, "Name", false, 10);
        Add(root, "RCDATA", false, 5000);
        auto form = Add(root, "Form1", true, 0);
        Add(*form, "SCRIPT", false, 70);
        Add(*form, "Index", false, 6);
        Add(*Add(*form, "Folder", true, 0), "X", false, 0);
        return vel::cfb::Serialize(root);
    }();
    return image;
}

void Check(const QByteArray &image)
{
    Node root;
    if (vel::Failed(vel::cfb::Parse(image, root)))
        return;
    Node again;
    if (vel::Failed(vel::cfb::Parse(vel::cfb::Serialize(root), again)) || !SameTree(root, again))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Check(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QByteArray patched = Seed();
    for (size_t i = 0; i + 2 < size; i += 3) {
        const size_t offset = (size_t(data[i]) << 8 | data[i + 1]) % size_t(patched.size());
        patched[qsizetype(offset)] = char(data[i + 2]);
    }
    if (size % 7 == 3)
        patched.truncate(qsizetype((size * 131) % size_t(patched.size())));
    Check(patched);
    return 0;
}
