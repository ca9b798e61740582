// The Pascal runner's unit: the runner's methods, the expression evaluator, the
// registered-type table and the compiler's texts.
#include "project/bindings/EngineBindings.h"
#include "engine/builtins/RegisteredTypes.h"
#include "engine/pascal/DelphiRunner.h"
#include "engine/pascal/ExprParser.h"
#include "engine/pcode/IdentList.h"
#include "project/bindings/ClassLibraryImp.h"
#include <QBuffer>

namespace vel {

// The compiler's identifier descriptor as a script object.
namespace dcpascal {

class TIdentListItem : public TPersistent {
    VEL_CLASS(TIdentListItem, TPersistent)
public:
    void Assign(TPersistent *Source) override
    {
        if (auto *other = dynamic_cast<TIdentListItem *>(Source)) {
            FItem.Assign(other->FItem);
            FItem.Name = other->FItem.Name;
            return;
        }
        TPersistent::Assign(Source);
    }
    bool HasParams() const { return FItem.HasParams(); }
    // Params[i]: the kind of parameter i (ptNormal, ptVar, ptConst).
    int Param(int Index) const
    {
        CheckIndex(Index);
        return int(FItem.GetParam(Index));
    }
    void SetParam(int Index, int Kind)
    {
        CheckIndex(Index);
        if (Kind < ptNormal || Kind > ptConst)
            throw ERangeError(QStringLiteral("%1 is no parameter kind").arg(Kind));
        FItem.SetParam(Index, TDCParamType(Kind));
    }
    void AddParam(const QString &Name, int Kind)
    {
        if (Kind < ptNormal || Kind > ptConst)
            throw ERangeError(QStringLiteral("%1 is no parameter kind").arg(Kind));
        FItem.AddParam(Name, TDCParamType(Kind));
    }
    int ParamCount() const { return int(FItem.Params().size()); }
    QString Name() const { return FItem.Name; }
    void SetName(const QString &V) { FItem.Name = V; }
    qint32 Address() const { return FItem.Address; }
    void SetAddress(qint32 V) { FItem.Address = V; }
    int IdentType() const { return int(FItem.IdentType); }
    void SetIdentType(int V)
    {
        if (V < tivariable || V > tifunction)
            throw ERangeError(QStringLiteral("%1 is no identifier kind").arg(V));
        FItem.IdentType = TIdentType(V);
    }

private:
    void CheckIndex(int Index) const
    {
        if (Index < 0 || Index >= ParamCount())
            throw ERangeError(QStringLiteral("Params[%1]: the identifier has %2 parameters").arg(Index).arg(ParamCount()));
    }
    vel::TIdentListItem FItem;
};

VEL_PUBLISHED(TIdentListItem)
{
    p.Property("Name", &TIdentListItem::Name, &TIdentListItem::SetName);
    p.Property("Address", &TIdentListItem::Address, &TIdentListItem::SetAddress);
    p.Property("IdentType", &TIdentListItem::IdentType, &TIdentListItem::SetIdentType);
    p.Property("ParamCount", &TIdentListItem::ParamCount);
}

} // namespace dcpascal

namespace {

void IdentAssign(dcpascal::TIdentListItem *Item, TPersistent *Source) { Item->Assign(Source); }
// The debug project of the runner's program, nil when it has none.
Variant DSProjectOf(TObject *O)
{
    return VarFromObject(dynamic_cast<TObject *>(thunk::SelfAs<TDelphiRunner>(O)->DebugProject()));
}

QString EvaluateFn(const QString &Text) { return Evaluate(Text); }

// DCUnregisterType(['TMyHandle', ...]) or one name.
void UnregisterTypeProc(int ArgCount, Variant *Args, Variant &Result)
{
    Result.Clear();
    if (ArgCount != 1)
        throw EInvalidArgument(QStringLiteral("DCUnregisterType takes 1 argument, not %1").arg(ArgCount));
    const Variant &v = GetRefVariant(Args[0]);
    QStringList names;
    if (v.IsArray())
        for (int i = v.ArrayLowBound(1); i <= v.ArrayHighBound(1); ++i)
            names << v.ArrayGet({i}).AsString();
    else
        names << v.AsString();
    DCUnregisterType(names);
}

// FindConstant(Name): the named constant's value, Null when the module has none.
Variant FindConstantFn(TDelphiRunner *R, const QString &Name)
{
    Variant v;
    return R->FindConstant(Name, v) ? v : Variant::Null();
}
// GetProgramCodes: the compiled image's size in bytes (its bytes stay native).
int ProgramCodesSize(TDelphiRunner *R)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    R->GetProgramCodes(buffer);
    return int(buffer.size());
}
qint32 StackStateFn(TDelphiRunner *R) { return R->GetStackState(); }
void SetStackStateFn(TDelphiRunner *R, qint32 State) { R->SetStackState(State); }
int ExecutionLineFn(TDelphiRunner *R) { return R->GetExecutionLine(); }

void Body(TBindingUnit &u)
{
    const TClass runner = TDelphiRunner::StaticClass();
    const TClass ident = dcpascal::TIdentListItem::StaticClass();
    u.Classes({runner, ident});
    u.ConstructorFn<&NewScriptObject<dcpascal::TIdentListItem>>(ident);
    u.MethodFn<&IdentAssign>(ident, "Assign");
    u.Method<&dcpascal::TIdentListItem::HasParams>(ident, "HasParams");
    u.Method<&dcpascal::TIdentListItem::AddParam>(ident, "AddParam");
    u.IndexedProperty<&dcpascal::TIdentListItem::Param, &dcpascal::TIdentListItem::SetParam>(ident, "Params");
    u.PropertyFn(runner, "DSProject", 0, false, [](TObject *o, TArgs) { return DSProjectOf(o); });
    u.Proc<&EvaluateFn>("Evaluate");
    u.ScriptProc("DCUnregisterType", &UnregisterTypeProc);
    u.MethodFn<&ProgramCodesSize>(runner, "GetProgramCodes");
    u.MethodFn<&StackStateFn>(runner, "GetStackState");
    u.MethodFn<&SetStackStateFn>(runner, "SetStackState");
    u.MethodFn<&ExecutionLineFn>(runner, "GetExecutionLine");
    u.MethodFn<&FindConstantFn>(runner, "FindConstant");
    u.Event<TExecuteLineEvent>();
    u.Consts({{"SErrScriptNotParsed", QStringLiteral("Script is not parsed")},
              {"SErrConstantExpected", QStringLiteral("Constant expression expected")},
              {"SErrUnterminated", QStringLiteral("Unterminated string")},
              {"SErrSymbol", QStringLiteral("Unexpected symbol : ")},
              {"SErrObjectTypeExpected", QStringLiteral("Object type required")},
              {"SErrUndeclaredIdentifier", QStringLiteral("Undeclared identifier: %s")},
              {"SErrEvaluate", QStringLiteral("Can't evaluate : %s")},
              {"SErrDivByZero", QStringLiteral("Division by zero")},
              {"SErrParamsCount", QStringLiteral("Bad parameters count")},
              {"SErrProcedureResult", QStringLiteral("Procedure can't have a result type")},
              {"SErrFunctionNeedsResult", QStringLiteral("Function needs result type")},
              {"SErrLabelNotSet", QStringLiteral("Label declared and referenced, but not set")},
              {"SExpression", QStringLiteral("Expression")},
              {"SErrLowBoundExceedsHighBound", QStringLiteral("Low bound exceeds high bound")},
              {"SErrDefValueIsVar", QStringLiteral("Default parameter '%s' must be by value or const")},
              {"SErrDefValueRequired", QStringLiteral("Default value required for '%s'")},
              {"SErrOrdinalTypeExpected", QStringLiteral("Ordinal type expected")},
              {"SErrUnknownDirective", QStringLiteral("Unknown directive")},
              {"SErrUnknownType", QStringLiteral("Unknown type: %s")},
              {"SErrOutOfMem", QStringLiteral("Not enough storage is available to complete this operation.")},
              {"SErrTopLevelVar", QStringLiteral("Can't access top level variable")},
              {"SErrUnexpectedEOF", QStringLiteral("Unexpected end of file")},
              {"tivariable", Variant(int(tivariable))}, {"tiprocedure", Variant(int(tiprocedure))},
              {"tifunction", Variant(int(tifunction))}, {"ptNormal", Variant(int(ptNormal))},
              {"ptVar", Variant(int(ptVar))}, {"ptConst", Variant(int(ptConst))}});
}

} // namespace

TBindingUnit &Dcpascal_d5()
{
    static TBindingUnit unit(QStringLiteral("Dcpascal_d5"), Body);
    return unit;
}

} // namespace vel
