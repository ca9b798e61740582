#pragma once
// What scripts may use of the project model: the item classes with their members, the item
// state constants, the open projects on the application object, the project's companion
// file and the editor's code templates.
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/rtl/IniFiles.h"
#include "platform/vcl/Published.h"

namespace vel {

class TRootItem;

// Registers the model's script members once (the model's start runs it).
void KRItemsRegisterScript();
// Removes the routines, constants, classes and templates again (properties stay with the
// registry until it ends).
void KRItemsUnregisterScript();

// Opens a project (an open one of the same file unless New) and gives its root's interface;
// nil when there is nothing to open.
ComPtr<IDispatch> LoadProjectFile(const QString &ProjectFileName, bool New);

// A root's companion configuration file as scripts hold it: it finds its root by handle, so
// a script that keeps it after the project is closed gets an error.
class TProjectIniFile : public TPersistent {
    VEL_CLASS(TProjectIniFile, TPersistent)

public:
    explicit TProjectIniFile(quint32 RootHandle) : FRootHandle(RootHandle) {}

    QString ReadString(const QString &Section, const QString &Ident, const QString &Default);
    int ReadInteger(const QString &Section, const QString &Ident, int Default);
    bool ReadBool(const QString &Section, const QString &Ident, bool Default);
    void WriteString(const QString &Section, const QString &Ident, const QString &Value);
    void WriteInteger(const QString &Section, const QString &Ident, int Value);
    void WriteBool(const QString &Section, const QString &Ident, bool Value);
    bool SectionExists(const QString &Section);
    bool ValueExists(const QString &Section, const QString &Ident);
    void DeleteKey(const QString &Section, const QString &Ident);
    void EraseSection(const QString &Section);
    void UpdateFile();
    QString FileName();

private:
    TMemIniFile &File();
    quint32 FRootHandle;
};

// The root's script object for its companion file (one per root while the root lives).
TProjectIniFile *ProjectIniFileOf(TRootItem *Root);

} // namespace vel
