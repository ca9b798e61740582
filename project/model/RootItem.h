#pragma once
// The root of a project: the project file itself, with the application's title, help file,
// script language, package lines and start-up flags. TStdApplicationItem is the root of
// an application (its component is the main form), TRootItem alone that of a library.
#include "project/model/ProjectItem.h"

namespace vel {

class TRootItem : public TProjectItem {
    VEL_CLASS(TRootItem, TProjectItem)

public:
    TRootItem();
    ~TRootItem() override;

    const QString &FileName() const { return FFileName; }
    void SetFileName(const QString &Value) { FFileName = Value; }
    QString Title;
    QString HelpFile;
    QString Language;
    QStringList Packages;
    bool ShowSplash = false;
    bool HideTraceProtect = true;
    bool ProjectProtect = false;
    // Typed text while edited; stored only as its salted hash.
    QString PasswordProtect;
    bool HideMainCheckBox = false;
    void SetPackages(const QStringList &Lines) { Packages = Lines; }

    void Initialize() override;
    TProjectItem *GetRoot() const override { return const_cast<TRootItem *>(this); }
    QString ScriptLanguage() const override;
    QStringList ReservedStreamNames() const override;
    HRESULT OpenStorage() override;
    HRESULT CreateStorage() override;
    int InitMetaInfo() override;
    void LoadAttributes() override;
    void WriteAttributes() override;
    HRESULT Rename(const QString &NewCaption) override;
    HRESULT Delete() override { return E_NOTIMPL; }

private:
    QString FFileName;
};

// Whether two names are one project file, as the file system sees them: canonical paths
// (links and "." resolved) compared case-sensitively.
bool SameProjectFile(const QString &A, const QString &B);

class TStdApplicationItem : public TRootItem {
    VEL_CLASS(TStdApplicationItem, TRootItem)
};

} // namespace vel
