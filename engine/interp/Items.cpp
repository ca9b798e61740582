// Arrays and indexing: the instructions that take their slots from operand words
// or reach an object's default member.
#include "engine/interp/DispatchMember.h"
#include "engine/interp/Interpreter.h"
#include "engine/pcode/OpcodeEffects.h"
#include "platform/variant/VariantOps.h"
#include <QVarLengthArray>
#include <algorithm>

namespace vel {

namespace {
// The indices of one element access: off the heap for the usual few dimensions.
using TIndexList = QVarLengthArray<qint32, 4>;
} // namespace

void TInterpreter::SetVarray(TBinProgThreadVars &t, qint32 index, const TProgItem &item)
{
    SkipOperandRecords(t, index, item);
    Variant &array = Slot(t, Word(index, 1)).Deref();
    const Variant value = Slot(t, item.Operand2).Value();
    array.ArrayPut({item.Operand1}, value);
}

void TInterpreter::CreateArray(TBinProgThreadVars &t, qint32 index, const TProgItem &item)
{
    SkipOperandRecords(t, index, item);
    std::vector<TVarArrayBound> bounds(static_cast<std::size_t>(item.Operand2));
    for (qint32 k = 0; k < item.Operand2; ++k) {
        const qint64 low = Word(index, 2 * k), high = Word(index, 2 * k + 1);
        const qint64 n = high - low + 1;
        bounds[std::size_t(k)] = TVarArrayBound{qint32(low), qint32(std::clamp<qint64>(n, -1, 0x7FFFFFFF))};
    }
    Variant &d = Slot(t, item.Operand1);
    d.Clear();
    try {
        d = VarArrayCreate(bounds);
    } catch (const EVariantArrayCreateError &e) {
        FProg->RuntimeError(e.Message(), index);
    }
}

// Compiled code indexes a temporary copy of the array or text. Once the element or
// character is read the copy is dropped: kept, it would share the elements, and the
// next store into the array (or append to the text) would copy them all.
void TInterpreter::DropIndexedCopy(TBinProgThreadVars &t, qint32 address)
{
    if (address >= 0 && address < VarParamBase) {
        Variant &copy = Slot(t, address);
        if ((copy.IsArray() || copy.IsString()) && !copy.IsByRef())
            copy.Clear();
    }
}

void TInterpreter::GetItem(TBinProgThreadVars &t, const TProgItem &item)
{
    Variant &d = Slot(t, item.Operand1);
    const Variant &container = Slot(t, item.Operand2).Deref();
    if (container.VarType() == varDispatch) {
        const Variant i = d.Value();
        d = GetDefaultMember(container.VDispatch(), std::span(&i, 1));
    } else {
        d = pcode::GetItem(d.Deref(), container);
        DropIndexedCopy(t, item.Operand2);
    }
}

void TInterpreter::GetItem2(TBinProgThreadVars &t, qint32 index, const TProgItem &item)
{
    SkipOperandRecords(t, index, item);
    const Variant &container = Slot(t, item.Operand2).Deref();
    const qint32 n = item.Operand1;
    Variant &first = Slot(t, Word(index, 0));
    if (container.IsArray()) {
        TIndexList at(n);
        for (qint32 k = 0; k < n; ++k)
            at[k] = Slot(t, Word(index, k)).Deref().AsInteger();
        first = container.ArrayGet(std::span(at.data(), std::size_t(n)));
        DropIndexedCopy(t, item.Operand2);
    } else if (container.VarType() == varDispatch) {
        // Every index goes to the default member, so that o[i, j] reaches a two-index property.
        std::vector<Variant> args;
        for (qint32 k = 0; k < n; ++k)
            args.push_back(Slot(t, Word(index, k)).Value());
        first = GetDefaultMember(container.VDispatch(), args);
    } else {
        first = pcode::GetItem(first.Deref(), container);
        if (&first != &Slot(t, item.Operand2))
            DropIndexedCopy(t, item.Operand2);
    }
}

// a[i] := v where nothing is to be converted: the value goes straight into the
// element, without the copies the general store makes.
bool TInterpreter::StoreElementInPlace(Variant &container, const Variant &index, const Variant &value)
{
    if (!container.IsArray() || container.IsByRef() || index.VarType() != varInteger || value.IsByRef())
        return false;
    const TVarType element = container.BaseType();
    if (element != varVariant && value.VarType() != element)
        return false;
    *container.ArrayElement({index.VInteger()}) = value;
    return true;
}

void TInterpreter::SetItem(TBinProgThreadVars &t, qint32 index, const TProgItem &item)
{
    SkipOperandRecords(t, index, item);
    Variant &container = Slot(t, item.Operand2).Deref();
    if (StoreElementInPlace(container, Slot(t, item.Operand1).Deref(), Slot(t, Word(index, 0)).Deref()))
        return;
    const Variant i = Slot(t, item.Operand1).Value();
    const Variant value = Slot(t, Word(index, 0)).Value();
    if (container.VarType() == varDispatch)
        PutDefaultMember(container.VDispatch(), std::span(&i, 1), value);
    else if (container.IsArray())
        container.ArrayPut({i.AsInteger()}, value);
    else
        pcode::SetTextItem(container, i, value);
}

void TInterpreter::SetItem2(TBinProgThreadVars &t, qint32 index, const TProgItem &item)
{
    SkipOperandRecords(t, index, item);
    const qint32 n = item.Operand1;
    TIndexList at(n);
    for (qint32 k = 0; k < n; ++k)
        at[k] = Slot(t, Word(index, k)).Deref().AsInteger();
    const Variant value = Slot(t, item.Operand2).Value();
    Slot(t, Word(index, n)).Deref().ArrayPut(std::span(at.data(), std::size_t(n)), value);
}

} // namespace vel
