#pragma once
// The root of a project: the project file itself, with the application's title, help file,
// script language, package lines and start-up flags. TStdApplicationItem is the root of
// an application (its component is the main form), TRootItem alone that of a library.
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "project/model/ProjectItem.h"

namespace vel {

class TRootItem : public TProjectItem {
    VEL_CLASS(TRootItem, TProjectItem)

public:
    TRootItem();
    ~TRootItem() override;

    const QString &FileName() const { return FFileName; }
    // Kept absolute: a name relative to the current folder would change meaning with it.
    void SetFileName(const QString &Value);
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
    // The companion file's package entries (TPackageInfo objects) while the root lives.
    TStrings *PackageConfig() const { return FPackageConfig.get(); }
    // Reads the companion file's entries; Packages takes their lines.
    void LoadPackageConfig();
    // The companion configuration file (project file name with ".ini").
    QString IniFileName() const;
    TMemIniFile *IniFile() const { return FIniFile.get(); }
    void CreateIniFile();
    void CloseIniFile() { FIniFile.reset(); }
    // What the base forms see of the root (a main form is told its project through it).
    IKRProjectRoot *RootLink() const;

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
    // The project properties dialog.
    int EditProps() override;
    HRESULT Init() override;
    HRESULT Load() override;
    void Unload() override;
    // Opens the same file again as a further root.
    TProjectItem *CreateNew() override;
    // Saves the project and, for another name, writes it there and goes on with that file.
    virtual HRESULT SaveAs(const QString &NewFileName);
    // The about box of the application (its "ABOUT" stream when stored).
    void ShowAboutBox();

private:
    class TLink;
    QString FFileName;
    std::unique_ptr<TMemIniFile> FIniFile;
    std::unique_ptr<TStringList, void (*)(TStringList *)> FPackageConfig;
    std::unique_ptr<TLink> FLink;
};

// Whether two names are one project file, as the file system sees them: canonical paths
// (links and "." resolved) compared case-sensitively.
bool SameProjectFile(const QString &A, const QString &B);

class TStdApplicationItem : public TRootItem {
    VEL_CLASS(TStdApplicationItem, TRootItem)

public:
    // Tells the main form its project.
    HRESULT Load() override;
    // Title and help file to the application, splash, then the main form is activated and shown.
    int Run() override;
    bool GetIsMainForm() const;
};

} // namespace vel
