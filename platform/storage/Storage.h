#pragma once
// Structured storage: a compound file holds a tree of storages (folders) and streams
// (byte sequences). Our own implementation of the compound-file format behind interfaces
// shaped like the COM ones: every operation returns an HRESULT (STG_E_* on failure).
//
// Semantics kept from COM structured storage:
// - element names are at most 31 characters, not empty and without / \ : ! (STG_E_INVALIDNAME);
//   names compare without regard to case;
// - elements are opened exclusively: an element that is open cannot be opened again,
//   renamed, moved or replaced (STG_E_ACCESSDENIED); a destroyed element's open objects
//   answer STG_E_REVERTED;
// - changes take effect in the open file at once (direct mode) and reach the disk when the
//   root storage commits, or when the last object of a modified file is released;
//   with STGM_TRANSACTED, releasing without a commit drops the changes instead.
// The disk is only ever written as a whole new file that replaces the old one by rename,
// so an interrupted save leaves the previous file as it was.
#include "platform/com/ComPtr.h"
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"
#include "platform/storage/StgErrors.h"
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace vel {

// 100-nanosecond intervals since 1 January 1601 (UTC).
using FILETIME = uint64_t;
FILETIME FileTimeNow();
QDateTime FileTimeToDateTime(FILETIME ft);   // UTC; invalid for 0
FILETIME DateTimeToFileTime(const QDateTime &dt);

// Access and sharing modes.
enum : uint32_t {
    STGM_READ = 0x00000000,
    STGM_WRITE = 0x00000001,
    STGM_READWRITE = 0x00000002,
    STGM_SHARE_DENY_NONE = 0x00000040,
    STGM_SHARE_DENY_READ = 0x00000030,
    STGM_SHARE_DENY_WRITE = 0x00000020,
    STGM_SHARE_EXCLUSIVE = 0x00000010,
    STGM_DIRECT = 0x00000000,
    STGM_TRANSACTED = 0x00010000,
    STGM_FAILIFTHERE = 0x00000000,
    STGM_CREATE = 0x00001000,
};
inline constexpr uint32_t STGM_ACCESS_MASK = 0x3;
inline constexpr uint32_t STGM_SHARE_MASK = 0x70;

enum : uint32_t { STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_LOCKBYTES = 3, STGTY_PROPERTY = 4 };
enum : uint32_t { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1 };
enum : uint32_t { STGC_DEFAULT = 0 };
enum : uint32_t { STGMOVE_MOVE = 0, STGMOVE_COPY = 1 };
enum : uint32_t { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };

// Statistics of a storage or stream.
struct STATSTG {
    QString pwcsName;     // element name; the file name for a root storage
    uint32_t type = 0;    // STGTY_*
    uint64_t cbSize = 0;  // stream size; 0 for storages
    FILETIME mtime = 0;
    FILETIME ctime = 0;
    FILETIME atime = 0;
    uint32_t grfMode = 0;
    uint32_t grfLocksSupported = 0;
    CLSID clsid;
    uint32_t grfStateBits = 0;
};

struct ISequentialStream : IUnknown {
    using Base = IUnknown;
    static constexpr TGUID IID = MakeGUID("{0C733A30-2A1C-11CE-ADE5-00AA0044773A}");
    // Reads up to cb bytes; *read (when given) receives the count actually read.
    virtual HRESULT Read(void *buffer, uint32_t cb, uint32_t *read) = 0;
    virtual HRESULT Write(const void *buffer, uint32_t cb, uint32_t *written) = 0;
};

struct IStream : ISequentialStream {
    using Base = ISequentialStream;
    static constexpr TGUID IID = MakeGUID("{0000000C-0000-0000-C000-000000000046}");
    virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t *newPosition) = 0;
    virtual HRESULT SetSize(uint64_t newSize) = 0;
    virtual HRESULT CopyTo(IStream *dest, uint64_t cb, uint64_t *read, uint64_t *written) = 0;
    virtual HRESULT Commit(uint32_t flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT Stat(STATSTG *stat, uint32_t flags) = 0;
    virtual HRESULT Clone(IStream **out) = 0;
};

struct IEnumSTATSTG : IUnknown {
    using Base = IUnknown;
    static constexpr TGUID IID = MakeGUID("{0000000D-0000-0000-C000-000000000046}");
    // S_OK when celt elements were fetched, S_FALSE when fewer.
    virtual HRESULT Next(uint32_t celt, STATSTG *elements, uint32_t *fetched) = 0;
    virtual HRESULT Skip(uint32_t celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSTATSTG **out) = 0;
};

struct IStorage : IUnknown {
    using Base = IUnknown;
    static constexpr TGUID IID = MakeGUID("{0000000B-0000-0000-C000-000000000046}");
    // STGM_CREATE replaces an element of that name; without it an existing name fails
    // with STG_E_FILEALREADYEXISTS.
    virtual HRESULT CreateStream(const QString &name, uint32_t mode, IStream **out) = 0;
    virtual HRESULT OpenStream(const QString &name, uint32_t mode, IStream **out) = 0;
    virtual HRESULT CreateStorage(const QString &name, uint32_t mode, IStorage **out) = 0;
    virtual HRESULT OpenStorage(const QString &name, uint32_t mode, IStorage **out) = 0;
    // Copies every element, the class id and the state bits into dest; elements of the
    // same name are replaced (storages are merged).
    virtual HRESULT CopyTo(IStorage *dest) = 0;
    // Moves (STGMOVE_MOVE) or copies (STGMOVE_COPY) one element into dest as newName,
    // replacing an element of that name.
    virtual HRESULT MoveElementTo(const QString &name, IStorage *dest, const QString &newName, uint32_t flags) = 0;
    virtual HRESULT Commit(uint32_t flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT EnumElements(IEnumSTATSTG **out) = 0;
    virtual HRESULT DestroyElement(const QString &name) = 0;
    virtual HRESULT RenameElement(const QString &oldName, const QString &newName) = 0;
    // Null pointers leave a time unchanged; an empty name sets this storage's times.
    virtual HRESULT SetElementTimes(const QString &name, const FILETIME *ctime, const FILETIME *atime,
                                    const FILETIME *mtime) = 0;
    virtual HRESULT SetClass(const CLSID &clsid) = 0;
    virtual HRESULT SetStateBits(uint32_t bits, uint32_t mask) = 0;
    virtual HRESULT Stat(STATSTG *stat, uint32_t flags) = 0;
};

// Creates a compound file (STGM_CREATE replaces an existing one; without it an existing file
// fails with STG_E_FILEALREADYEXISTS). The new file is on disk when this returns.
HRESULT StgCreateDocfile(const QString &fileName, uint32_t mode, IStorage **out);
// Opens a compound file. STG_E_FILENOTFOUND, STG_E_ACCESSDENIED (no write access to the file
// or its folder for STGM_READWRITE), STG_E_SHAREVIOLATION (open elsewhere),
// STG_E_INVALIDHEADER (not a compound file), STG_E_DOCFILECORRUPT.
HRESULT StgOpenStorage(const QString &fileName, uint32_t mode, IStorage **out);
// S_OK for a compound file, S_FALSE for another file, STG_E_FILENOTFOUND when missing.
HRESULT StgIsStorageFile(const QString &fileName);

// The checks of the format's element names: S_OK or STG_E_INVALIDNAME.
HRESULT StgCheckName(const QString &name);

// Reads a whole stream from its start (convenience for callers and tests).
HRESULT StgReadAll(IStream *stream, QByteArray &data);

} // namespace vel
