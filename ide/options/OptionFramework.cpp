// The option framework: option sets kept in the options file or the settings store, their pages,
// and the environment options dialog.
#include "ide/options/OptionFramework.h"
#include "platform/rtl/IniFiles.h"
#include "project/app/OptionSettings.h"
#include "project/dialogs/DialogRun.h"
#include <QMap>

namespace vel {

// Moves an option set's published properties between the object and a store, and lets dialog pages
// edit them by property name. An apply travels from the dialog to each page as WM_OPTIONS_APPLY,
// from a TOptionSetPage into its set, and from there through ApplyValues to SaveValues.
// Constructing a set does not load it, so LoadValues has to run before a page copies the values
// into its controls. The page registry is shared by the whole process and read while a dialog is
// constructed; later registrations do not reach a dialog that already exists.
VEL_PUBLISHED(TOptionExt) {}
VEL_PUBLISHED(TOptionsPage) {}
VEL_PUBLISHED(TEnvironmentOptionsDlg) {}
VEL_PUBLISHED(TOptionSetPage) {}

TOptionStore TOptionStore::FromRuntime()
{
    TOptionStore store;
    store.InFile = StoreOptionsInFile;
    store.FileName = OptionsFileName;
    return store;
}

namespace {

// The key without its trailing backslash: the section of the options file, the subkey of
// the settings branch.
QString KeyPath(const QString &Key)
{
    QString path = Key;
    // Strips every trailing backslash: "Debugger\" gives "Debugger", and a key made only of
    // backslashes gives an empty path.
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return path;
}

// Writes the text that SetValueText reads back, so both switches have to treat a kind the same
// way. Boolean is singled out by its type because its kind is tkEnumeration too, and it would
// otherwise be written as an enumeration name.
QString ValueText(TObject *Set, const TPropInfo *Prop)
{
    switch (Prop->Kind()) {
    case tkEnumeration:
        if (Prop->PropType == TypeInfoBoolean())
            return GetOrdProp(Set, Prop) ? QStringLiteral("1") : QStringLiteral("0");
        return GetEnumProp(Set, Prop);
    case tkSet:
        return GetSetProp(Set, Prop, true);
    // Characters are kept as their ordinal number, so 'A' becomes "65".
    case tkInteger:
    case tkChar:
    case tkWChar:
        return QString::number(GetOrdProp(Set, Prop));
    case tkInt64:
        return QString::number(GetInt64Prop(Set, Prop));
    case tkFloat:
        // 17 significant digits are enough to read the same double back; 0.1 is written as
        // 0.10000000000000001.
        return QString::number(double(GetFloatProp(Set, Prop)), 'g', 17);
    default:
        return GetStrProp(Set, Prop);
    }
}

// Boolean, enumeration and number text that does not parse leaves the property as it was, so one
// bad entry in a store does not disturb the set. Set and string text is handed on without a check
// here.
void SetValueText(TObject *Set, const TPropInfo *Prop, const QString &Text)
{
    bool ok = true;
    switch (Prop->Kind()) {
    case tkEnumeration:
        if (Prop->PropType == TypeInfoBoolean()) {
            // Any non-zero integer counts as true, so "2" sets the property; a word such as "True"
            // fails toInt and is ignored.
            const int v = Text.toInt(&ok);
            if (ok)
                SetOrdProp(Set, Prop, v != 0);
        } else if (GetEnumValue(Prop->PropType, Text) >= 0) {
            SetEnumProp(Set, Prop, Text);
        }
        return;
    case tkSet:
        SetSetProp(Set, Prop, Text);
        return;
    case tkInteger:
    case tkChar:
    case tkWChar: {
        const qint64 v = Text.toLongLong(&ok);
        if (ok)
            SetOrdProp(Set, Prop, v);
        return;
    }
    case tkInt64: {
        const qint64 v = Text.toLongLong(&ok);
        if (ok)
            SetInt64Prop(Set, Prop, v);
        return;
    }
    case tkFloat: {
        const double v = Text.toDouble(&ok);
        if (ok)
            SetFloatProp(Set, Prop, v);
        return;
    }
    default:
        SetStrProp(Set, Prop, Text);
    }
}

// The settings store keeps booleans and integers as integers, the rest as strings.
bool StoredAsInteger(const TPropInfo *Prop)
{
    // The type test is needed beside the kind test because a Boolean's kind is tkEnumeration.
    // Characters and 64-bit integers are not included and go to the settings store as text.
    return Prop->PropType == TypeInfoBoolean() || Prop->Kind() == tkInteger;
}

} // namespace

TOptionExt::TOptionExt(TComponent *AOwner, const QString &Key) : TComponent(AOwner), FKey(Key) {}

// Picks the properties that loading and saving share. The declaring class must be a proper
// descendant of TOptionExt, which keeps out what TComponent and TOptionExt themselves publish.
// Read-only properties are left out because loading could not set them, and IsStoredIn lets a
// property drop out depending on the object's state.
TPropList TOptionExt::StoredProperties() const
{
    TPropList out;
    for (const TPropInfo *prop : GetPropList(this))
        if (prop->Owner && prop->Owner != TOptionExt::StaticClass() && prop->Owner->InheritsFrom(StaticClass()) &&
            prop->IsWritable() && prop->IsStoredIn(const_cast<TOptionExt *>(this)))
            out << prop;
    return out;
}

void TOptionExt::LoadValues(const TOptionStore &Store)
{
    const QString path = KeyPath(FKey);
    if (Store.InFile) {
        TMemIniFile ini(Store.FileName);
        // ValueExists is asked first so that an absent entry keeps the current value instead of
        // being overwritten by the empty default.
        for (const TPropInfo *prop : StoredProperties())
            if (ini.ValueExists(path, prop->Name))
                SetValueText(this, prop, ini.ReadString(path, prop->Name, QString()));
        return;
    }
    TRegistry reg(Store.Settings);
    // When the branch cannot be opened, the set simply keeps all its values; a failed load is not
    // reported.
    if (!reg.OpenKeyReadOnly(QLatin1Char('\\') + Store.RegistryKey + QLatin1Char('\\') + path))
        return;
    for (const TPropInfo *prop : StoredProperties()) {
        if (!reg.ValueExists(prop->Name))
            continue;
        // Integers are turned into text so that SetValueText does the parsing for both stores: a
        // stored 1 becomes "1" and sets a Boolean to true. Values of other data types than integer
        // and string are skipped.
        if (reg.GetDataType(prop->Name) == rdInteger)
            SetValueText(this, prop, QString::number(reg.ReadInteger(prop->Name)));
        else if (reg.GetDataType(prop->Name) == rdString || reg.GetDataType(prop->Name) == rdExpandString)
            SetValueText(this, prop, reg.ReadString(prop->Name));
    }
}

void TOptionExt::SaveValues(const TOptionStore &Store) const
{
    // The property readers take a non-const object; saving only reads through this pointer.
    auto *self = const_cast<TOptionExt *>(this);
    const QString path = KeyPath(FKey);
    if (Store.InFile) {
        TMemIniFile ini(Store.FileName);
        for (const TPropInfo *prop : StoredProperties())
            ini.WriteString(path, prop->Name, ValueText(self, prop));
        // TMemIniFile collects the writes in memory, so nothing reaches the options file before
        // this call.
        ini.UpdateFile();
        return;
    }
    TRegistry reg(Store.Settings);
    // Passing true creates the branch when it is missing, so the first save works; a failure
    // throws, unlike in LoadValues.
    if (!reg.OpenKey(QLatin1Char('\\') + Store.RegistryKey + QLatin1Char('\\') + path, true))
        throw ERegistryException(QStringLiteral("Failed to create key %1").arg(path));
    for (const TPropInfo *prop : StoredProperties()) {
        if (StoredAsInteger(prop))
            reg.WriteInteger(prop->Name, int(GetOrdProp(self, prop)));
        else
            reg.WriteString(prop->Name, ValueText(self, prop));
    }
}

void TOptionExt::ApplyValues() {}

// The order matters: if ApplyValues throws, the values are not saved. Saving goes to the store
// that the runtime settings name at this moment.
void TOptionExt::Apply()
{
    ApplyValues();
    SaveValues();
}

// ------------------------------------------------------------------ pages

TOptionsPage::TOptionsPage(TComponent *AOwner) : TFrame(AOwner) {}

void TOptionsPage::WndProc(TMessage &Message)
{
    // The message ends here and is not passed to TFrame; the other messages keep their usual
    // handling.
    if (Message.Msg == WM_OPTIONS_APPLY) {
        ApplyPage();
        Message.Result = 0;
        return;
    }
    TFrame::WndProc(Message);
}

namespace {

constexpr int PageWidth = 440, RowHeight = 22, GroupTop = 20;

} // namespace

TOptionSetPage::TOptionSetPage(TComponent *AOwner, TOptionExt *Set) : TOptionsPage(AOwner), FSet(Set)
{
    SetBounds(0, 0, PageWidth, 310);
}

// Rows fixes the height in advance, so it must cover the controls added afterwards. With 3 rows
// the height is 20 + 3 * 22 + 8 = 94; a first group at 4 puts the next one at 4 + 94 + 8 = 106.
TGroupBox *TOptionSetPage::AddGroup(const QString &Name, const QString &Caption, int Rows)
{
    if (FGroup)
        FTop = FGroup->Top() + FGroup->Height() + 8;
    FGroup = new TGroupBox(this);
    FGroup->SetName(Name);
    FGroup->SetParent(this);
    FGroup->SetCaption(Caption);
    FGroup->SetBounds(8, FTop, PageWidth - 16, GroupTop + Rows * RowHeight + 8);
    FRow = 0;
    return FGroup;
}

// Needs a preceding AddGroup, since the control goes into FGroup. Property must name an ordinal
// property of the set: it is read here for the initial state and written again by ApplyPage
// through the pair kept in FChecks.
TCheckBox *TOptionSetPage::AddCheck(const QString &Property, const QString &Caption)
{
    auto *check = new TCheckBox(this);
    check->SetName(Property + QStringLiteral("Check"));
    check->SetParent(FGroup);
    check->SetCaption(Caption);
    check->SetBounds(12, GroupTop + FRow++ * RowHeight, PageWidth - 40, 17);
    check->SetChecked(GetOrdProp(FSet, Property) != 0);
    FChecks << qMakePair(check, Property);
    return check;
}

TEdit *TOptionSetPage::AddNumber(const QString &Property, const QString &Caption)
{
    auto *label = new TLabel(this);
    label->SetParent(FGroup);
    label->SetCaption(Caption);
    label->SetBounds(12, GroupTop + FRow * RowHeight + 3, 200, 13);
    auto *edit = new TEdit(this);
    edit->SetName(Property + QStringLiteral("Edit"));
    edit->SetParent(FGroup);
    // Only the edit advances FRow, so label and edit share a row: at row 2 the edit's top is 20 +
    // 44 = 64 and the label's is 67.
    edit->SetBounds(220, GroupTop + FRow++ * RowHeight, 60, 21);
    edit->SetText(QString::number(GetOrdProp(FSet, Property)));
    FNumbers << qMakePair(edit, Property);
    return edit;
}

// Copies the controls into the set and then applies it once. A number that does not parse throws
// before Apply, so nothing is saved; spaces around it are accepted, while an empty edit counts as
// an error.
void TOptionSetPage::ApplyPage()
{
    for (const auto &[check, name] : FChecks)
        SetOrdProp(FSet, name, check->Checked() ? 1 : 0);
    for (const auto &[edit, name] : FNumbers) {
        bool ok = false;
        const int v = edit->Text().trimmed().toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("\"%1\" не является целым числом").arg(edit->Text()));
        SetOrdProp(FSet, name, v);
    }
    FSet->Apply();
}

