#pragma once
// The option framework of the development environment: option sets whose published
// properties are kept in the options file ("VelmoraIDE.opt", an INI file) or in the IDE's
// branch of the settings store, and the environment options dialog that shows every
// registered options page and applies them together.
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/settings/SettingsRegistry.h"
#include <functional>
#include <initializer_list>
#include <memory>

namespace vel {

// The IDE's branch of the current user's settings.
inline const QString IDERegistryKey = QStringLiteral("Software\\Velmora\\Version 1.2.4.12");

// Where option sets are kept; the default follows the runtime's StoreOptionsInFile and
// OptionsFileName. Tests give their own.
struct TOptionStore {
    bool InFile = false;
    QString FileName;                // the INI file when InFile
    TSettingsFolders Settings = TSettingsFolders::FromEnvironment();
    QString RegistryKey = IDERegistryKey;
    static TOptionStore FromRuntime();
};

// An option set: every published property declared below this class is one stored value,
// under the set's key ("IDE\", "Debugger\"). Booleans are stored as 0 and 1, enumerations
// and sets by name, numbers and strings as text.
class TOptionExt : public TComponent {
    VEL_CLASS(TOptionExt, TComponent)

public:
    TOptionExt(TComponent *AOwner, const QString &Key);
    const QString &Key() const { return FKey; }

    // Values missing from the store keep what the set has.
    void LoadValues(const TOptionStore &Store);
    void LoadValues() { LoadValues(TOptionStore::FromRuntime()); }
    void SaveValues(const TOptionStore &Store) const;
    void SaveValues() const { SaveValues(TOptionStore::FromRuntime()); }

    // What an applied dialog page asks of the set: its effects on the process, then save.
    virtual void ApplyValues();
    void Apply();

private:
    TPropList StoredProperties() const;
    QString FKey;
};

// The window message with which the options dialog tells its pages to apply.
inline constexpr quint32 WM_OPTIONS_APPLY = 0x0819;

// One page of the options dialog: a frame the dialog places on a tab of its own.
class TOptionsPage : public TFrame {
    VEL_CLASS(TOptionsPage, TFrame)

public:
    explicit TOptionsPage(TComponent *AOwner);
    // What the dialog's OK and "Применить" do for the page.
    virtual void ApplyPage() {}
    void WndProc(TMessage &Message) override;
};

// A page whose controls edit properties of an option set by name: a check box for a
// boolean, an edit for a number. The dialog's apply writes every control into the set, which
// then applies and saves its values.
class TOptionSetPage : public TOptionsPage {
    VEL_CLASS(TOptionSetPage, TOptionsPage)

public:
    TOptionSetPage(TComponent *AOwner, TOptionExt *Set);
    void ApplyPage() override;
    TOptionExt *OptionSet() const { return FSet; }

protected:
    // A group box across the page; the next controls go into it, one under the other.
    TGroupBox *AddGroup(const QString &Name, const QString &Caption, int Rows);
    TCheckBox *AddCheck(const QString &Property, const QString &Caption);
    TEdit *AddNumber(const QString &Property, const QString &Caption);

private:
    TOptionExt *FSet;
    TGroupBox *FGroup = nullptr;
    int FTop = 4, FRow = 0;
    QList<QPair<TCheckBox *, QString>> FChecks;
    QList<QPair<TEdit *, QString>> FNumbers;
};

using TOptionsPageFactory = std::function<TOptionsPage *(TComponent *Owner)>;

// Pages by number; the dialog shows them in that order. A second registration of a number
// replaces the first.
void RegisterOptionsPage(int Index, const QString &Caption, TOptionsPageFactory Factory);
void UnregisterOptionsPage(int Index);
// Ends the option set held in Set: its pages leave the dialog, it is saved and freed (freed
// also when saving fails); nothing happens when there is none.
template <typename T> void FinalizeOptionSet(T *&Set, std::initializer_list<int> Pages)
{
    if (!Set)
        return;
    for (int page : Pages)
        UnregisterOptionsPage(page);
    std::unique_ptr<T, void (*)(T *)> set(Set, [](T *s) { s->Free(); });
    Set = nullptr;
    set->SaveValues();
}
struct TOptionsPageEntry {
    int Index;
    QString Caption;
    TOptionsPageFactory Factory;
};
QList<TOptionsPageEntry> RegisteredOptionsPages();

// The environment options dialog: a tab per page, OK, "Отмена", "Применить".
class TEnvironmentOptionsDlg : public TForm {
    VEL_CLASS(TEnvironmentOptionsDlg, TForm)

public:
    // Only the pages numbered in Pages; every registered page when it is empty.
    TEnvironmentOptionsDlg(TComponent *AOwner, const QList<int> &Pages = {});

    int PageCount() const { return int(FPages.size()); }
    TOptionsPage *Page(int Position) const { return FPages.value(Position); }
    // The page made by the registration numbered Index, or nullptr.
    TOptionsPage *PageByIndex(int Index) const;
    // Every page gets the apply message ("Применить", and OK once the dialog closed).
    void ApplyPages();

    TPageControl *PageControl = nullptr;
    TButton *OKBtn = nullptr, *CancelBtn = nullptr, *ApplyBtn = nullptr;

private:
    QList<TOptionsPage *> FPages;
    QList<int> FIndexes;
};

// Shows the dialog modally (through the dialog service); OK applies every page.
TModalResult ShowEnvironmentOptions(TComponent *Owner = nullptr, const QList<int> &Pages = {});

} // namespace vel
