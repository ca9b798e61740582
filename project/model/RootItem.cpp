#include "project/model/RootItem.h"
#include "project/app/KRApp.h"
#include "project/app/KRConsts.h"
#include "project/items/Stgutils.h"
#include "project/model/ItemFactory.h"
#include "project/model/PasswordHash.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vel {

VEL_PUBLISHED(TRootItem) {}
VEL_PUBLISHED(TStdApplicationItem) {}

namespace {

QString CanonicalName(const QString &Name)
{
    const QFileInfo info(Name);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

bool SameProjectFile(const QString &A, const QString &B)
{
    return CanonicalName(A) == CanonicalName(B);
}

TRootItem::TRootItem()
{
    TRootItem::Initialize();
}

TRootItem::~TRootItem()
{
    if (Projects)
        Projects->removeOne(this);
}

void TRootItem::Initialize()
{
    TProjectItem::Initialize();
    Packages.clear();
    SetInstance(true);
    if (Projects && !Projects->contains(this))
        Projects->append(this);
}

QString TRootItem::ScriptLanguage() const
{
    return Language.isEmpty() ? DefaultScript : Language;
}

QStringList TRootItem::ReservedStreamNames() const
{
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
    SetCaption(ReadValue(QStringLiteral("Caption"), Variant(Caption())).AsString());
    Title = ReadValue(QStringLiteral("Title"), Variant(Caption())).AsString();
    Language = ReadValue(QStringLiteral("Language"), Variant(DefaultScript)).AsString();
    HelpFile = ReadValue(QStringLiteral("HelpFile"), Variant(QString())).AsString();
    ShowSplash = ReadValue(QStringLiteral("ShowSplash"), Variant(false)).AsBoolean();
    const QString packages = ReadValue(QStringLiteral("Packages"), Variant(QString())).AsString();
    Packages = packages.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
    ProjectProtect = ReadValue(QStringLiteral("ProjectProtect"), Variant(false)).AsBoolean();
    PasswordProtect = ReadValue(QStringLiteral("PasswordProtect"), Variant(QString())).AsString();
    HideTraceProtect = ReadValue(QStringLiteral("HideTraceProtect"), Variant(true)).AsBoolean();
    HideMainCheckBox = ReadValue(QStringLiteral("HideMainCheckBox"), Variant(false)).AsBoolean();
    SetAutoLoad(false);
}

void TRootItem::WriteAttributes()
{
    TProjectItem::WriteAttributes();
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
    const HRESULT hr = EnsureStorage();
    if (Failed(hr))
        return hr;
    SetCaption(NewCaption);
    WriteAttributes();
    Unlock();
    return hr;
}

} // namespace vel
