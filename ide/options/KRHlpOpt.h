#pragma once
// Help files: the IDE's help contents file and the further contents files merged into it
// (":Base", ":Title", ":Index", ":include" lines), the list of added files kept in the
// [HELP] section of the IDE settings file, and the options page "Справка" (`TKRHlpOptForm`).
#include "ide/options/OptionFramework.h"
#include "platform/forms/DialogComponents.h"
#include "platform/forms/Menus.h"
#include "project/dialogs/ItemViews.h"

namespace vel {

class TMemIniFile;

// The folder "../Help/" beside the executable's folder, full, with a trailing "/"; set by
// KRHlpOptInitialize, cleared by KRHlpOptFinalize.
extern QString HelpDir;
// Unit start: HelpDir from the executable's path, the page registered as options page 8.
void KRHlpOptInitialize(const QString &ExecutablePath);
void KRHlpOptFinalize();
// HelpDir + the application's help file name with ".cnt" (VelmoraIDE.cnt).
QString ContentsFile();

// The value of the first line that begins with Key (compared in upper case): the text after
// the key and one more character; empty when there is none or the file is missing.
QString ReadContentsValue(const QString &FileName, const QString &Key);
// An entry's file as a full name (HelpDir in front of a name without a folder), and the help
// file its index line names (":Base", else the file with ".hlp").
QString ContentsEntryFullName(const QString &FileName);
QString ContentsEntryBase(const QString &FileName);
// Deletes the entry's ":include" line and its ":Index" line (the one that names the entry's
// base help file) from the contents file. Raises when the contents file cannot be read or
// written.
void RemoveContentsEntry(const QString &FileName, const QString &ContentsFileName);
// Removes the entry, then inserts its ":Index" line after the block of ":Index" lines and its
// ":include" line after the block of ":include" lines.
void AddContentsEntry(const QString &FileName, const QString &ContentsFileName);

// The page "Справка".
class TKRHlpOptForm : public TOptionsPage {
    VEL_CLASS(TKRHlpOptForm, TOptionsPage)

public:
    struct TEntry {
        QString Title;
        QString File;
    };

    // Settings: the IDE settings file (KRIniFile when nullptr).
    explicit TKRHlpOptForm(TComponent *AOwner, TMemIniFile *Settings = nullptr);
    void ApplyPage() override;

    const QList<TEntry> &Rows() const { return FRows; }
    int Selected() const { return HelpList->ItemIndex(); }
    void SelectRow(int Index);
    // "Добавить...": the open dialog, then the chosen file as a new row.
    void AddClick();
    // Adds a chosen file as the dialog's OK does.
    void AddFile(const QString &FileName);
    void DeleteClick();
    // "Редактировать": the selected row's title (asked through the dialog service).
    void EditClick();
    void SetTitle(int Index, const QString &Title);
    void PopupMenuPopup();

    TGroupBox *HelpGroup = nullptr;
    TButton *AddBtn = nullptr, *DelBtn = nullptr;
    TItemList *HelpList = nullptr;
    TPopupMenu *PopupMenu = nullptr;
    TMenuItem *AddItem = nullptr, *DelItem = nullptr, *EditItem = nullptr;
    TOpenDialog *OpenDialog = nullptr;
    // The main window's images (row image 16).
    static QList<QIcon> Images;

private:
    void FillList();
    TMemIniFile *FSettings;
    QString FContentsFile;
    QList<TEntry> FStored;   // what the contents file holds now
    QList<TEntry> FRows;
};

} // namespace vel
