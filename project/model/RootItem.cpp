// TRootItem and TStdApplicationItem: the project file's root with title, help file, language,
// packages and start-up flags.
#include "project/model/RootItem.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "project/app/KRApp.h"
#include "project/app/PackageConfig.h"
#include "project/forms/MainFrm.h"
#include "project/model/Projects.h"
#include "project/app/KRConsts.h"
#include "project/storage/Stgutils.h"
#include "project/model/ItemFactory.h"
#include "project/model/PasswordHash.h"
#include "project/model/ItemDialogs.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vel {

// Nothing is published beyond what the base class gives: the attributes below travel as named
// values through LoadAttributes and WriteAttributes.
VEL_PUBLISHED(TRootItem) {}
VEL_PUBLISHED(TStdApplicationItem) {}

namespace {

// Qt gives an empty canonical path for a file that does not exist, so two missing files would
// compare equal; the cleaned absolute path stands in. From /p, "a/../shop.vapp" and "shop.vapp"
// both become "/p/shop.vapp" even before the file is made.
QString CanonicalName(const QString &Name)
{
    const QFileInfo info(Name);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

void TRootItem::SetFileName(const QString &Value)
{
    // An empty name stays empty: Qt leaves the absolute path of an empty name undefined.
    FFileName = Value.isEmpty() ? Value : QDir::cleanPath(QFileInfo(Value).absoluteFilePath());
}

bool SameProjectFile(const QString &A, const QString &B)
{
    return CanonicalName(A) == CanonicalName(B);
}

// The root as the base forms see it.
class TRootItem::TLink final : public IKRProjectRoot {
public:
    explicit TLink(TRootItem *Root) : FRoot(Root) {}
    void SetInstance(bool Value) override { FRoot->SetInstance(Value); }
    void Release() override { FRoot->Release(); }
    QString Title() const override { return FRoot->Title; }
    QString HelpFile() const override { return FRoot->HelpFile; }
    QString FileName() const override { return FRoot->FileName(); }
    TComponent *Component() const override { return FRoot->VCLObject(); }
    void ShowAboutBox() override { FRoot->ShowAboutBox(); }

private:
    TRootItem *FRoot;
};

namespace {

// Deleter of FPackageConfig. The objects attached to the lines go first, while the list that leads
// to them still exists.
void FreePackageConfig(TStringList *List)
{
    ClearPackageInfo(List);
    delete List;
}

} // namespace

// The link stores only the pointer, so it can take this before construction ends. The call to
// Initialize names its class because virtual dispatch in a constructor does not reach a derived
// override; it enters the root in Projects at once.
TRootItem::TRootItem() : FPackageConfig(new TStringList, FreePackageConfig), FLink(std::make_unique<TLink>(this))
{
    TRootItem::Initialize();
}

TRootItem::~TRootItem()
{
    // Leaving the list here is what lets a loop that deletes Projects->last() come to an end. The
    // list itself may be null.
    if (Projects)
        Projects->removeOne(this);
    CloseIniFile();
}

IKRProjectRoot *TRootItem::RootLink() const
{
    return FLink.get();
}

QString TRootItem::IniFileName() const
{
    // Only the last suffix is replaced: "/p/shop.v2.vapp" gives "/p/shop.v2.ini".
    const QFileInfo info(FFileName);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".ini");
}

void TRootItem::CreateIniFile()
{
    // Plain assignment would build the new object while the old one still lives; closing first
    // keeps one per root at a time.
    CloseIniFile();
    FIniFile = std::make_unique<TMemIniFile>(IniFileName());
}

void TRootItem::LoadPackageConfig()
{
    // IniFileName follows FFileName, so the file name must be set before. Lines that
    // LoadAttributes read from the project file are replaced.
    LoadProjectConfig(IniFileName(), FPackageConfig.get());
    Packages = FPackageConfig->ToStringList();
}

HRESULT TRootItem::Init()
{
    const HRESULT hr = TProjectItem::Init();
    // The companion file is opened only for a root that came up; after a failure IniFile() stays
    // as it was. Load does the same.
    if (Succeeded(hr))
        CreateIniFile();
    return hr;
}

HRESULT TRootItem::Load()
{
    const HRESULT hr = TProjectItem::Load();
    if (Succeeded(hr))
        CreateIniFile();
    return hr;
}

void TRootItem::Unload()
{
    CloseIniFile();
    // Only the entry objects go; the plain lines in Packages are not touched here.
    ClearPackageInfo(FPackageConfig.get());
    TProjectItem::Unload();
}

TProjectItem *TRootItem::CreateNew()
{
    // Without the true, LoadProject would hand back this very root, as it is open under the same
    // name. Null is passed on when the file cannot be opened.
    TRootItem *root = LoadProject(FFileName, true);
    if (root)
        root->SetInstance(true);
    return root;
}

HRESULT TRootItem::SaveAs(const QString &NewFileName)
{
    // The entries are read while FFileName still names the old companion file; after the change of
    // name they are written beside the new one.
    LoadPackageConfig();
    HRESULT hr = Save();
    if (Succeeded(hr))
        hr = SaveChildren();
    // For the same file the save above was the whole task, and going on would replace the file
    // that is to be copied. A failed save ends here too, before the target is touched.
    if (SameProjectFile(NewFileName, FFileName) || Failed(hr))
        return hr;
    // A file already there is replaced, not merged into.
    ComPtr<IStorage> target;
    if (Failed(hr = CreateRootStorage(NewFileName, target)))
        return hr;
    if (Failed(hr = EnsureStorage()))
        return hr;
    // The class ID tells a later open which item class to make for the root. Commit comes last,
    // since a transacted storage drops uncommitted changes when it is released.
    hr = FStorage->CopyTo(target.Get());
    if (Succeeded(hr))
        hr = target->SetClass(ClassID());
    if (Succeeded(hr))
        hr = target->Commit(STGC_DEFAULT);
    // Both storages are let go before the result is looked at, so a failed copy leaves neither
    // held. The root then keeps its old name, though the target may already have been replaced.
    target.Reset();
    Unlock();
    if (Failed(hr))
        return hr;
    // The name changes first because IniFileName is derived from it. A loaded root still holds the
    // old companion file open and must be moved to the new one.
    SetFileName(NewFileName);
    SaveProjectConfig(IniFileName(), FPackageConfig.get());
    if (Loaded())
        CreateIniFile();
    return S_OK;
}

void TRootItem::ShowAboutBox()
{
    if (const auto show = ItemDialogs().About)
        show(this);
}

int TRootItem::EditProps()
{
    // The dialog is optional, and 0 comes back whether or not one was shown.
    if (const auto show = ItemDialogs().ProjectProps)
        show(this);
    return 0;
}

HRESULT TStdApplicationItem::Load()
{
    const HRESULT hr = TRootItem::Load();
    // The form learns its project only after a successful load; a component that is no TMainForm
    // is passed over.
    if (Succeeded(hr))
        if (auto *form = dynamic_cast<TMainForm *>(VCLObject()))
            form->SetProject(RootLink());
    return hr;
}

bool TStdApplicationItem::GetIsMainForm() const
{
    // The component is tested first so that two nulls do not match, and the application's
    // existence before Application is used. The cast brings both sides to the same base pointer
    // for the comparison.
    return VCLObject() && TApplicationRef::Exists() &&
           static_cast<TComponent *>(Application->MainForm()) == VCLObject();
}

int TStdApplicationItem::Run()
{
    Application->SetTitle(Title);
    Application->SetHelpFile(HelpFile);
    const TItemDialogs &dialogs = ItemDialogs();
    if (ShowSplash && dialogs.ShowSplash)
        dialogs.ShowSplash(this);
    // Runs on each way out, an exception from the script included. On the normal way that is after
    // the form is shown, so the splash covers the whole start. It also runs when no splash was
    // shown.
    auto hideSplash = qScopeGuard([&dialogs] {
        if (dialogs.HideSplash)
            dialogs.HideSplash();
    });
    const int status = TRootItem::Run();
    // A status other than 0 leaves the form neither activated nor shown. With ShowMainForm off it
    // is activated but stays hidden.
    if (status == 0)
        if (auto *form = dynamic_cast<TMainForm *>(VCLObject())) {
            form->ActivateMainForm();
            if (Application->ShowMainForm())
                form->Show();
        }
    return status;
}

void TRootItem::Initialize()
{
    TProjectItem::Initialize();
    Packages.clear();
    SetInstance(true);
    // Initialize can run again on a live root, so the check keeps it in the list once.
    if (Projects && !Projects->contains(this))
        Projects->append(this);
}

QString TRootItem::ScriptLanguage() const
{
    return Language.isEmpty() ? DefaultScript : Language;
}

QStringList TRootItem::ReservedStreamNames() const
{
    // These are the names WriteAttributes stores under; a new attribute needs its entry here,
    // there and in LoadAttributes.
    return TProjectItem::ReservedStreamNames() +
           QStringList{QStringLiteral("Title"),          QStringLiteral("Caption"),
                       QStringLiteral("HelpFile"),       QStringLiteral("Language"),
                       QStringLiteral("Packages"),       QStringLiteral("ShowSplash"),
                       QStringLiteral("ProjectProtect"), QStringLiteral("PasswordProtect"),
                       QStringLiteral("HideTraceProtect"), QStringLiteral("HideMainCheckBox")};
}

HRESULT TRootItem::OpenStorage()
{
    return OpenRootStorage(FFileName, FStorage);
}

HRESULT TRootItem::CreateStorage()
{
    return CreateRootStorage(FFileName, FStorage);
}

int TRootItem::InitMetaInfo()
{
    // Cleared first, so a second call starts over instead of adding the values again.
    ClearMetaInfo();
    AddValue(QStringLiteral("Company"), KRConsts::SCopmanyName, Variant(SCompany));
    AddValue(QStringLiteral("Author"), KRConsts::SDeveloperName, Variant(SUserName));
    AddValue(QStringLiteral("Version"), KRConsts::SVersion, Variant(QStringLiteral("1.0 beta")));
    AddValue(QStringLiteral("ProductName"), KRConsts::SProductName, Variant(KRConsts::SProductName));
    AddValue(QStringLiteral("ReleaseYear"), KRConsts::SReleaseYear, Variant(QStringLiteral("2013")));
    AddValue(QStringLiteral("ProductInfo"), KRConsts::SProductInfo, Variant(KRConsts::SInProgress));
    return 0;
}

void TRootItem::LoadAttributes()
{
    TProjectItem::LoadAttributes();
    // Caption comes before Title because it is Title's default: a file with the caption "Shop" and
    // no title gets the title "Shop".
    SetCaption(ReadValue(QStringLiteral("Caption"), Variant(Caption())).AsString());
    Title = ReadValue(QStringLiteral("Title"), Variant(Caption())).AsString();
    Language = ReadValue(QStringLiteral("Language"), Variant(DefaultScript)).AsString();
    HelpFile = ReadValue(QStringLiteral("HelpFile"), Variant(QString())).AsString();
    ShowSplash = ReadValue(QStringLiteral("ShowSplash"), Variant(false)).AsBoolean();
    const QString packages = ReadValue(QStringLiteral("Packages"), Variant(QString())).AsString();
    // "\r\n" stands first in the pattern so that the pair counts as one break. "a\r\n\r\nb" gives
    // the two lines "a" and "b"; blank lines are dropped.
    Packages = packages.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
    ProjectProtect = ReadValue(QStringLiteral("ProjectProtect"), Variant(false)).AsBoolean();
    PasswordProtect = ReadValue(QStringLiteral("PasswordProtect"), Variant(QString())).AsString();
    // The one flag that is on when the file lacks it.
    HideTraceProtect = ReadValue(QStringLiteral("HideTraceProtect"), Variant(true)).AsBoolean();
    HideMainCheckBox = ReadValue(QStringLiteral("HideMainCheckBox"), Variant(false)).AsBoolean();
    // Comes after the base class has read its attributes, so a root ends with auto-load off
    // whatever was stored.
    SetAutoLoad(false);
}

void TRootItem::WriteAttributes()
{
    TProjectItem::WriteAttributes();
    // Converts the member itself, so the typed text is gone from memory's copy after a save. After
    // a load the member holds the stored form already, so this call gets both kinds of input.
    PasswordProtect = StoredPasswordForm(PasswordProtect);
    WriteValue(QStringLiteral("Title"), Variant(Title));
    WriteValue(QStringLiteral("Caption"), Variant(Caption()));
    WriteValue(QStringLiteral("HelpFile"), Variant(HelpFile));
    WriteValue(QStringLiteral("Language"), Variant(Language));
    WriteValue(QStringLiteral("Packages"), Variant(Packages.join(QLatin1String("\r\n"))));
    WriteValue(QStringLiteral("ShowSplash"), Variant(ShowSplash));
    WriteValue(QStringLiteral("ProjectProtect"), Variant(ProjectProtect));
    WriteValue(QStringLiteral("PasswordProtect"), Variant(PasswordProtect));
    WriteValue(QStringLiteral("HideTraceProtect"), Variant(HideTraceProtect));
    WriteValue(QStringLiteral("HideMainCheckBox"), Variant(HideMainCheckBox));
}

HRESULT TRootItem::Rename(const QString &NewCaption)
{
    // The storage is opened first so that a failure leaves the caption as it was. Unlock below is
    // its counterpart.
    const HRESULT hr = EnsureStorage();
    if (Failed(hr))
        return hr;
    SetCaption(NewCaption);
    WriteAttributes();
    Unlock();
    return hr;
}

} // namespace vel
