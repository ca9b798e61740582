// The table of type names external declarations may use: the standard ones and those packages add,
// looked up without regard to case.
#include "engine/builtins/RegisteredTypes.h"
#include "engine/registry/NativeThunks.h"
#include <QMap>
#include <memory>
#include <mutex>

namespace vel {
namespace {

// Keeps a process-wide map from case-folded type names to type descriptions, guarded by one mutex.
// Packages and the standard list both add entries through AddLocked, which leaves a name alone
// once it is present, so whichever registers first decides what the name means. The map is created
// by the first addition and dropped by FreeRegisteredTypes; in between, lookups return copies of
// the descriptions. Until something is registered, a lookup finds nothing.
struct TTypeTable {
    std::mutex Lock;
    // Keyed by the case-folded name; the stored pair keeps the name as registered.
    std::unique_ptr<QMap<QString, QPair<QString, TTypeDesc>>> Names;
    // Tells whether the standard names were added since the table was last freed. It is separate
    // from Names because packages may create the map before the standard names arrive.
    bool StandardDone = false;
};

TTypeTable &Table()
{
    static TTypeTable t;
    return t;
}

// Additions, removals and lookups must all build their key here, or a name stored in one case
// would not be found in another.
QString Key(const QString &Name) { return Name.toCaseFolded(); }

const TTypeInfo *MakeOwnType(TTypeKind Kind, const char *Name, TOrdType Ord = otSLong)
{
    // Nothing frees this object, so a description that points to it stays usable even after the
    // table is gone.
    auto *t = new TTypeInfo;  // type descriptions live for the process, like the predefined ones
    t->Kind = Kind;
    t->Name = QString::fromLatin1(Name);
    t->OrdType = Ord;
    return t;
}

// Pointer-sized: handles here are dlopen handles and addresses, never 32-bit numbers.
TTypeDesc HandleType() { return TTypeDesc::Number(TypeInfoPointer); }

QList<QPair<const char *, TTypeDesc>> StandardTypes()
{
    // Static, so these three are made on the first call and reused when the standard names are
    // registered again after FreeRegisteredTypes.
    static const TTypeInfo *boolType = MakeOwnType(tkInteger, "BOOL", otSLong);
    static const TTypeInfo *shortString = MakeOwnType(tkString, "ShortString");
    static const TTypeInfo *unknownType = MakeOwnType(tkInterface, "IUnknown");
    const TTypeDesc pchar = TTypeDesc::Number(TypeInfoPChar);
    const TTypeDesc u32 = TypeInfoCardinal();
    const TTypeDesc i32 = TypeInfoInteger();
    const TTypeDesc word = TypeInfoWord();
    const TTypeDesc handle = HandleType();
    // Enumerations and sets of the Windows units travel as their 32-bit values.
    const TTypeDesc enumeration = u32;
    // A repeated name, even in another case, would have no effect here: AddLocked keeps the first.
    // Keys are folded with toCaseFolded, so "DWORD" also answers for "dword".
    return {
        {"PChar", pchar}, {"PAnsiChar", pchar}, {"PWideChar", TTypeDesc::Number(TypeInfoPWideChar)},
        {"Array of const", TTypeDesc::Number(TypeInfoArrayOfConst)}, {"Pointer", TTypeDesc::Number(TypeInfoPointer)},
        {"Byte", TypeInfoByte()}, {"Word", word}, {"ShortInt", TypeInfoShortInt()}, {"LongWord", u32},
        {"Integer", i32}, {"Cardinal", u32}, {"WCHAR", TypeInfoWideChar()}, {"DWORD", u32}, {"BOOL", boolType},
        {"UCHAR", TypeInfoByte()}, {"SHORT", TypeInfoSmallInt()}, {"UINT", u32}, {"ULONG", u32}, {"LCID", u32},
        {"LANGID", word}, {"THandle", handle}, {"LONGLONG", TypeInfoInt64()}, {"TLargeInteger", TypeInfoInt64()},
        {"SID_NAME_USE", enumeration}, {"TAclInformationClass", enumeration},
        {"SECURITY_DESCRIPTOR_CONTROL", word}, {"AUDIT_EVENT_TYPE", enumeration}, {"TTokenType", enumeration},
        {"TTokenInformationClass", enumeration}, {"SECURITY_CONTEXT_TRACKING_MODE", TypeInfoBoolean()},
        {"SECURITY_INFORMATION", u32},
        // Pointer-sized, as wide as the addresses they often carry.
        {"WPARAM", TypeInfoInt64()}, {"LPARAM", TypeInfoInt64()}, {"LRESULT", TypeInfoInt64()},
        {"LOWORD", word}, {"LOBYTE", TypeInfoByte()},
        {"HWND", handle}, {"HHOOK", handle}, {"ATOM", word}, {"TAtom", word}, {"HGLOBAL", handle},
        {"HLOCAL", handle}, {"HGDIOBJ", handle}, {"HACCEL", handle}, {"HBITMAP", handle}, {"HBRUSH", handle},
        {"HCOLORSPACE", handle}, {"HDC", handle}, {"HGLRC", handle}, {"HDESK", handle},
        {"HENHMETAFILE", handle}, {"HFONT", handle}, {"HICON", handle}, {"HMENU", handle},
        {"HMETAFILE", handle}, {"HINST", handle}, {"HMODULE", handle}, {"HPALETTE", handle}, {"HPEN", handle},
        {"HRGN", handle}, {"HRSRC", handle}, {"HSTR", handle}, {"HTASK", handle}, {"HWINSTA", handle},
        {"HKL", handle}, {"HFILE", u32}, {"HCURSOR", handle}, {"COLORREF", u32}, {"TColorRef", u32},
        {"TComStateFlag", enumeration}, {"TComStateFlags", enumeration},
        {"_GET_FILEEX_INFO_LEVELS", enumeration}, {"TGetFileExInfoLevels", enumeration},
        {"GET_FILEEX_INFO_LEVELS", enumeration}, {"_FINDEX_INFO_LEVELS", enumeration},
        {"TFindexInfoLevels", enumeration}, {"FINDEX_INFO_LEVELS", enumeration},
        {"_FINDEX_SEARCH_OPS", enumeration}, {"TFindexSearchOps", enumeration},
        {"FINDEX_SEARCH_OPS", enumeration}, {"LCSCSTYPE", i32}, {"LCSGAMUTMATCH", i32},
        {"FXPT16DOT16", i32}, {"FXPT2DOT30", i32}, {"COLOR16", word}, {"HDWP", handle},
        {"TOwnerDrawState", enumeration}, {"HELPPOLY", u32}, {"LCTYPE", u32}, {"CALTYPE", u32},
        {"CALID", u32}, {"REGSAM", u32}, {"HKEY", handle}, {"ACCESS_MASK", u32},
        {"Char", TypeInfoChar()}, {"ShortString", shortString}, {"String", TypeInfoString()},
        {"WideChar", TypeInfoWideChar()}, {"AnsiString", TypeInfoString()},
        {"WideString", TypeInfoWideString()}, {"Single", TypeInfoSingle()}, {"Double", TypeInfoDouble()},
        {"Extended", TypeInfoExtended()}, {"Currency", TypeInfoCurrency()}, {"TDateTime", TypeInfoDateTime()},
        {"Variant", TypeInfoVariant()}, {"OleVariant", TypeInfoVariant()}, {"Boolean", TypeInfoBoolean()},
        {"TObject", TypeInfoOf<TObject *>()}, {"IUnknown", unknownType},
    };
}

// The caller must hold t.Lock. Taking it here would deadlock, since both callers already hold it
// for their whole loop.
void AddLocked(TTypeTable &t, const QString &Name, TTypeDesc Type)
{
    if (!t.Names)
        t.Names = std::make_unique<QMap<QString, QPair<QString, TTypeDesc>>>();
    // The key is folded but the pair stores Name as given: "HWnd" is filed under "hwnd" and keeps
    // its spelling.
    const QString key = Key(Name);
    if (!t.Names->contains(key))
        t.Names->insert(key, {Name, Type});
}

} // namespace

void DCRegisterType(const QStringList &Names, const QList<TTypeDesc> &Types)
{
    // Checked before the lock and before any addition, so a mismatch leaves the table unchanged
    // and the loop below can index both lists with i.
    if (Names.size() != Types.size())
        throw EInvalidArgument(QStringLiteral("DCRegisterType: %1 names but %2 types").arg(Names.size()).arg(Types.size()));
    TTypeTable &t = Table();
    // Held over the whole loop, so another thread sees either none or all of these names.
    std::lock_guard lock(t.Lock);
    for (qsizetype i = 0; i < Names.size(); ++i)
        AddLocked(t, Names[i], Types[i]);
}

// Names that are not in the table are passed over. Removing a standard name lasts until the table
// is freed, because StandardDone stays set and RegisterStandardTypes then returns early; a package
// can still register the name anew.
void DCUnregisterType(const QStringList &Names)
{
    TTypeTable &t = Table();
    std::lock_guard lock(t.Lock);
    if (!t.Names)
        return;
    for (const QString &n : Names)
        t.Names->remove(Key(n));
}

std::optional<TTypeDesc> LookupType(const QString &Name)
{
    TTypeTable &t = Table();
    std::lock_guard lock(t.Lock);
    if (!t.Names)
        return std::nullopt;
    auto it = t.Names->constFind(Key(Name));
    if (it == t.Names->constEnd())
        return std::nullopt;
    // The iterator gives the stored pair, whose second half is the description. It is copied into
    // the result while the lock is still held, so a later removal does not affect the caller.
    return it->second;
}

// Names that packages registered earlier keep their own types, as AddLocked does not overwrite.
void RegisterStandardTypes()
{
    TTypeTable &t = Table();
    std::lock_guard lock(t.Lock);
    if (t.StandardDone)
        return;
    t.StandardDone = true;
    for (const auto &[name, type] : StandardTypes())
        AddLocked(t, QString::fromLatin1(name), type);
}

void FreeRegisteredTypes()
{
    TTypeTable &t = Table();
    std::lock_guard lock(t.Lock);
    t.Names.reset();
    // Cleared together with the map; otherwise the next RegisterStandardTypes would return early
    // and leave the table without the standard names.
    t.StandardDone = false;
}

} // namespace vel
