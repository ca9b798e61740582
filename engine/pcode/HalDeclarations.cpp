// The compiler's declarations: sections, variables, types, labels, units, routines and scopes.
#include "engine/pcode/HalCompilerWords.h"
#include "engine/registry/ScriptNameRegistry.h"
#include "platform/vcl/VariantValue.h"
#include <QtEndian>
#include <cmath>
#include <span>

namespace vel {

using namespace halc;

// ---- declarations ----

// declarations = { ";" | ("const" | "resourcestring") const-section
//                | ("var" | "threadvar") var-section | "type" type-section
//                | "procedure" routine | "function" routine | "label" label-section
//                | "uses" uses-section | "interface" | "implementation" } ;
// (up to "begin", "end" or the end of the text)
void THalCompiler::Declarations()
{
    for (;;) {
        const qint32 code = Look().Code;
        // The ending token is not taken: Module and RoutineBody look at it to decide whether a
        // block follows.
        if (code == rw_begin || code == rw_end || code == tcEOF)
            return;
        if (code == Ch(';')) {
            Take();
            continue;
        }
        if (!IsWordCode(code))
            TokenizerError(QStringLiteral("Ошибка в блоке описаний"));
        // The keyword is taken here, so each section method starts at the token after it.
        Take();
        switch (code) {
        case rw_const:
        case rw_resourcestring: ConstSection(); break;
        case rw_var:
        case rw_threadvar: VarSection(); break;
        case rw_type: TypeSection(); break;
        case rw_procedure: Routine(false); break;
        case rw_function: Routine(true); break;
        case rw_label: LabelSection(); break;
        case rw_uses: UsesSection(); break;
        case rw_interface:
        case rw_implementation: break;
        default: TokenizerError(QStringLiteral("Ошибка в блоке описаний"));
        }
    }
}

// Skips ';' between the entries of a const or var section; true while an entry follows.
bool THalCompiler::NextSectionEntry()
{
    // The identifier itself is left for the caller. Any other token ends the section and goes back
    // to Declarations.
    while (LookChar(';'))
        Take();
    return LookIdent();
}

// const-section = { ident "=" const-expression ";" } ;
void THalCompiler::ConstSection()
{
    while (NextSectionEntry()) {
        const QString name = Take().Text;
        if (LookChar(':'))
            Fail(QStringLiteral("Typed constants aren't supported"));
        ExpectChar('=', QStringLiteral("="));
        const Variant value = ConstExpression();
        // The name is stored without FPrefix, so constants declared inside a routine share one
        // table with those of the module.
        FDeclConsts.AddConst(name, value);
        ExpectChar(';', QStringLiteral(";"));
    }
}

// var-section = { var-group } ;
void THalCompiler::VarSection()
{
    while (NextSectionEntry())
        VarGroup(true);
}

// var-group = ident { "," ident } [ ":" ( "array" array-bounds | type-ident ) ] ";" ;
// (the type of a plain variable is read and not used: every variable holds any value)
void THalCompiler::VarGroup(bool declare)
{
    QStringList names{Take().Text};
    while (LookChar(',')) {
        Take();
        names << ExpectIdent(QStringLiteral("Variable name"));
    }
    std::vector<qint32> bounds;
    bool isArray = false;
    if (LookChar(':')) {
        Take();
        if (LookWord(rw_array)) {
            Take();
            bounds = ArrayBounds();
            isArray = true;
        } else {
            // Exactly one token is skipped, so the type must be a single word.
            Take();  // the type is not used
        }
    }
    ExpectChar(';', QStringLiteral(";"));
    // Without declare the group is only checked for its syntax; TypeSection uses this for fields
    // that stand before a visibility word.
    if (declare)
        for (const QString &name : names)
            DeclareVar(name, isArray ? &bounds : nullptr);
}

// array-bounds = "[" bound ".." bound { "," bound ".." bound } "]" "of" type-ident ;
// bound = const-expression ;  (an ordinal)
std::vector<qint32> THalCompiler::ArrayBounds()
{
    auto bound = [this] {
        // The expression is evaluated outside the try block, so its own errors keep their message;
        // only a failed conversion becomes the ordinal error.
        const Variant v = ConstExpression();
        try {
            if (!VarIsNumeric(v) && !VarIsStr(v))
                throw EConvertError(QString());
            return v.AsInteger();
        } catch (const Exception &) {
            Fail(QStringLiteral("Ordinal type expected"));
        }
    };
    if (!LookChar('['))
        Expected(QStringLiteral("["));
    Take();
    std::vector<qint32> bounds;
    for (;;) {
        const qint32 lo = bound();
        // The range sign arrives as two '.' tokens, and both are checked before either is taken.
        if (!LookChar('.') || Look2().Code != Ch('.'))
            Expected(QStringLiteral(".."));
        Take();
        Take();
        const qint32 hi = bound();
        // Equal bounds are allowed and give one element.
        if (lo > hi)
            TokenizerError(QStringLiteral("Low bound exceeds high bound"));
        // Bounds are kept as a flat list of pairs: [1..10, 0..4] gives 1, 10, 0, 4. The size is
        // therefore always even, which EmitCreateArray relies on.
        bounds.push_back(lo);
        bounds.push_back(hi);
        if (!LookChar(','))
            break;
        Take();
    }
    if (!LookChar(']'))
        Expected(QStringLiteral("]"));
    Take();
    ExpectWord(rw_of, QStringLiteral("OF"));
    Take();  // the element type
    return bounds;
}

void THalCompiler::DeclareVar(const QString &name, const std::vector<qint32> *bounds)
{
    if (FHost->HasNamedItem(name))
        return;  // a component or other named object keeps its late-bound meaning
    const QString full = FPrefix + name;
    int existing;
    // Only the name in the current scope counts, so a local variable may have the name of a global
    // one.
    if (FIdents.Find(full, existing))
        FailFmt(QStringLiteral("Identifier redeclared: '%s'"), {name});
    // FSlot numbers globals and locals alike; GlobalAddress marks the address as global.
    const qint32 address = FGlobal ? GlobalAddress(FSlot) : FSlot;
    if (FGlobal)
        ++FGlobalCount;
    ++FSlot;
    TIdentListItem *d = FIdents.AddIdent(full, address);
    if (bounds) {
        d->Bounds = *bounds;
        // The array cannot be created yet, because the ocEnterProc of its block has not been
        // emitted. RoutineBody or Module emits the creation later.
        FPendingArrays.push_back({address, *bounds});
    }
}

// type-section = { ident "=" ( "class" | "record" ) [ "(" ident { "," ident } ")" ]
//                  { routine-header-of-member | visibility | var-group | other-token } "end" [ ";" } ;
// routine-header-of-member = ( "procedure" | "function" | "constructor" | "destructor" ) routine-header ;
// visibility = "private" | "protected" | "public" | "published" ;  (fields after it are declared)
void THalCompiler::TypeSection()
{
    if (!LookIdent())
        FParser->ErrorFmt(SExpectedFound, {QStringLiteral("Identifier"), Look().Text});
    while (LookIdent()) {
        const QString name = Take().Text;
        if (!LookChar('='))
            FailFmt(QStringLiteral("Ошибка описания %s"), {name});
        Take();
        if (!LookWord(rw_class) && !LookWord(rw_record))
            Fail(QStringLiteral("Разрешено только описание классов"));
        Take();
        if (LookChar('(')) {
            Take();
            ExpectIdent(QStringLiteral("Parent name"));
            while (LookChar(',')) {
                Take();
                ExpectIdent(QStringLiteral("Parent name"));
            }
            ExpectChar(')', QStringLiteral(")"));
        }
        const QString saved = FPrefix;
        // The prefix is replaced, not extended, so member Bar of TFoo is always entered as
        // "TFoo.Bar". The old prefix comes back after "end".
        FPrefix = name + u'.';
        // FindIdentAt uses this list to tell a class scope, whose names its methods may use, from
        // the scope of an enclosing routine.
        if (!FTypeScopes.contains(FPrefix, Qt::CaseInsensitive))
            FTypeScopes << FPrefix;
        bool declareFields = false;
        for (;;) {
            const qint32 code = Look().Code;
            // Without this test the last branch would go on taking the end of the text.
            if (code == tcEOF)
                SymbolExpected(QStringLiteral("End"));
            if (code == rw_end) {
                Take();
                break;
            }
            if (code == rw_procedure || code == rw_function || code == rw_constructor || code == rw_destructor) {
                Take();
                bool isNew;
                // Only the header is entered here. The body follows elsewhere under the qualified
                // name, and Compile fails if it never comes. Constructors and destructors count as
                // procedures.
                RoutineHeader(code == rw_function, isNew);
            } else if (code == rw_private || code == rw_protected || code == rw_public || code == rw_published) {
                Take();
                declareFields = true;
            } else if (code == rw_property) {
                TokenizerError(QStringLiteral("Свойства не реализованы"));
            } else if (code == tcIdent) {
                // A declared field becomes a single variable with one slot, not one for each
                // object.
                VarGroup(declareFields);
            } else {
                Take();
            }
        }
        FPrefix = saved;
        if (LookChar(';'))
            Take();
    }
}

// label-section = ident { "," ident } ";" ;
void THalCompiler::LabelSection()
{
    for (;;) {
        const QString name = ExpectIdent(QStringLiteral("Label name"));
        int existing;
        // Label names carry no scope prefix, so a name can be declared only once in the whole
        // module.
        if (FLabelNames.Find(name, existing))
            FailFmt(QStringLiteral("Метка <%s> уже определена"), {name});
        FLabelNames.AddIdent(name, FLabels.NewPlainLabel());
        if (LookChar(',')) {
            Take();
            continue;
        }
        if (LookChar(';')) {
            Take();
            return;
        }
        FailFmt(SExpectedOr, {QStringLiteral("','"), QStringLiteral("';'")});
    }
}

// uses-section = qualified-ident { "," qualified-ident } ;  qualified-ident = ident { "." ident } ;
void THalCompiler::UsesSection()
{
    for (;;) {
        // The unit names are checked for syntax and dropped. The closing ';' is left to
        // Declarations, which skips it.
        ExpectIdent(QStringLiteral("Identifier"));
        while (LookChar('.')) {
            Take();
            ExpectIdent(QStringLiteral("Identifier"));
        }
        if (!LookChar(','))
            return;
        Take();
    }
}

// routine-header = ident { "." ident } [ "(" param-list ] [ ":" type-ident ] ";"
//                  { directive { token } ";" } ;
int THalCompiler::RoutineHeader(bool isFunction, bool &isNew)
{
    QString name = ExpectIdent(QStringLiteral("Program name"));
    while (LookChar('.')) {
        Take();
        name += u'.' + ExpectIdent(QStringLiteral("Program name"));
    }
    int index = -1;
    // A routine already known from a forward or class declaration is completed, not entered again:
    // "procedure TFoo.Bar" finds the entry that TypeSection made. Its header is parsed once more,
    // but the parameters of the first one stand.
    isNew = !(FindIdentAt(FPrefix, name, index) && FIdents.Items(index)->IdentType != tivariable);
    if (isNew) {
        const QString full = FPrefix + name;
        int existing;
        if (FIdents.Find(full, existing))
            FailFmt(QStringLiteral("Identifier redeclared: '%s'"), {name});
        index = FIdents.AddIdentIndex(full, FLabels.NewPlainLabel());
        FIdents.Items(index)->IdentType = isFunction ? tifunction : tiprocedure;
    }
    TIdentListItem *d = FIdents.Items(index);
    if (LookChar('(')) {
        Take();
        ParamList(d, d->Name + u'.', isNew);
    }
    if (isNew && isFunction) {
        if (LookChar(':')) {
            Take();
            Take();
        }
        // The address of the result depends on the number of parameters, so this has to follow
        // ParamList.
        FIdents.AddIdent(d->Name + QStringLiteral(".RESULT"), ResultAddress(int(d->Params().size())));
    } else if (isNew) {
        if (LookChar(':'))
            Fail(QStringLiteral("Procedure can't have a result type"));
    } else if (LookChar(':')) {
        Take();
        Take();
    }
    ExpectChar(';', QStringLiteral(";"));
    while (IsDirective(Look().Code)) {
        Take();
        // Everything up to the ';' belongs to the directive, such as the number in "message 5;".
        // The test for the end of the text keeps the loop finite.
        while (!LookChar(';') && Look().Code != tcEOF)
            Take();
        ExpectChar(';', QStringLiteral(";"));
    }
    return index;
}

// param-list = { param-group [ ";" ] } ")" ;  (after the opening "(")
// param-group = [ "var" | "out" | "const" ] ident { "," ident }
//               [ ":" [ "array" "of" ] type-ident [ "=" const-expression ] ] ;
void THalCompiler::ParamList(TIdentListItem *routine, const QString &scope, bool isNew)
{
    TDCParamType kind = ptNormal;
    bool hadDefault = false, groupDefault = false, groupNames = false;
    QString lastName;
    std::vector<int> paramIdents;
    // Once a group has a default, each later group needs one: "a: T; b: T = 1; c: T" fails and
    // names c. The groupNames flag lets an empty group pass, as after a ';' just before the ')'.
    auto endGroup = [&] {
        if (groupNames && hadDefault && !groupDefault)
            FailFmt(QStringLiteral("Default value required for '%s'"), {lastName});
        hadDefault = hadDefault || groupDefault;
        groupDefault = groupNames = false;
    };
    for (;;) {
        const Tok t = Look();
        if (t.Code == Ch(')')) {
            Take();
            endGroup();
            break;
        }
        if (t.Code == rw_var || t.Code == rw_out || t.Code == rw_const) {
            Take();
            // An "out" parameter is treated as "var". The kind holds for all names up to the next
            // ';', so in "var a, b" both are ptVar.
            kind = t.Code == rw_const ? ptConst : ptVar;
            continue;
        }
        if (t.Code == Ch(';')) {
            Take();
            endGroup();
            kind = ptNormal;
            continue;
        }
        if (t.Code != tcIdent)
            Expected(QStringLiteral("')'"));
        Take();
        lastName = t.Text;
        groupNames = true;
        if (isNew) {
            routine->AddParam(t.Text, kind);
            int existing;
            if (FIdents.Find(scope + t.Text, existing))
                FailFmt(QStringLiteral("Identifier redeclared: '%s'"), {t.Text});
            // Address 0 is a placeholder until the number of parameters is known.
            paramIdents.push_back(FIdents.AddIdentIndex(scope + t.Text, 0));
        }
        const qint32 next = Look().Code;
        if (next != Ch(':') && next != Ch(')') && next != Ch(',') && next != Ch(';'))
            Expected(QStringLiteral("':', ')' or ','"));
        if (next == Ch(','))
            Take();
        if (next != Ch(':'))
            continue;
        Take();
        if (LookWord(rw_array)) {  // array of T
            Take();
            ExpectWord(rw_of, QStringLiteral("OF"));
        }
        Take();  // the type
        if (LookChar('=')) {
            Take();
            if (kind == ptVar)
                FParser->ErrorFmt(QStringLiteral("Default parameter '%s' must be by value or const"), {lastName});
            // The value goes into the constant table, and the routine keeps its index. In a
            // repeated header the expression still has to be parsed, but its index is dropped.
            const qint32 c = FConsts.AddConst(ConstExpression());
            if (isNew)
                routine->DefaultValues.push_back(c);
            groupDefault = true;
        }
    }
    const int n = int(paramIdents.size());
    // Each address is computed from the position and the total count, so none can be set before
    // the list has ended.
    for (int i = 0; i < n; ++i)
        FIdents.Items(paramIdents[std::size_t(i)])->Address =
            routine->GetParam(i) == ptVar ? VarParamAddress(i, n) : ValueParamAddress(i, n);
}

// routine = routine-header routine-body ;
void THalCompiler::Routine(bool isFunction)
{
    // Routines nest through RoutineBody and Declarations, so each level counts towards the limit.
    const NestingGuard nesting(*this);
    bool isNew;
    const int index = RoutineHeader(isFunction, isNew);
    RoutineBody(index);
}

// routine-body = "forward" ";" | { ";" } declarations ( "end" | compound ) ";" ;
void THalCompiler::RoutineBody(int index)
{
    // The label stays unplaced until a later header with a body; calls emitted meanwhile are
    // resolved at the end.
    if (LookWord(rw_forward)) {
        Take();
        ExpectChar(';', QStringLiteral(";"));
        return;
    }
    const qint32 savedSlot = FSlot;
    const QString savedPrefix = FPrefix;
    const bool savedGlobal = FGlobal;
    // Slots of a routine count from 0 again; the counter of the enclosing block is restored at the
    // end.
    FSlot = 0;
    // The prefix comes from the full name of the routine, so inside "TFoo.Bar" the lookup goes
    // from "TFoo.Bar." outwards to "TFoo." and finds the members of the class.
    FPrefix = FIdents.Items(index)->Name + u'.';
    FGlobal = false;
    while (LookChar(';'))
        Take();
    if (Look().Code == tcEOF)
        Fail(QStringLiteral("Unexpected end of file"));
    if (!IsWordCode(Look().Code))
        Fail(QStringLiteral("Unknown directive : ") + Look().Text);
    // Arrays before this position belong to the enclosing block and must not be created here.
    const std::size_t pendingFrom = FPendingArrays.size();
    // Nested routines are emitted during this call. The own label is placed only afterwards, so
    // their code lies in front of the entry and is not run into.
    Declarations();
    FGlobal = savedGlobal;
    const qint32 label = FIdents.Items(index)->Address;
    PlaceLabel(label);
    FLabels.MarkReferenced(label);
    const qint32 enter = Emit(ocEnterProc);
    for (std::size_t i = pendingFrom; i < FPendingArrays.size(); ++i)
        EmitCreateArray(FPendingArrays[i]);
    // The routine's arrays are removed, or the enclosing block would create them a second time.
    FPendingArrays.resize(pendingFrom);
    if (LookWord(rw_end))
        Take();
    else
        Compound();
    ExpectChar(';', QStringLiteral(";"));
    FPrefix = savedPrefix;
    // FSlot now covers the locals and the temporaries of the body, which were not known when
    // ocEnterProc was emitted.
    FCode[std::size_t(enter)].Operand1 = FSlot;
    FCode[std::size_t(enter)].Operand2 = index;
    Emit(ocreturn);
    FSlot = savedSlot;
}

void THalCompiler::EmitCreateArray(const PendingArray &a)
{
    // The second operand is the number of dimensions, half the number of bounds. For [1..10] it is
    // 1, and one record with 1, 10, 0 follows.
    Emit(ocCreateArray, a.Address, qint32(a.Bounds.size() / 2));
    PackBegin();
    for (const qint32 b : a.Bounds)
        PackWord(b);
}

// ---- scopes ----

bool THalCompiler::FindIdentAt(const QString &prefix, const QString &name, int &index)
{
    // The search goes from the innermost scope outwards: with the prefix "TFoo.Bar." the name X is
    // tried as "TFoo.Bar.X", "TFoo.X" and "X".
    QString p = prefix;
    for (;;) {
        if (FIdents.Find(p + name, index)) {
            // A hit counts in the starting scope, at module level or in a class. A hit in between
            // belongs to an enclosing routine, whose slots are numbered separately, so it is an
            // error and the search does not go on.
            if (p.isEmpty() || p == prefix || FTypeScopes.contains(p, Qt::CaseInsensitive))
                return true;
            Fail(QStringLiteral("Can't access top level variable"));
        }
        if (p.isEmpty())
            return false;
        // The search for the dot starts before the trailing one: "TFoo.Bar." is cut to "TFoo.",
        // and "TFoo." to the empty prefix.
        const qsizetype dot = p.lastIndexOf(u'.', p.size() - 2);
        p = dot < 0 ? QString() : p.left(dot + 1);
    }
}

bool THalCompiler::FindIdent(const QString &name, TIdentListItem *&descriptor)
{
    int index;
    // When nothing is found, descriptor keeps its former value.
    if (!FindIdentAt(FPrefix, name, index))
        return false;
    descriptor = FIdents.Items(index);
    return true;
}

TIdentListItem *THalCompiler::DeclaredVariable(const QString &name)
{
    TIdentListItem *d = nullptr;
    // A routine of that name is reported as an undefined variable too.
    if (!FindIdent(name, d) || d->IdentType != tivariable)
        FailFmt(QStringLiteral("Переменная <%s> не определена"), {name});
    return d;
}

} // namespace vel
