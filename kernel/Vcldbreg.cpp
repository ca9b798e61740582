// The data controls on the palette, the field classes, the data-set action categories
// and data-set fields as named children of a data set in scripts.
#include "engine/registry/BindingUnit.h"
#include "kernel/DBControls.h"
#include "kernel/DBGridColumnsEditor.h"
#include "kernel/FIBActions.h"
#include "kernel/KernelBindings.h"
#include "platform/designer/DesignRegistry.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel {
namespace {

int gStarts = 0;
bool gDone = false;

TBindingUnit &Unit()
{
    static TBindingUnit u(QStringLiteral("Vcldbreg"));
    return u;
}

// "Редактор ко&лонок...": the grid's columns editor.
class TDBGridColumnsEditor : public TComponentEditor {
public:
    using TComponentEditor::TComponentEditor;
    int GetVerbCount() const override { return 1; }
    QString GetVerb(int) const override { return QStringLiteral("Редактор ко&лонок..."); }
    void ExecuteVerb(int) override { EditDBGridColumns(static_cast<TDBGrid *>(Component())); }
};

// Children go by id: the field's position plus one (0 is the object's default member).
int FieldIndexOfName(TObject *Instance, const QString &Name)
{
    auto *ds = dynamic_cast<TDataSet *>(Instance);
    TField *field = ds ? ds->FindField(Name) : nullptr;
    for (int i = 0; field && i < ds->FieldCount(); ++i)
        if (ds->Fields()->Fields(i) == field)
            return i + 1;
    return -1;
}

TObject *FieldAtIndex(TObject *Instance, int Index)
{
    auto *ds = dynamic_cast<TDataSet *>(Instance);
    return ds && Index >= 1 && Index <= ds->FieldCount() ? ds->Fields()->Fields(Index - 1) : nullptr;
}

} // namespace

void Vcldbreg::InstantRegister()
{
    RegisterDesignPackageOnce(QStringLiteral("Vcldbreg"), gDone, [] {
        RegisterComponents(QStringLiteral("Управление данными"),
                           {TDataSource::StaticClass(), TDBGrid::StaticClass(), TDBCtrlGrid::StaticClass()});
        RegisterNoIcon({TField::StaticClass()});
        // The data layer's own string field stays out of the fields editor's list.
        QList<TClass> fields = FieldClasses();
        for (TClass cls : fields)
            RegisterClass(cls);
        fields.removeIf([](TClass cls) { return cls == TFIBStringField::StaticClass(); });
        RegisterFields(fields);
        RegisterComponentEditor(TDBGrid::StaticClass(), ComponentEditorOf<TDBGridColumnsEditor>());
        Unit().Initialize([](TBindingUnit &u) { u.Children(TDataSet::StaticClass(), &FieldIndexOfName, &FieldAtIndex); });
        RegisterActions(QStringLiteral("DataSet"), DataSetActionClasses(), TDataSet::StaticClass());
        RegisterActions(QStringLiteral("FIBDataset"), FIBActionClasses(), nullptr);
        for (TClass cls : DataSetActionClasses() + FIBActionClasses())
            RegisterClass(cls);
    });
}

void Vcldbreg::Start()
{
    if (gStarts++ > 0)
        return;
    RegisterDBControlClasses();
    InstantRegister();
}

void Vcldbreg::Stop()
{
    if (gStarts == 0 || --gStarts > 0)
        return;
    if (gDone)
        Unit().Finalize();
    UnregisterDesignPackageOnce(QStringLiteral("Vcldbreg"), gDone);
}

} // namespace vel
