/*
 * Opens, fills and reads back compound files for the tests, and turns both this library's results
 * and those of a Python script into values that can be compared. Storage calls check their HRESULT
 * inside the helper, so a test passes the returned pointer straight on to the next one. A failed
 * EXPECT records the failure but still returns, so callers can receive a null pointer or empty
 * data. Elements open exclusively, so a pointer kept by a test blocks a second open of the same
 * element.
 */
#pragma once
// Helpers of the storage tests: short forms of the storage calls and the outside tools.
#include "platform/testing/RunProgram.h"
#include "platform/rtl/SysUtils.h"
#include "platform/storage/Storage.h"
#include "platform/storage/tests/Unprivileged.h"
#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace vel::test {

inline constexpr uint32_t RW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
inline constexpr uint32_t RO = STGM_READ | STGM_SHARE_EXCLUSIVE;

inline ComPtr<IStorage> CreateFile(const QString &path)
{
    ComPtr<IStorage> stg;
    EXPECT_EQ(StgCreateDocfile(path, RW | STGM_CREATE, stg.Put()), S_OK) << path.toStdString();
    return stg;
}

inline ComPtr<IStorage> OpenFile(const QString &path, uint32_t mode = RW)
{
    ComPtr<IStorage> stg;
    EXPECT_EQ(StgOpenStorage(path, mode, stg.Put()), S_OK) << path.toStdString();
    return stg;
}

// With create set, STGM_CREATE replaces a storage already under that name, so its old contents are
// lost; pass false to reach an existing one.
inline ComPtr<IStorage> SubStorage(IStorage *parent, const QString &name, bool create = false)
{
    ComPtr<IStorage> stg;
    const HRESULT hr = create ? parent->CreateStorage(name, RW | STGM_CREATE, stg.Put())
                              : parent->OpenStorage(name, RW, stg.Put());
    EXPECT_EQ(hr, S_OK) << name.toStdString();
    return stg;
}

// Returns void because ASSERT_* needs it; a failed ASSERT leaves only this function, and the
// calling test runs on.
inline void PutStream(IStorage *stg, const QString &name, const QByteArray &data)
{
    ComPtr<IStream> s;
    ASSERT_EQ(stg->CreateStream(name, RW | STGM_CREATE, s.Put()), S_OK) << name.toStdString();
    uint32_t written = 0;
    ASSERT_EQ(s->Write(data.constData(), uint32_t(data.size()), &written), S_OK);
    ASSERT_EQ(written, uint32_t(data.size()));
}

inline QByteArray GetStream(IStorage *stg, const QString &name)
{
    ComPtr<IStream> s;
    EXPECT_EQ(stg->OpenStream(name, RO, s.Put()), S_OK) << name.toStdString();
    QByteArray data;
    // Without this check a failed open would go on to read through a null stream.
    if (s) {
        EXPECT_EQ(StgReadAll(s.Get(), data), S_OK);
    }
    return data;
}

inline CLSID ClassOf(IStorage *stg)
{
    STATSTG st;
    EXPECT_EQ(stg->Stat(&st, STATFLAG_NONAME), S_OK);
    return st.clsid;
}

inline QStringList ElementNames(IStorage *stg)
{
    ComPtr<IEnumSTATSTG> e;
    EXPECT_EQ(stg->EnumElements(e.Put()), S_OK);
    QStringList names;
    STATSTG st;
    // Asking for one element at a time makes S_FALSE mark the end; an error code also ends the
    // loop, leaving a shorter list.
    while (e && e->Next(1, &st, nullptr) == S_OK)
        names << st.pwcsName;
    return names;
}

// olefile's view of a file: {"root_clsid", "entries": {path: {type, clsid | size, hex}}}.
inline QJsonObject OleDump(const QString &path)
{
    const test::TProgramRun run =
        test::RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VEL_STORAGE_TEST_DIR "/oledump.py"), path});
    EXPECT_TRUE(run.Finished);
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    return QJsonDocument::fromJson(run.Out).object();
}

// How the dump shows stream bytes: hex up to 64 bytes, else the SHA-256 in hex.
inline QString DumpHex(const QByteArray &data)
{
    // 64 bytes give 128 hex digits, while 65 bytes give the 64 digits of a hash.
    return data.size() <= 64 ? QString::fromLatin1(data.toHex())
                             : QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// olefile's form of a class id: upper-case, no braces; empty for the null id.
inline QString OleClsid(const CLSID &id)
{
    if (id.IsNull())
        return {};
    // The braced form has 38 characters; skipping the first and taking 36 drops both braces.
    return GUIDToString(id).mid(1, 36);
}

} // namespace vel::test
