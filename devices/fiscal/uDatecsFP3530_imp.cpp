// Script bindings of the fiscal printer component: the unit's global routines (its
// palette registration and the command library's port functions), the component's
// methods, class, constant, public properties and the global instance variable. The
// events' result block reaches a handler as a record wrapper holding a copy of it.
#include "devices/fiscal/FiscalBindings.h"
#include "devices/fiscal/CashRegImports.h"
#include "devices/fiscal/uDatecsFP3530.h"
#include "engine/registry/BindingUnit.h"
#include "engine/registry/VarConv.h"

namespace vel {
namespace {

// The unit is a local static, built on the first call, so its creation doesn't depend on the order
// in which the program's global objects are initialized. Registration and unregistration both go
// through this function and so work on the same object.
TBindingUnit &Unit()
{
    static TBindingUnit u(QStringLiteral("uDatecsFP3530_imp"));
    return u;
}

// The result block as scripts see it: a copy that keeps its own texts.
using TRetDataWrapperBase = TRecordWrapperOf<TRetDataCopy>;
// A script reads the block through this wrapper, never through the library's own memory. The
// getters serve the plain properties; those that take an index are added in
// RegisterDatecsFP3530Imp and reach the record through RetDataOf.
class TRetDataWrapper : public TRetDataWrapperBase {
    VEL_CLASS(TRetDataWrapper, TRetDataWrapperBase)
public:
    using TRetDataWrapperBase::TRetDataWrapperBase;
    qint32 Count() const { return Record().Count(); }
    // CmdCode and UserData are plain numbers read from the raw block inside the copy, while the
    // texts come from the copy's own accessors.
    qint32 CmdCode() const { return Record().Data().CmdCode; }
    qint32 UserData() const { return Record().Data().UserData; }
    qint64 Status() const { return Record().Status(); }
    QString CmdName() const { return Record().CmdName(); }
    QString SendStr() const { return Record().SendStr(); }
    QString Whole() const { return Record().Whole(); }
};

// Each property is given a getter and no setter, so a handler can inspect the result but not alter
// it. StaticClass passes this function to the class builder.
void PublishRetData(TClassBuilder<TRetDataWrapper> &p)
{
    p.Property("Count", &TRetDataWrapper::Count);
    p.Property("CmdCode", &TRetDataWrapper::CmdCode);
    p.Property("UserData", &TRetDataWrapper::UserData);
    p.Property("Status", &TRetDataWrapper::Status);
    p.Property("CmdName", &TRetDataWrapper::CmdName);
    p.Property("SendStr", &TRetDataWrapper::SendStr);
    p.Property("Whole", &TRetDataWrapper::Whole);
}

const TRetDataCopy &RetDataOf(TObject *Self)
{
    // The cast also gives null for a null Self, so a missing object and an object of another class
    // both end in the same EInvalidCast.
    auto *w = dynamic_cast<TRetDataWrapper *>(Self);
    if (!w)
        throw EInvalidCast(QStringLiteral("The object is no result block"));
    // The reference points into the wrapper, so it may be used only while that wrapper lives.
    return w->Record();
}

// An event's block (its address) to a script value, a copy.
void RetDataFromNative(const void *Src, Variant &V, int)
{
    TRetDataCopy copy;
    // The cast is unchecked: it relies on this function being registered for the type info of
    // TRetData alone. Src is dereferenced here and must not be null.
    copy.Assign(*static_cast<const TRetData *>(Src));
    // The local copy ends with this function, so the script value has to hold a record of its own.
    V = RecordCopyToVariant<TRetDataWrapper>(copy);
}

// ---- routines that need a conversion on the way
bool SaleItemFn(TzDatecsFP3530 *Self, TItem *Item, qint32 ItemIndex, bool Unused)
{
    return Self->SaleItem(Item, ItemIndex, Unused);
}
bool CompareArticlesFn(TzDatecsFP3530 *Self, TArticle *A, TArticle *B)
{
    return Self->CompareArticles(A, B);
}
// A Char argument comes as a one-character text (empty: no character).
QChar CharOf(const QString &Text)
{
    // Only the first character counts: "AB" gives 'A'. The empty test must come first, because
    // at(0) is out of range on an empty text; the result is then the null character.
    return Text.isEmpty() ? QChar() : Text.at(0);
}
bool SaleItemMoldovaFn(TzDatecsFP3530 *Self, const QString &Name, const QString &Tax, double Price, double Quantity,
                       double Percent)
{
    return Self->SaleItemMoldova(Name, CharOf(Tax), Price, Quantity, Percent);
}
bool FiscalReceiptTotalMoldovaFn(TzDatecsFP3530 *Self, double Amount, const QString &PaymentType)
{
    // An empty PaymentType isn't rejected here; it reaches the component as the null character.
    return Self->FiscalReceiptTotalMoldova(Amount, CharOf(PaymentType));
}
qint32 IsItemProgrammedFn(TzDatecsFP3530 *Self, qint32 ItemIndex)
{
    return Self->isItemProgrammed(ItemIndex);
}

// The command library's port functions, called straight (stdcall) at their addresses.
void RegisterPortFunction(TBindingUnit &u, const QString &Name, void *Address, int ParamCount)
{
    // The signature is described twice, by type names in data and by type descriptors in types,
    // and the two must stay in step. ParamCount must equal the real function's number of
    // parameters: under 32-bit stdcall the called function removes its own arguments, so a wrong
    // count would unbalance the stack.
    TMethodTypeData data;
    data.IsFunction = true;
    data.ResultTypeName = QStringLiteral("Integer");
    QList<TTypeDesc> types;
    for (int i = 0; i < ParamCount; ++i) {
        // Parameter names count from one: a ParamCount of 2 gives P1 and P2, and 0 skips the loop.
        data.Params.append(TParamTypeData{0, QStringLiteral("P%1").arg(i + 1), QStringLiteral("Integer")});
        types.append(TTypeDesc(TypeInfoInteger()));
    }
    // The result type goes last, after the parameters, so types holds ParamCount + 1 entries:
    // three for InitFPport, one for CloseFPport.
    types.append(TTypeDesc(TypeInfoInteger()));
    u.KeepMethod(nullptr, Name,
                 RegisterProcedure(Name, data, types, reinterpret_cast<intptr_t>(Address), cStdCall));
}

// The accessors are template arguments, fixed at compile time. Passing nullptr as Set publishes a
// property without a setter.
template <auto Get, auto Set> void FiscalProperty(TBindingUnit &u, TClass AClass, const char *Name)
{
    u.Property<Get, Set>(AClass, QString::fromLatin1(Name));
}

} // namespace

TClass TRetDataWrapper::StaticClass()
{
    // The class is built once, on the first call, and later calls return the same one. The indexed
    // properties are therefore attached to the very class that the event wrappers use.
    static const TClass meta = TClassBuilder<TRetDataWrapper>::Build("__TRetData__Wrapper", &PublishRetData);
    return meta;
}

void RegisterDatecsFP3530Imp()
{
    Unit().Initialize([](TBindingUnit &u) {
        using F = TzDatecsFP3530;
        const TClass cls = F::StaticClass();
        const TCashRegImports &lib = CashRegImports();
        u.Proc<&uDatecsFP3530::Register>(QStringLiteral("Register"));
        // The addresses are copied out of the import table at this moment, so a later change to
        // the table would not reach the scripts. InitFPport takes two integers, CloseFPport none.
        RegisterPortFunction(u, QStringLiteral("InitFPport"), reinterpret_cast<void *>(lib.InitFPport), 2);
        RegisterPortFunction(u, QStringLiteral("CloseFPport"), reinterpret_cast<void *>(lib.CloseFPport), 0);

        // The text is the name that scripts call, so its spelling is part of the interface and
        // must stay as it is even if the C++ member is renamed.
        u.Method<&F::SetHeadeFooters>(cls, QStringLiteral("SetHeadeFooters"));
        u.Method<&F::ReceiptReset>(cls, QStringLiteral("ReceiptReset"));
        u.Method<&F::ProgrammingVisitItems>(cls, QStringLiteral("ProgrammingVisitItems"));
        u.Method<&F::SaleArticles>(cls, QStringLiteral("SaleArticles"));
        // MethodFn binds a free function whose first parameter is the component. It is used where
        // a small adapter stands between the script's arguments and the member.
        u.MethodFn<&SaleItemFn>(cls, QStringLiteral("SaleItem"));
        u.MethodFn<&SaleItemMoldovaFn>(cls, QStringLiteral("SaleItemMoldova"));
        u.Method<&F::PrintReceipt>(cls, QStringLiteral("PrintReceipt"));
        u.Method<&F::GetLastReceiptNo>(cls, QStringLiteral("GetLastReceiptNo"));
        u.Method<&F::FiscalReceiptOpen>(cls, QStringLiteral("FiscalReceiptOpen"));
        u.Method<&F::FiscalReceiptClose>(cls, QStringLiteral("FiscalReceiptClose"));
        u.Method<&F::FiscalReceiptSubTotal>(cls, QStringLiteral("FiscalReceiptSubTotal"));
        u.Method<&F::FiscalReceiptTotal>(cls, QStringLiteral("FiscalReceiptTotal"));
        u.MethodFn<&FiscalReceiptTotalMoldovaFn>(cls, QStringLiteral("FiscalReceiptTotalMoldova"));
        u.Method<&F::Connect>(cls, QStringLiteral("Connect"));
        u.Method<&F::DisConnect>(cls, QStringLiteral("DisConnect"));
        u.Method<&F::DeleteArticleByItemNo>(cls, QStringLiteral("DeleteArticleByItemNo"));
        u.Method<&F::DeleteAllArticle>(cls, QStringLiteral("DeleteAllArticle"));
        u.MethodFn<&IsItemProgrammedFn>(cls, QStringLiteral("isItemProgrammed"));
        u.Method<&F::Open>(cls, QStringLiteral("Open"));
        u.Method<&F::Close>(cls, QStringLiteral("Close"));
        u.Method<&F::ClrScr>(cls, QStringLiteral("ClrScr"));
        u.Method<&F::Report_X>(cls, QStringLiteral("Report_X"));
        u.Method<&F::Report_Z>(cls, QStringLiteral("Report_Z"));
        u.Method<&F::GetRegistratorSums>(cls, QStringLiteral("GetRegistratorSums"));
        u.Method<&F::ServiceInOut>(cls, QStringLiteral("ServiceInOut"));
        u.Method<&F::PrintNonfiscalTextOnVisit>(cls, QStringLiteral("PrintNonfiscalTextOnVisit"));
        u.Method<&F::PrintFiscalTextOnVisit>(cls, QStringLiteral("PrintFiscalTextOnVisit"));
        u.Method<&F::ProgrammedCurrentOperatorName>(cls, QStringLiteral("ProgrammedCurrentOperatorName"));
        u.Method<&F::ProgrammedOperatorNameByNamber>(cls, QStringLiteral("ProgrammedOperatorNameByNamber"));
        u.Method<&F::SetRegistratorDateTime>(cls, QStringLiteral("SetRegistratorDateTime"));
        u.Method<&F::PrintEmptyReceipt>(cls, QStringLiteral("PrintEmptyReceipt"));
        u.Method<&F::NonfiscalReceiptOpen>(cls, QStringLiteral("NonfiscalReceiptOpen"));
        u.Method<&F::NonfiscalReceiptClose>(cls, QStringLiteral("NonfiscalReceiptClose"));
        u.Method<&F::GetRegistratorStatus>(cls, QStringLiteral("GetRegistratorStatus"));
        u.Method<&F::GetReceiptStatus>(cls, QStringLiteral("GetReceiptStatus"));
        u.Method<&F::GetProgrammedItemsInMemory>(cls, QStringLiteral("GetProgrammedItemsInMemory"));
        // The date and time come back through the argument, which the member takes by reference;
        // the return value is only a bool.
        u.Method<&F::GetRegistratorDateTime>(cls, QStringLiteral("GetRegistratorDateTime"));
        u.MethodFn<&CompareArticlesFn>(cls, QStringLiteral("CompareArticles"));
        u.Method<&F::FullPeriodicalReportByDate>(cls, QStringLiteral("FullPeriodicalReportByDate"));
        u.Method<&F::ProgrammedArticlesFromProgrammedItems>(cls, QStringLiteral("ProgrammedArticlesFromProgrammedItems"));
        u.ComponentConstructor(cls);

        // The wrapper class is not in this list; its objects come into being when
        // RetDataFromNative converts an event's block.
        u.Classes({cls});

        // The trailing space belongs to the value, so text appended to it stays separated.
        u.Const(QStringLiteral("cAlertEnabledModeON"), Variant(QStringLiteral("Включен режим без фискального регистртора. ")));

        // Fire passes this same field to the handlers as AFatalError, so a value written by a
        // script is what later events report until the component sets it again.
        FiscalProperty<&F::FatalError, &F::SetFatalError>(u, cls, "FatalError");
        FiscalProperty<&F::CashSum, &F::SetCashSum>(u, cls, "CashSum");
        FiscalProperty<&F::ServiceIn, &F::SetServiceIn>(u, cls, "ServiceIn");
        FiscalProperty<&F::ServiceOut, &F::SetServiceOut>(u, cls, "ServiceOut");
        FiscalProperty<&F::ReceiptNo, &F::SetReceiptNo>(u, cls, "ReceiptNo");
        // The visit is no value a script can hold: reading gives nothing, writing is ignored.
        u.PropertyFn(cls, QStringLiteral("Visit"), 0, false, [](TObject *, TArgs) { return Variant(); },
                     [](TObject *, TArgs) {});
        FiscalProperty<&F::ReceiptStateText, &F::SetReceiptStateText>(u, cls, "ReceiptStateText");
        FiscalProperty<&F::StoredByReceipt, &F::SetStoredByReceipt>(u, cls, "StoredByReceipt");
        FiscalProperty<&F::PayByReceipt, &F::SetPayByReceipt>(u, cls, "PayByReceipt");
        // Connected has no setter in the component, so scripts can read the state but must call
        // Connect or DisConnect to change it.
        FiscalProperty<&F::Connected, nullptr>(u, cls, "Connected");
        FiscalProperty<&F::isAddedStateMessagesInMesasge, &F::SetisAddedStateMessagesInMesasge>(
            u, cls, "isAddedStateMessagesInMesasge");
        FiscalProperty<&F::CallStackDeep, &F::SetCallStackDeep>(u, cls, "CallStackDeep");
        FiscalProperty<&F::ErrorMessage, nullptr>(u, cls, "ErrorMessage");

        // The global is read at each access instead of being captured here, so a script sees the
        // current instance even if components are created or destroyed after registration.
        u.VarFn(
            QStringLiteral("zDatecsFP3530"), [](TObject *, TArgs) { return VarFromObject(zDatecsFP3530); },
            [](TObject *, TArgs Args) {
                TObject *object = VarToObject(Args[0]);
                auto *printer = dynamic_cast<TzDatecsFP3530 *>(object);
                // Null is a valid value and clears the global. An object of another class also
                // makes the cast give null, so object is tested too, and the error is raised
                // before the global changes.
                if (object && !printer)
                    throw EInvalidCast(QStringLiteral("%1 is no TzDatecsFP3530").arg(object->ClassName()));
                // Only the pointer is stored and no ownership passes. The assignment also
                // redirects library results that arrive while no operation is in flight.
                zDatecsFP3530 = printer;
            });

        // The events' result block, then the event types that pass it.
        u.RecordConversion(VelTypeInfo(static_cast<TRetData *>(nullptr)), int(sizeof(TRetData)), &RetDataFromNative);
        u.PropertyFn(TRetDataWrapper::StaticClass(), QStringLiteral("RetItem"), 1, false, [](TObject *Self, TArgs Args) {
            return Variant(RetDataOf(Self).Item(Args[0].AsInteger()));
        });
        u.PropertyFn(TRetDataWrapper::StaticClass(), QStringLiteral("OrigStat"), 1, false, [](TObject *Self, TArgs Args) {
            // The index runs from 0 to 5, one for each of the six status bytes; 6 or -1 raises
            // EListError before the array is touched.
            const int k = Args[0].AsInteger();
            if (k < 0 || k > 5)
                throw EListError(QStringLiteral("List index out of bounds (%1)").arg(k));
            // The cast makes the script value an integer whatever the array's element type is.
            return Variant(int(RetDataOf(Self).Data().OrigStat[k]));
        });
        // Registration is per event type, not per property: OnBeforeOpen and OnAfterClose, for
        // example, share this first one. An event type added to the header needs its own line
        // here.
        u.Event<TOnBeforeRegistratorEvent>();
        u.Event<TOnAfterRegistratorEvent>();
        u.Event<TOnStartRegistratorEvent>();
        u.Event<TOnFinishRegistratorEvent>();
        u.Event<TOnStartRegistratorEventExtended>();
        u.Event<TOnFinishRegistratorEventExtended>();
        u.Event<TOnBeforeRegistratorEventExtended>();
        u.Event<TOnAfterRegistratorEventExtended>();
        u.Event<TOnBeforeRegistratorEventItem>();
        u.Event<TOnAfterRegistratorEventItem>();
    });
}

void UnregisterDatecsFP3530Imp()
{
    // This acts on the same static unit that registration filled.
    Unit().Finalize();
}

} // namespace vel
