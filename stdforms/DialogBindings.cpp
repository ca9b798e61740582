// The script bindings of the login, new-password and report dialogs.
#include "stdforms/DialogBindings.h"
#include "engine/registry/BindingUnit.h"
#include "kernel/KREnvironment.h"
#include "platform/cx/DxBars.h"
#include "platform/db/DataSet.h"
#include "stdforms/UfrmReportDlg.h"
#include "stdforms/frmDBLoginDlg.h"
#include <QPointer>

namespace vel {
namespace {

// What scripts store in the three dialog variables; the dialog routines never read them.
QPointer<TfrmLoginDlg> gLoginDlg;
// A QPointer does not own its dialog and turns null when the dialog is destroyed, so a variable
// left set by a script never dangles.
QPointer<TfrmNewPasswordDlg> gNewPasswordDlg;
QPointer<TfrmReportDlg> gReportDlg;

// Publishes a slot as a script variable of the unit, with one function to read it and one to write
// it. Both capture the pointer to the slot, not its contents, so the slot must outlive the unit's
// use; the file-level variables above do.
template <typename T> void FormVariable(TBindingUnit &u, const char *Name, QPointer<T> *Slot)
{
    u.VarFn(
        QString::fromLatin1(Name),
        [Slot](TObject *, TArgs) {
            // An unset slot and one whose dialog has since been destroyed look the same to a
            // script: both read as Null.
            Variant v;
            if (Slot->isNull())
                v = Variant::Null();
            else
                thunk::ToVariant(Slot->data(), v);
            return v;
        },
        [Slot](TObject *, TArgs a) {
            // Dereferenced first, so that the tests and the conversion see the value and not a
            // reference to it. Null and Empty both clear the slot, which lets a script assign back
            // the Null it read; other values are converted to the slot's dialog type.
            const Variant &v = a[0].Deref();
            *Slot = v.IsNull() || v.IsEmpty() ? nullptr : thunk::FromVariant<T *>(v);
        });
}

// Returns the one binding unit of the login dialog. The static is built on the first call and
// kept, so registering and unregistering work on the same object. The lambda's own parameter u
// hides the static of that name, and the bindings go through the parameter.
TBindingUnit &LoginUnit()
{
    static TBindingUnit u(QStringLiteral("frmDBLoginDlg"), [](TBindingUnit &u) {
        const TClass cls = TfrmLoginDlg::StaticClass();
        // In each binding the template argument selects the C++ function and the string is the
        // name scripts see. Renaming the function leaves scripts working as long as the string
        // stays.
        u.Proc<&LoginDlg>(QStringLiteral("LoginDlg"));
        u.Proc<&LoginDBDlg>(QStringLiteral("LoginDBDlg"));
        u.Proc<&LoginDlgExt>(QStringLiteral("LoginDlgExt"));
        // The language number the standard forms speak for this user, for the Lang arguments.
        u.Proc<&UserFormLanguage>(QStringLiteral("UserLanguage"));
        // Methods also take the class they belong to, unlike the free functions above.
        u.Method<&TfrmLoginDlg::FormCreate>(cls, QStringLiteral("FormCreate"));
        u.Method<&TfrmLoginDlg::FormShow>(cls, QStringLiteral("FormShow"));
        u.Method<&TfrmLoginDlg::FormCloseQuery>(cls, QStringLiteral("FormCloseQuery"));
        u.Method<&TfrmLoginDlg::FormDestroy>(cls, QStringLiteral("FormDestroy"));
        u.Method<&TfrmLoginDlg::SetLang>(cls, QStringLiteral("SetLang"));
        u.Classes({cls});
        u.ComponentConstructor(cls);
        // The variable carries the form's name, which differs from the unit's name frmDBLoginDlg.
        FormVariable(u, "frmLoginDlg", &gLoginDlg);
    });
    return u;
}

// Built once on demand like LoginUnit, with its own class and its own variable slot.
TBindingUnit &NewPasswordUnit()
{
    static TBindingUnit u(QStringLiteral("frmDBNewPasswordDlg"), [](TBindingUnit &u) {
        const TClass cls = TfrmNewPasswordDlg::StaticClass();
        u.Proc<&NewPasswordDlg>(QStringLiteral("NewPasswordDlg"));
        u.Proc<&NewPasswordDBDlg>(QStringLiteral("NewPasswordDBDlg"));
        u.Method<&TfrmNewPasswordDlg::FormShow>(cls, QStringLiteral("FormShow"));
        u.Method<&TfrmNewPasswordDlg::FormCloseQuery>(cls, QStringLiteral("FormCloseQuery"));
        u.Method<&TfrmNewPasswordDlg::SetLang>(cls, QStringLiteral("SetLang"));
        u.Classes({cls});
        u.ComponentConstructor(cls);
        FormVariable(u, "frmNewPasswordDlg", &gNewPasswordDlg);
    });
    return u;
}

// The report dialog's unit follows the same pattern but also publishes a second class, the tree
// node, because scripts that call the tree handlers have to work with nodes.
TBindingUnit &ReportUnit()
{
    static TBindingUnit u(QStringLiteral("UfrmReportDlg"), [](TBindingUnit &u) {
        const TClass cls = TfrmReportDlg::StaticClass();
        // These are free functions, callable from a script without an instance of the dialog.
        u.Proc<&ShowDlgReportDir>(QStringLiteral("ShowDlgReportDir"));
        u.Proc<&MakeItemsByFiles>(QStringLiteral("MakeItemsByFiles"));
        u.Proc<&MakeItemswithSeparatorByFiles>(QStringLiteral("MakeItemswithSeparatorByFiles"));
        u.Proc<&dxFillTreeViewByFiles>(QStringLiteral("dxFillTreeViewByFiles"));
        u.Proc<&cxFillTreeViewByFiles>(QStringLiteral("cxFillTreeViewByFiles"));
        u.Method<&TfrmReportDlg::TLDirTreeChangeNode>(cls, QStringLiteral("TLDirTreeChangeNode"));
        u.Method<&TfrmReportDlg::TLDirTreeCompare>(cls, QStringLiteral("TLDirTreeCompare"));
        u.Method<&TfrmReportDlg::TLDirTreeExpanding>(cls, QStringLiteral("TLDirTreeExpanding"));
        u.Method<&TfrmReportDlg::TLDirTreeGetImageIndex>(cls, QStringLiteral("TLDirTreeGetImageIndex"));
        u.Method<&TfrmReportDlg::TLDirTreeGetSelectedIndex>(cls, QStringLiteral("TLDirTreeGetSelectedIndex"));
        u.Method<&TfrmReportDlg::LDFormCreate>(cls, QStringLiteral("LDFormCreate"));
        u.Method<&TfrmReportDlg::EditReportUpdate>(cls, QStringLiteral("EditReportUpdate"));
        u.Method<&TfrmReportDlg::DeleteFileAUpdate>(cls, QStringLiteral("DeleteFileAUpdate"));
        u.Method<&TfrmReportDlg::EditReportExecute>(cls, QStringLiteral("EditReportExecute"));
        u.Method<&TfrmReportDlg::AddRootDirExecute>(cls, QStringLiteral("AddRootDirExecute"));
        u.Method<&TfrmReportDlg::AddFileExecute>(cls, QStringLiteral("AddFileExecute"));
        u.Method<&TfrmReportDlg::TLDirTreeEditing>(cls, QStringLiteral("TLDirTreeEditing"));
        u.Method<&TfrmReportDlg::TLDirTreeEdited>(cls, QStringLiteral("TLDirTreeEdited"));
        u.Method<&TfrmReportDlg::DeleteFileAExecute>(cls, QStringLiteral("DeleteFileAExecute"));
        u.Method<&TfrmReportDlg::TLDirTreeDblClick>(cls, QStringLiteral("TLDirTreeDblClick"));
        u.Method<&TfrmReportDlg::SetReportFolder>(cls, QStringLiteral("SetReportFolder"));
        u.Method<&TfrmReportDlg::GetSelectedFile>(cls, QStringLiteral("GetSelectedFile"));
        u.Method<&TfrmReportDlg::FormCloseQuery>(cls, QStringLiteral("FormCloseQuery"));
        u.Method<&TfrmReportDlg::BtnOKClick>(cls, QStringLiteral("BtnOKClick"));
        u.Method<&TfrmReportDlg::TLDirTreeEditValidate>(cls, QStringLiteral("TLDirTreeEditValidate"));
        u.Method<&TfrmReportDlg::SetLang>(cls, QStringLiteral("SetLang"));
        // The nodes the tree handlers take: their parent, texts and children by index.
        const TClass node = TcxTreeListNode::StaticClass();
        // Parent and Items are bound with one accessor each, while Texts also gets SetTexts, so a
        // script can change a node's texts by index.
        u.Property<&TcxTreeListNode::Parent>(node, QStringLiteral("Parent"));
        u.IndexedProperty<&TcxTreeListNode::Texts, &TcxTreeListNode::SetTexts>(node, QStringLiteral("Texts"));
        u.IndexedProperty<&TcxTreeListNode::Items>(node, QStringLiteral("Items"));
        // Both classes have to be listed, since members are bound to each of them above; the
        // component constructor that follows is for the dialog alone.
        u.Classes({cls, node});
        u.ComponentConstructor(cls);
        // The value is taken from the C++ constant, so scripts and the dialog's code cannot drift
        // apart.
        u.Const(QStringLiteral("stFolder"), Variant(stFolder));
        FormVariable(u, "frmReportDlg", &gReportDlg);
    });
    return u;
}

} // namespace

// The first call also builds the units, as each accessor creates its static when first used.
void RegisterDialogBindings()
{
    LoginUnit().Initialize();
    NewPasswordUnit().Initialize();
    ReportUnit().Initialize();
}

// Withdraws the units in the reverse of the order in which they were registered; a unit added to
// one function needs its mirrored place in the other. Without an earlier registration the
// accessors would build the units here just to finalize them.
void UnregisterDialogBindings()
{
    ReportUnit().Finalize();
    NewPasswordUnit().Finalize();
    LoginUnit().Finalize();
}

} // namespace vel