namespace {

QMap<int, TOptionsPageEntry> &PageRegistry()
{
    // A local static is built on first use, so pages can register during static initialization of
    // other units. QMap keeps its keys sorted, which gives the pages their order.
    static QMap<int, TOptionsPageEntry> pages;
    return pages;
}

} // namespace

void RegisterOptionsPage(int Index, const QString &Caption, TOptionsPageFactory Factory)
{
    PageRegistry().insert(Index, TOptionsPageEntry{Index, Caption, std::move(Factory)});
}

void UnregisterOptionsPage(int Index)
{
    PageRegistry().remove(Index);
}

QList<TOptionsPageEntry> RegisteredOptionsPages()
{
    // The list is a copy, so registering or removing a page does not disturb a caller that is
    // walking it.
    return PageRegistry().values();
}

// ------------------------------------------------------------------ the dialog

TEnvironmentOptionsDlg::TEnvironmentOptionsDlg(TComponent *AOwner, const QList<int> &Pages) : TForm(AOwner)
{
    SetName(QStringLiteral("EnvironmentOptionsDlg"));
    SetCaption(QStringLiteral("Параметры среды разработки"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(470);
    SetClientHeight(400);
    PageControl = new TPageControl(this);
    PageControl->SetName(QStringLiteral("PageControl"));
    PageControl->SetParent(this);
    PageControl->SetBounds(8, 8, 454, 344);
    for (const TOptionsPageEntry &entry : RegisteredOptionsPages()) {
        if (!Pages.isEmpty() && !Pages.contains(entry.Index))
            continue;
        auto *sheet = new TTabSheet(this);
        sheet->SetPageControl(PageControl);
        sheet->SetCaption(entry.Caption);
        TOptionsPage *page = entry.Factory(this);
        page->SetParent(sheet);
        page->SetAlign(alClient);
        // FPages and FIndexes grow together; PageByIndex relies on a page and its number having
        // the same position.
        FPages << page;
        FIndexes << entry.Index;
    }
    if (PageControl->PageCount() > 0)
        PageControl->SetActivePageIndex(0);
    OKBtn = AddButton(this, QStringLiteral("OKBtn"), QStringLiteral("OK"), 226, 364, mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = AddButton(this, QStringLiteral("CancelBtn"), QStringLiteral("Отмена"), 306, 364, mrCancel);
    CancelBtn->SetCancel(true);
    // No modal result is given here, as the button applies the pages while the dialog stays open.
    ApplyBtn = AddButton(this, QStringLiteral("ApplyBtn"), QStringLiteral("Применить"), 386, 364);
    ApplyBtn->OnClick = TNotifyEvent::FromFunction([this](TObject *) { ApplyPages(); });
}

TOptionsPage *TEnvironmentOptionsDlg::PageByIndex(int Index) const
{
    const int at = FIndexes.indexOf(Index);
    return at >= 0 ? FPages.at(at) : nullptr;
}

void TEnvironmentOptionsDlg::ApplyPages()
{
    for (TOptionsPage *page : FPages)
        page->Perform(WM_OPTIONS_APPLY);
}

TModalResult ShowEnvironmentOptions(TComponent *Owner, const QList<int> &Pages)
{
    auto *dialog = new TEnvironmentOptionsDlg(Owner, Pages);
    // Frees the dialog on every way out, including an exception from the modal run or from
    // applying the pages.
    struct Free {
        TEnvironmentOptionsDlg *D;
        ~Free() { D->Free(); }
    } free{dialog};
    const TModalResult result = ExecuteDialogForm(dialog);
    // The pages still exist after the modal run, so their controls can be read now. Cancelling
    // applies nothing more, but does not undo what the apply button already did.
    if (result == mrOk)
        dialog->ApplyPages();
    return result;
}

} // namespace vel
