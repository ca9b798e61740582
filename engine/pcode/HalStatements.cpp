// The compiler's statements.
#include "engine/pcode/HalCompilerWords.h"
#include "engine/registry/ScriptNameRegistry.h"
#include "platform/vcl/VariantValue.h"
#include <QtEndian>
#include <cmath>
#include <span>

namespace vel {

using namespace halc;

// ---- statements ----

// statement-list = { statement [ ";" ] } ;  (up to one of ENDS; ";" may be left out
// after a label, an "out" line and before "end", "until" or ":")
void THalCompiler::StatementList(std::initializer_list<qint32> ends)
{
    // End of input closes the list too, so an unclosed list returns and its caller's check for the
    // closing word reports the error.
    auto isEnd = [&](qint32 code) {
        return code == tcEOF || std::find(ends.begin(), ends.end(), code) != ends.end();
    };
    for (;;) {
        if (isEnd(Look().Code))
            return;
        // Settled before Statement() takes the tokens it looks at. The colon of "x := 1" is a
        // token of its own, so Look2 cannot tell a label from an assignment; the name must also be
        // in FLabelNames.
        const bool needsNoSemicolon = Look().Code == rw_out || (LookIdent() && Look2().Code == Ch(':')
                                                                  && [this] {
                                                                         int i;
                                                                         return FLabelNames.Find(Look().Text, i);
                                                                     }());
        Statement();
        if (needsNoSemicolon)
            continue;
        if (LookChar(';')) {
            Take();
            continue;
        }
        // No ";" here. A closer of this list returns at the top of the loop. An "end", "until" or
        // ":" that this list does not expect also goes round and is left to the next Statement()
        // call.
        const qint32 code = Look().Code;
        if (isEnd(code) || code == rw_end || code == rw_until || code == Ch(':'))
            continue;
        SymbolExpected(QStringLiteral(";"));
    }
}

// compound = "begin" statement-list "end" ;
void THalCompiler::Compound()
{
    ExpectWord(rw_begin, QStringLiteral("begin"));
    StatementList({rw_end});
    ExpectWord(rw_end, QStringLiteral("End"));
}

// statement = [ ";" ] | compound | if-statement | while-statement | repeat-statement
//           | for-statement | case-statement | with-statement | try-statement
//           | raise-statement | goto-statement | "break" | "continue" | "exit"
//           | out-statement | ident-statement ;
void THalCompiler::Statement()
{
    const NestingGuard nesting(*this);
    // The range recorded below is half-open, [start, Size()). Nested statements finish first, so
    // for "if a then b := 1" the assignment's range is stored before that of the whole if.
    const qint32 start = Size();
    StatementOfKind();
    if (Size() > start)
        FStatements.push_back({start, Size()});
}

void THalCompiler::StatementOfKind()
{
    switch (Look().Code) {
    // The semicolon stays in the input for StatementList to take, so an empty statement emits
    // nothing and the loop still moves on.
    case Ch(';'): return;
    case rw_begin: Compound(); return;
    case rw_if: IfStatement(); return;
    case rw_while: WhileStatement(); return;
    case rw_repeat: RepeatStatement(); return;
    case rw_for: ForStatement(); return;
    case rw_case: CaseStatement(); return;
    case rw_with: WithStatement(); return;
    case rw_try: TryStatement(); return;
    case rw_raise: RaiseStatement(); return;
    case rw_goto: GotoStatement(); return;
    case rw_break: LoopJump(true); return;
    case rw_continue: LoopJump(false); return;
    case rw_exit:
        Take();
        Emit(ocreturn);
        return;
    case rw_out: OutStatement(); return;
    case tcIdent: IdentStatement(); return;
    default:
        // A routine directive starts no statement: there it names a routine (a unit's Register).
        if (IsDirective(Look().Code)) {
            FNext.Code = tcIdent;
            IdentStatement();
            return;
        }
        FailFmt(QStringLiteral("Неизвестный идентификатор: %s"), {Look().Text});
    }
}

// builtin-statement = ( "Inc" | "Dec" ) "(" ident [ "," expression ] ")"
//                   | ( "Evaluate" | "UseUnit" | "UnloadUnit" ) expression
//                   | "CauseBreak" [ "(" ")" ] ;
bool THalCompiler::BuiltinStatement(const QString &name)
{
    // These names are tested before labels, variables and routines are looked up, so at the start
    // of a statement they win over a declared identifier of the same name. A false result has
    // taken no token, which lets IdentStatement go on from the same name.
    const bool inc = SameNoCase(name, u"Inc"), dec = SameNoCase(name, u"Dec");
    if (inc || dec) {
        Take();
        ExpectChar('(', QStringLiteral("("));
        const TIdentListItem *v = DeclaredVariable(ExpectIdent(QStringLiteral("Variable name")));
        if (LookChar(',')) {
            Take();
            const Operand by = ToSlot(Expression(Mode::Slot));
            Emit(inc ? ocIncBy : ocDecBy, v->Address, by.Slot);
        } else {
            Emit(inc ? ocincvar : ocdecvar, v->Address);
        }
        ExpectChar(')', QStringLiteral(")"));
        return true;
    }
    qint32 op = -1;
    if (SameNoCase(name, u"Evaluate"))
        op = ocEvaluate;
    else if (SameNoCase(name, u"UseUnit"))
        op = ocUseUnit;
    else if (SameNoCase(name, u"UnloadUnit"))
        op = ocUnloadUnit;
    if (op >= 0) {
        Take();
        // The argument is an ordinary expression: parentheses around it are optional and are read
        // as part of it.
        Emit(op, ToSlot(Expression(Mode::Slot)).Slot);
        return true;
    }
    if (SameNoCase(name, u"CauseBreak")) {
        Take();
        if (LookChar('(') && Look2().Code == Ch(')')) {
            Take();
            Take();
        }
        Emit(ocCauseBreak);
        return true;
    }
    return false;
}

// ident-statement = builtin-statement | label ":" | variable-statement
//                 | routine-ident [ actual-params ] postfix | call-by-name ;
void THalCompiler::IdentStatement()
{
    if (BuiltinStatement(Look().Text))
        return;
    const QString name = Take().Text;
    // A colon marks a label only if no "=" follows. The Address of an FLabelNames entry is the
    // label's number in FLabels, not a position in the code.
    if (LookChar(':') && Look2().Code != Ch('=')) {
        int li;
        if (!FLabelNames.Find(name, li))
            FailFmt(QStringLiteral("Метка <%s> не определена"), {name});
        Take();
        PlaceLabel(FLabelNames.Items(li)->Address);
        return;
    }
    int index;
    if (!FindIdentAt(FPrefix, name, index)) {
        CallByName(false);
        return;
    }
    TIdentListItem *d = FIdents.Items(index);
    // Labels have returned above, so a colon from here on belongs to ":=". An assignment to a
    // routine's name therefore goes to CallByName, not to CallRoutine. Only a function has a
    // result for Postfix to continue from.
    if (d->IdentType == tivariable) {
        VariableStatement(d);
    } else if (LookChar(':')) {
        CallByName(false);
    } else {
        const Operand r = CallRoutine(index);
        if (d->IdentType == tifunction)
            Postfix(r);
    }
}

// variable-statement = ident ":=" expression
//                    | ident index-list ( ":=" expression | postfix )
//                    | ident "(" ... (a call of the variable's value) | ident postfix ;
void THalCompiler::VariableStatement(TIdentListItem *v)
{
    if (LookChar(':')) {
        Take();
        ExpectChar('=', QStringLiteral("="));
        Assignment(v);
        return;
    }
    if (LookChar('[')) {
        const std::vector<qint32> idx = IndexList();
        const qint32 k = qint32(idx.size());
        if (LookChar(':')) {
            Take();
            ExpectChar('=', QStringLiteral("="));
            const Operand value = ToSlot(Expression(Mode::Slot));
            PackBegin();
            // With one index the instruction holds the index slot and the variable, and the
            // value's slot is a packed word. For a[i, j] := x it holds the count 2 and the value's
            // slot, and the packed words are the slots of i and j, then the variable.
            if (k == 1) {
                Emit(ocSetItem, idx[0], v->Address);
                PackWord(value.Slot);
            } else {
                Emit(ocSetItem2, k, value.Slot);
                for (const qint32 i : idx)
                    PackWord(i);
                PackWord(v->Address);
            }
            return;
        }
        // The container is read from a copy in t. The element is taken from the first index's
        // slot, for one index or several, so Postfix continues from idx[0].
        const qint32 t = FreshSlot();
        Emit(ocmov, t, v->Address);
        if (k == 1) {
            Emit(ocGetItem, idx[0], t);
        } else {
            Emit(ocGetItem2, k, t);
            PackBegin();
            for (const qint32 i : idx)
                PackWord(i);
        }
        Postfix(Operand{false, {}, idx[0]});
        return;
    }
    if (LookChar('(')) {
        CallValue(v->Address);
        return;
    }
    const qint32 t = FreshSlot();
    Emit(ocmov, t, v->Address);
    Postfix(Operand{false, {}, t});
}

// assignment = expression ;  (after "ident :=", into the variable)
void THalCompiler::Assignment(TIdentListItem *v)
{
    const qint32 start = Size();
    const Operand e = ToSlot(Expression(Mode::Slot));
    const qint32 n = Size() - start;
    TProgItem &first = FCode[std::size_t(start)];
    // A single load into a temporary is pointed at the variable itself: "x := 5" becomes one load
    // into x instead of a load into t and a move to x.
    if (n == 1 && (first.Opcode == ocloadconst || first.Opcode == ocmov || first.Opcode == ocloadintconst)
        && first.Operand1 == e.Slot) {
        first.Operand1 = v->Address;
        return;
    }
    // "x := x + y" can arrive as "mov t, x" and "add t, y". The second is pointed at x and the
    // first dropped, leaving "add x, y". Both must write t, and t must be the newest slot. Erasing
    // shifts only the last instruction.
    if (n == 2 && first.Opcode == ocmov && first.Operand2 == v->Address && first.Operand1 == e.Slot
        && e.Slot == FSlot - 1 && FCode.back().Operand1 == e.Slot) {
        FCode.back().Operand1 = v->Address;
        FCode.erase(FCode.begin() + start);
        return;
    }
    Emit(ocmov, v->Address, e.Slot);
}

// if-statement = "if" expression "then" statement [ "else" statement ] ;
void THalCompiler::IfStatement()
{
    Take();
    const qint32 start = Size();
    const Operand c = ToSlot(Expression(Mode::Slot));
    const qint32 elseLabel = FLabels.NewLabel();
    // A condition such as "a < b" can arrive as a move of a to t and a comparison of t with b.
    // They fold into one test on a and b. An If skips the jump after it unless its relation holds,
    // so the test must be the opposite one: "a >= b" reaches the jump to the else part, "a < b"
    // skips it.
    if (Size() - start == 2 && FCode[std::size_t(start)].Opcode == ocmov && FCode[std::size_t(start)].Operand1 == c.Slot
        && FCode.back().Operand1 == c.Slot && IsComparison(FCode.back().Opcode)) {
        TProgItem &test = FCode[std::size_t(start)];
        test.Opcode = InverseTest(FCode.back().Opcode);
        // The order matters: Operand2 still holds the left side here and is overwritten next, and
        // the right side must be read before the comparison is popped.
        test.Operand1 = test.Operand2;
        test.Operand2 = FCode.back().Operand2;
        FCode.pop_back();
        EmitJump(ocInternalGoto, elseLabel);
        // Nothing uses the temporary any more, so its slot number is given back.
        --FSlot;
    } else {
        EmitCond(ocIF, c.Slot, elseLabel);
    }
    ExpectWord(rw_then, QStringLiteral("Then"));
    Statement();
    // A nested if has already taken an "else" that follows it directly, so an else binds to the
    // nearest "if". After a ";" the else is not seen here; inside a case it then belongs to the
    // case.
    if (LookWord(rw_else)) {
        Take();
        const qint32 endLabel = FLabels.NewLabel();
        EmitJump(ocInternalGoto, endLabel);
        PlaceLabel(elseLabel);
        Statement();
        PlaceLabel(endLabel);
        return;
    }
    const qint32 code = Look().Code;
    // Besides ';' and end, the closers of the enclosing statement lists end a
    // statement without else.
    if (code != Ch(';') && code != rw_end && code != rw_until && code != rw_except && code != rw_finally
        && code != tcEOF)
        SymbolExpected(QStringLiteral("Else"));
    PlaceLabel(elseLabel);
}

// while-statement = "while" expression "do" statement ;
void THalCompiler::WhileStatement()
{
    Take();
    // Saved so that after this loop "break" and "continue" mean the enclosing loop again, or are
    // rejected if there is none.
    const qint32 savedBreak = FLabels.BreakLabel, savedContinue = FLabels.ContinueLabel;
    const qint32 top = FLabels.NewLabel(), exit = FLabels.NewLabel();
    // The label stands before the condition, so both the jump at the end and "continue" evaluate
    // it again. ocIF jumps when the value is false, here out of the loop.
    PlaceLabel(top);
    FLabels.ContinueLabel = top;
    FLabels.BreakLabel = exit;
    EmitCond(ocIF, ToSlot(Expression(Mode::Slot)).Slot, exit);
    ExpectWord(rw_do, QStringLiteral("Do"));
    Statement();
    EmitJump(ocGoto, top);
    PlaceLabel(exit);
    FLabels.BreakLabel = savedBreak;
    FLabels.ContinueLabel = savedContinue;
}

// repeat-statement = "repeat" statement-list "until" expression ;
void THalCompiler::RepeatStatement()
{
    Take();
    const qint32 savedBreak = FLabels.BreakLabel, savedContinue = FLabels.ContinueLabel;
    const qint32 start = FLabels.NewLabel();
    FLabels.BreakLabel = FLabels.NewLabel();
    // The continue label is placed between the body and the condition, so "continue" goes to the
    // "until" test and not to the start of the body.
    FLabels.ContinueLabel = FLabels.NewLabel();
    PlaceLabel(start);
    StatementList({rw_until});
    ExpectWord(rw_until, QStringLiteral("Until"));
    PlaceLabel(FLabels.ContinueLabel);
    // The jump back is taken while the condition is false, so the body runs at least once and the
    // loop ends when the condition becomes true.
    EmitCond(ocIF, ToSlot(Expression(Mode::Slot)).Slot, start);
    PlaceLabel(FLabels.BreakLabel);
    FLabels.BreakLabel = savedBreak;
    FLabels.ContinueLabel = savedContinue;
}

// for-statement = "for" ident ":=" expression ( "to" | "downto" ) expression "do" statement ;
void THalCompiler::ForStatement()
{
    Take();
    TIdentListItem *v = DeclaredVariable(ExpectIdent(QStringLiteral("Variable name")));
    ExpectChar(':', QStringLiteral(":"));
    ExpectChar('=', QStringLiteral("="));
    // The start value is stored before the limit is computed, so a limit that mentions the counter
    // sees the new value: "for i := 1 to i + 2" runs to 3.
    Assignment(v);
    if (!LookWord(rw_to) && !LookWord(rw_downto))
        FailFmt(SExpectedOr, {QStringLiteral("TO"), QStringLiteral("DOWNTO")});
    const bool down = Take().Code == rw_downto;
    const qint32 start = Size();
    const Operand limit = ToSlot(Expression(Mode::Slot));
    // The limit's code stands ahead of the body label and runs once. If it is a lone integer load,
    // as for "to 10", that load is removed and 10 goes into the compare instruction; the value
    // must be read before the pop.
    const bool literal = Size() - start == 1 && FCode.back().Opcode == ocloadintconst && FCode.back().Operand1 == limit.Slot;
    const qint32 literalValue = literal ? FCode.back().Operand2 : 0;
    if (literal)
        FCode.pop_back();
    ExpectWord(rw_do, QStringLiteral("Do"));
    const qint32 savedBreak = FLabels.BreakLabel, savedContinue = FLabels.ContinueLabel;
    const qint32 body = FLabels.NewLabel();
    FLabels.BreakLabel = FLabels.NewLabel();
    FLabels.ContinueLabel = FLabels.NewLabel();
    // The counter is compared before it steps, never after: stepping past the last
    // value could wrap at the integer limits and pass the test again. An If skips
    // the jump that follows it unless its relation holds.
    auto jumpIf = [&](qint32 relation, qint32 literalRelation, qint32 target, qint32 jump) {
        if (literal)
            Emit(literalRelation, v->Address, literalValue);
        else
            Emit(relation, v->Address, limit.Slot);
        EmitJump(jump, target);
    };
    // Test before the first pass: "for i := 5 to 3" finds 5 greater than 3 and leaves without
    // running the body.
    jumpIf(down ? ocIfLess : ocIfGreater, down ? ocIfLessInt : ocIfGreaterInt, FLabels.BreakLabel, ocGoto);
    PlaceLabel(body);
    Statement();
    PlaceLabel(FLabels.ContinueLabel);
    // "continue" lands on this test, so the counter still steps. For "1 to 3" the test fails after
    // the passes with 1 and 2; after the third, 3 >= 3 leaves the loop and i stays 3.
    jumpIf(down ? ocIfLessEqual : ocIfGreaterEqual, down ? ocIfLessEqualInt : ocIfGreaterEqualInt,
           FLabels.BreakLabel, ocInternalGoto);
    Emit(down ? ocdecvar : ocincvar, v->Address);
    EmitJump(ocInternalGoto, body);
    PlaceLabel(FLabels.BreakLabel);
    FLabels.BreakLabel = savedBreak;
    FLabels.ContinueLabel = savedContinue;
}

// case-statement = "case" expression "of" { case-arm } [ "else" statement [ ";" ] ] "end" ;
// case-arm = case-label { "," case-label } ":" statement [ ";" ] ;
// case-label = const-expression [ ".." const-expression ] ;
void THalCompiler::CaseStatement()
{
    Take();
    // The selector is evaluated once and the label tests read its slot. Tests run in source order,
    // so the first matching arm wins where labels overlap.
    const qint32 selector = ToSlot(Expression(Mode::Slot)).Slot;
    ExpectWord(rw_of, QStringLiteral("OF"));
    const qint32 endLabel = FLabels.NewLabel();
    auto caseLabel = [this] {
        FCaseLabel = true;
        const Variant v = ConstExpression();
        FCaseLabel = false;
        return v;
    };
    for (;;) {
        if (LookWord(rw_else)) {
            Take();
            // The else part is one statement; several need "begin" and "end".
            Statement();
            if (LookChar(';'))
                Take();
            break;
        }
        if (LookWord(rw_end) || Look().Code == tcEOF)
            break;
        const qint32 arm = FLabels.NewLabel();
        for (;;) {
            const Variant lo = caseLabel();
            if (LookChar('.') && Look2().Code == Ch('.')) {
                Take();
                Take();
                const Variant hi = caseLabel();
                bool below;
                // Both bounds are constants, so their order is checked while compiling: 5..5
                // passes and 5..3 fails. An exception from comparing values that do not compare
                // becomes a compile error.
                try {
                    below = VarCompare(hi, lo, TVarCompareOp::Less);
                } catch (const Exception &e) {
                    Fail(e.Message());
                }
                if (below)
                    Fail(QStringLiteral("Low bound exceeds high bound"));
                const qint32 skip = FLabels.NewLabel();
                // Traced for 3..7: selector 2 is below 3 and jumps to skip, 5 jumps to the arm at
                // the second test, and 9 meets none of the three and runs on to skip.
                Emit(ocIfLessConst, selector, FConsts.AddConst(lo));
                EmitJump(ocInternalGoto, skip);
                Emit(ocIfLessEqualConst, selector, FConsts.AddConst(hi));
                EmitJump(ocInternalGoto, arm);
                Emit(ocIfEqualConst, selector, FConsts.AddConst(lo));
                EmitJump(ocInternalGoto, arm);
                PlaceLabel(skip);  // the next label's tests; after the last one the jump to the next arm
            } else {
                Emit(ocIfEqualConst, selector, FConsts.AddConst(lo));
                EmitJump(ocInternalGoto, arm);
            }
            if (LookChar(',')) {
                Take();
                continue;
            }
            if (LookChar(':')) {
                Take();
                break;
            }
            FailFmt(SExpectedOr, {QStringLiteral(","), QStringLiteral(":")});
        }
        const qint32 next = FLabels.NewLabel();
        // Keeps a selector that matched no label from running into the arm's statement.
        EmitJump(ocInternalGoto, next);
        PlaceLabel(arm);
        Statement();
        EmitJump(ocInternalGoto, endLabel);
        if (LookChar(';'))
            Take();
        PlaceLabel(next);
    }
    ExpectWord(rw_end, QStringLiteral("END"));
    PlaceLabel(endLabel);
}

// with-statement = "with" expression { "," expression } "do" statement ;
void THalCompiler::WithStatement()
{
    Take();
    int count = 0;
    for (;;) {
        // Each value is added as soon as it is computed, so in "with a, b do" the code for b runs
        // after a has been added.
        Emit(ocAddWith, ToSlot(Expression(Mode::Slot)).Slot);
        ++count;
        if (!LookChar(','))
            break;
        Take();
    }
    ExpectWord(rw_do, QStringLiteral("Do"));
    const qint32 done = FLabels.NewLabel();
    // The second operand 0 marks a finally block, as in TryStatement, so the added values are also
    // removed when the body raises. One ocRemoveWith per expression keeps the two in balance.
    const qint32 t = Emit(ocTry, done, 0);
    FFixups.emplace_back(t, 1);
    Statement();
    Emit(ocNormalFinally);
    PlaceLabel(done);
    Emit(ocEndTry);
    for (int i = 0; i < count; ++i)
        Emit(ocRemoveWith);
    Emit(ocEndFinally);
}

// try-statement = "try" statement-list ( "except" | "finally" ) statement-list "end" ;
void THalCompiler::TryStatement()
{
    Take();
    const qint32 handler = FLabels.NewLabel();
    // The kind of block is unknown until the body is compiled, so the instruction starts as except
    // (1) and the finally branch changes it to 0. It is kept by index, since FCode may reallocate
    // while the body is added.
    const qint32 t = Emit(ocTry, handler, 1);
    FFixups.emplace_back(t, 1);
    // "end" is among the closers so that a try without a handler stops here and gets the message
    // about the missing word.
    StatementList({rw_except, rw_finally, rw_end});
    if (LookWord(rw_except)) {
        Take();
        // Reached when the body raised nothing: the block is closed and the handler jumped over.
        Emit(ocEndTry);
        const qint32 done = FLabels.NewLabel();
        EmitJump(ocGoto, done);
        PlaceLabel(handler);
        StatementList({rw_end});
        ExpectWord(rw_end, QStringLiteral("End"));
        PlaceLabel(done);
    } else if (LookWord(rw_finally)) {
        Take();
        FCode[std::size_t(t)].Operand2 = 0;
        // Stands before the handler label, so only the normal path runs it; from ocEndTry on both
        // paths share the code.
        Emit(ocNormalFinally);
        PlaceLabel(handler);
        Emit(ocEndTry);
        StatementList({rw_end});
        ExpectWord(rw_end, QStringLiteral("End"));
        Emit(ocEndFinally);
    } else {
        SymbolExpected(QStringLiteral("EXCEPT or FINALLY"));
    }
}

// raise-statement = "raise" [ expression ] ;  (an expression only where "(" follows)
void THalCompiler::RaiseStatement()
{
    Take();
    // Without "(" the operand is -1 and the following tokens are left to the statement list.
    if (LookChar('('))
        Emit(ocRaise, ToSlot(Expression(Mode::Slot)).Slot, 0);
    else
        Emit(ocRaise, -1, 0);
}

// goto-statement = "goto" label-ident ;
void THalCompiler::GotoStatement()
{
    Take();
    const QString name = ExpectIdent(QStringLiteral("Label name"));
    int i;
    if (!FLabelNames.Find(name, i))
        FailFmt(QStringLiteral("Метка <%s> не определена"), {name});
    // This is a label number, not a position, so a goto may come before the place where the label
    // stands.
    const qint32 label = FLabelNames.Items(i)->Address;
    FLabels.MarkReferenced(label);
    EmitJump(ocGoto, label);
}

// loop-jump = "break" | "continue" ;  (inside a loop)
void THalCompiler::LoopJump(bool isBreak)
{
    Take();
    const qint32 label = isBreak ? FLabels.BreakLabel : FLabels.ContinueLabel;
    if (label < 0)
        Fail(isBreak ? QStringLiteral("Break outside of loop") : QStringLiteral("Continue outside of loop"));
    EmitJump(ocGoto, label);
}

// out-statement = "out" { any character but a line end } ;  (the rest of the line, as text)
void THalCompiler::OutStatement()
{
    Take();
    // The text is read straight from the source and not as tokens, so the parser must stand right
    // after the word "out".
    const QChar *p = FParser->SourcePtr();
    qint32 n = 0;
    // Tab is the one character below 32 that is kept, so the scan stops at a line end or at the
    // zero that ends the text. Nothing is trimmed, and n may be 0.
    while (p[n] == u'\t' || p[n].unicode() >= 32)
        ++n;
    const QString text(p, n);
    FParser->SetCharPos(FParser->GetCharPos() + n);
    Emit(ocOut, AddString(text));
}

} // namespace vel
