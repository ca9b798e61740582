// The recursive-descent parser of statements and expressions, with the language's compile errors.
#include "platform/vbscript/VbsParser.h"
#include "platform/vbscript/VbsErrors.h"
#include "platform/vbscript/VbsLexer.h"
#include <optional>

namespace vel::vbs {

namespace {

// Turns a token list into a syntax tree by recursive descent, either for a whole script or for a
// lone expression. All methods share one position in the list and read forward from it; the one
// step back is for calls written without parentheses. Declarations and statements build on blocks,
// blocks on statements, and statements on the expression levels, which go down from the loosest
// operator to single values and call chains. A few counters and flags remember what is open around
// the position (one-line If, loops, procedure, class) and decide where a statement ends and which
// Exit is legal. The first error throws with the position of the current token, so no partial tree
// is returned and the state need not be repaired.
class TParser {
public:
    // The list must not be empty and must finish with an End token: Cur() reads without a bounds
    // check, and the loops over statements stop at End.
    explicit TParser(std::vector<TToken> tokens) : T(std::move(tokens)) {}

    TScript Script()
    {
        TScript s;
        SkipNewLines();
        // Option Explicit is recognised here alone, before any other statement. Further down,
        // Option reaches Statement() and fails there as an expected statement.
        if (IsKw(kwOption)) {
            Next();
            if (!IsKw(kwExplicit))
                Fail(vbeSyntax);
            Next();
            s.OptionExplicit = true;
            EndOfStatement();
        }
        // Lets Block() add procedures and classes found inside a block to the script itself. The
        // pointer is to a local, so it is good only while this method runs.
        Script_ = &s;
        while (!At(TTok::End)) {
            if (SkipSeparators())
                continue;
            TopLevel(s);
        }
        return s;
    }

    TExprP OnlyExpression()
    {
        SkipNewLines();
        TExprP e = Expression();
        SkipNewLines();
        // The expression must use up the whole text: for "1 + 2 x" the tree of 1 + 2 is complete,
        // but the x left over raises the error.
        if (!At(TTok::End))
            Fail(vbeExpEndOfStatement);
        return e;
    }

private:
    // ---- tokens ----
    const TToken &Cur() const { return T[P]; }
    // Looking past the end gives the last token, so callers can peek without checking how much is
    // left.
    const TToken &Peek(int n = 1) const { return T[std::min(P + n, int(T.size()) - 1)]; }
    bool At(TTok k) const { return Cur().Kind == k; }
    // A name in brackets is not taken for a keyword, so [Next] can be a variable where Next would
    // close a loop.
    bool IsKw(TKeyword k) const { return Cur().Kind == TTok::Ident && !Cur().Bracketed && Cur().Kw == k; }
    bool PeekKw(int n, TKeyword k) const { const TToken &t = Peek(n); return t.Kind == TTok::Ident && !t.Bracketed && t.Kw == k; }
    // Stays on the last token instead of running off the list, which keeps P a valid index.
    void Next() { if (P + 1 < int(T.size())) ++P; }
    // A comma-separated list: Item once for each element, the commas between taken here. With
    // Close the list may be empty and ends before Close, which is left for the caller.
    template <class F> void CommaList(F item, std::optional<TTok> close = std::nullopt)
    {
        while (!close || !At(*close)) {
            item();
            if (!At(TTok::Comma))
                break;
            Next();
        }
    }
    // A block statement's body: its own lines even inside a one-line If, whose rules pause from
    // the statement's head to its end.
    template <class F> void MultiLineBody(F body)
    {
        // With the count at zero, line ends inside the body are consumed as usual, although the
        // block stands in a one-line If. The count is put back before the last EndOfStatement(),
        // so the colon or Else after the block is left for the outer If to see.
        const int saved = SingleLineIf;
        SingleLineIf = 0;
        EndOfStatement();
        body();
        SingleLineIf = saved;
        EndOfStatement();
    }
    // "End" and the keyword that closes the block after it.
    void ExpectEnd(TKeyword closing, int32_t missing)
    {
        ExpectKw(kwEnd, vbeExpEnd);
        ExpectKw(closing, missing);
    }
    // Needs both words, since End also starts the closers of other blocks.
    bool AtEnd(TKeyword closing) const { return IsKw(kwEnd) && PeekKw(1, closing); }
    // Else ends a statement only inside a one-line If: in "If c Then Foo a Else Bar" the arguments
    // of Foo stop at Else.
    bool AtEndOfStatement() const
    {
        return At(TTok::NewLine) || At(TTok::Colon) || At(TTok::End) || (SingleLineIf > 0 && IsKw(kwElse));
    }

    [[noreturn]] void Fail(int32_t number) const { FailAt(number, Cur()); }
    [[noreturn]] static void FailAt(int32_t number, const TToken &t)
    {
        // The error carries the token's line and column, so the token must be the one to blame;
        // Fail() passes the current one.
        EVbsError e(number);
        e.Line = t.Line;
        e.Column = t.Column;
        throw e;
    }
    void Expect(TTok k, int32_t number)
    {
        if (!At(k))
            Fail(number);
        Next();
    }
    void ExpectKw(TKeyword k, int32_t number)
    {
        if (!IsKw(k))
            Fail(number);
        Next();
    }
    bool AcceptKw(TKeyword k)
    {
        if (!IsKw(k))
            return false;
        Next();
        return true;
    }
    void SkipNewLines()
    {
        while (At(TTok::NewLine) || At(TTok::Colon))
            Next();
    }
    bool SkipSeparators()
    {
        if (At(TTok::NewLine) || At(TTok::Colon)) {
            Next();
            return true;
        }
        return false;
    }
    void EndOfStatement()
    {
        // In a one-line If the separator is checked but left unread, because IfStatement() decides
        // by it whether another statement, the Else part or the end of the line follows. Taking
        // the colon here would end the Then part of "If c Then a : b" after a.
        if (SingleLineIf > 0 && (At(TTok::Colon) || IsKw(kwElse) || At(TTok::NewLine) || At(TTok::End)))
            return;
        if (!(At(TTok::NewLine) || At(TTok::Colon) || At(TTok::End)))
            Fail(vbeExpEndOfStatement);
        if (!At(TTok::End))
            Next();
    }
    // A name: an identifier that is not a reserved word (members may be any word).
    QString Name(bool anyWord = false)
    {
        // A reserved word is refused unless it is in brackets or the caller accepts any word, as
        // after a dot, where obj.End is a plain member name.
        if (!At(TTok::Ident) || (!anyWord && !Cur().Bracketed && IsReservedKeyword(Cur().Kw)))
            Fail(vbeExpIdent);
        QString n = Cur().Text;
        Next();
        return n;
    }

    // Counts nested blocks and expressions for as long as it lives, so deeply nested input ends in
    // the language's Out of stack error rather than overflowing the real stack. Block() also reads
    // the count to tell how deep it is.
    struct TDepth {
        explicit TDepth(TParser *p) : Parser(p)
        {
            if (++Parser->Depth > MaxNesting)
                p->Fail(vbeOutOfStack);
        }
        ~TDepth() { --Parser->Depth; }
        TParser *Parser;
    };

    // ---- declarations ----
    void TopLevel(TScript &s)
    {
        bool isPublic = true, isDefault = false, hadScope = false;
        if (IsKw(kwPublic) || IsKw(kwPrivate)) {
            isPublic = IsKw(kwPublic);
            hadScope = true;
            Next();
            if (AcceptKw(kwDefault))
                isDefault = true;
        }
        if (IsKw(kwSub) || IsKw(kwFunction) || IsKw(kwProperty)) {
            if (IsKw(kwProperty) && !InClass)
                Fail(1048);
            s.Procs.push_back(Procedure(isPublic, isDefault));
            return;
        }
        if (IsKw(kwClass)) {
            s.Classes.push_back(ClassDecl());
            return;
        }
        // The scope word is already taken and is not kept: a global declared Public or Private
        // becomes the same Dim statement that Dim itself would give.
        if (hadScope) {
            // Public x, Private y: global variables (or constants)
            if (IsKw(kwConst)) {
                s.Body.push_back(Statement());
                return;
            }
            auto st = Make(TStmtKind::Dim);
            DimList(st->Vars);
            EndOfStatement();
            s.Body.push_back(std::move(st));
            return;
        }
        s.Body.push_back(Statement());
    }

    // Starts at Sub, Function or Property, after any scope words, which the caller has read and
    // passes in. The keyword found here also fixes which End must close the body.
    TProcDecl Procedure(bool isPublic, bool isDefault)
    {
        TProcDecl d;
        d.Public = isPublic;
        d.Default = isDefault;
        d.Line = Cur().Line;
        d.Column = Cur().Column;
        TKeyword endKw;
        if (AcceptKw(kwSub)) {
            d.Kind = TProcKind::Sub;
            endKw = kwSub;
        } else if (AcceptKw(kwFunction)) {
            d.Kind = TProcKind::Function;
            endKw = kwFunction;
        } else {
            ExpectKw(kwProperty, vbeExpProperty);
            endKw = kwProperty;
            if (AcceptKw(kwGet))
                d.Kind = TProcKind::PropertyGet;
            else if (AcceptKw(kwLet))
                d.Kind = TProcKind::PropertyLet;
            else if (AcceptKw(kwSet))
                d.Kind = TProcKind::PropertySet;
            else
                Fail(1049);
        }
        d.Name = Name();
        if (At(TTok::LParen)) {
            Next();
            // ByRef may be written or left out with the same result, as only ByVal sets a flag. In
            // "(ByVal a, b())" a is by value and b is by reference and marked as an array.
            CommaList([&] {
                TParam p;
                if (AcceptKw(kwByVal))
                    p.ByVal = true;
                else
                    AcceptKw(kwByRef);
                p.Name = Name();
                if (At(TTok::LParen)) {
                    Next();
                    Expect(TTok::RParen, vbeExpRParen);
                    p.IsArray = true;
                }
                d.Params.push_back(p);
            }, TTok::RParen);
            Expect(TTok::RParen, vbeExpRParen);
        }
        EndOfStatement();
        const int saved = ProcDepth;
        ++ProcDepth;
        // Not restored afterwards, since procedures cannot nest. It therefore says something only
        // while ProcDepth is above zero, and ExitStatement() tests both.
        ProcKind = d.Kind;
        // Stops at the End of any kind of procedure, not just the matching one. A Function closed
        // by End Sub thus fails in ExpectEnd() with the error for the missing End Function,
        // instead of as an unknown statement.
        d.Body = Block([&] { return IsKw(kwEnd) && (PeekKw(1, kwSub) || PeekKw(1, kwFunction) || PeekKw(1, kwProperty)); });
        ProcDepth = saved;
        ExpectEnd(endKw, endKw == kwSub ? vbeExpSub : endKw == kwFunction ? vbeExpFunction : vbeExpProperty);
        EndOfStatement();
        return d;
    }

    TClassDecl ClassDecl()
    {
        // A class can stand neither in another class nor in a procedure.
        if (InClass || ProcDepth > 0)
            Fail(vbeSyntax);
        TClassDecl c;
        c.Line = Cur().Line;
        c.Column = Cur().Column;
        ExpectKw(kwClass, vbeExpClass);
        c.Name = Name();
        EndOfStatement();
        // While this is set, Me is accepted in expressions and a second Class is refused. It is
        // cleared once End Class is in sight.
        InClass = true;
        for (;;) {
            if (SkipSeparators())
                continue;
            if (At(TTok::End))
                Fail(vbeExpEnd);
            if (AtEnd(kwClass))
                break;
            // Members without a scope word are public, and so are fields declared with Dim.
            bool isPublic = true, isDefault = false, scoped = false;
            if (IsKw(kwPublic) || IsKw(kwPrivate)) {
                isPublic = IsKw(kwPublic);
                scoped = true;
                Next();
                if (AcceptKw(kwDefault)) {
                    // The default member must be reachable from outside, so Private Default is
                    // refused with its own error.
                    if (!isPublic)
                        Fail(1057);
                    isDefault = true;
                }
            }
            if (IsKw(kwSub) || IsKw(kwFunction) || IsKw(kwProperty)) {
                c.Procs.push_back(Procedure(isPublic, isDefault));
                continue;
            }
            if (IsKw(kwDim)) {
                Next();
                scoped = true;
            }
            // A class body holds declarations only; anything that is not a procedure, a Dim or a
            // scoped field is refused here.
            if (!scoped)
                Fail(vbeExpStatement);
            std::vector<TDimVar> vars;
            DimList(vars);
            EndOfStatement();
            // The scope word covers the whole list: "Private a, b(3)" gives two private fields,
            // the second an array.
            for (TDimVar &v : vars)
                c.Fields.emplace_back(std::move(v), isPublic);
        }
        InClass = false;
        ExpectEnd(kwClass, vbeExpClass);
        EndOfStatement();
        return c;
    }

    // The variable or constant a declaration names here, where its name stands.
    TDimVar DeclaredName()
    {
        // The position is taken before Name() moves on, so later errors about the variable point
        // at its name.
        TDimVar v;
        v.Line = Cur().Line;
        v.Column = Cur().Column;
        v.Name = Name();
        return v;
    }
    void DimList(std::vector<TDimVar> &vars)
    {
        CommaList([&] {
            TDimVar v = DeclaredName();
            if (At(TTok::LParen)) {
                Next();
                v.IsArray = true;
                // Empty parentheses leave Bounds empty while IsArray is set, which marks a dynamic
                // array; "a(2, 3)" gives two bounds. The bounds are kept as expressions and not
                // evaluated here.
                CommaList([&] {
                    v.Bounds.push_back(Expression());
                }, TTok::RParen);
                Expect(TTok::RParen, vbeExpRParen);
            }
            vars.push_back(std::move(v));
        });
    }

    // ---- statements ----
    template <class Stop>
    TBlock Block(Stop stop)
    {
        TDepth depth(this);
        TBlock b;
        for (;;) {
            if (SkipSeparators())
                continue;
            // Running out of text is not an error here. The caller then looks for its closing
            // keyword, misses it and raises the error that names the right one.
            if (At(TTok::End))
                return b;
            if (stop())
                return b;
            if (IsKw(kwSub) || IsKw(kwFunction) || IsKw(kwClass) || ((IsKw(kwPublic) || IsKw(kwPrivate)) && ProcDepth == 0)) {
                // In global code a procedure or class may stand inside one block and still belongs
                // to the script. In an If the block has depth 1 and passes; in a loop within that
                // If it has depth 2 and fails. Inside a procedure it fails at any depth.
                if (ProcDepth > 0 || Depth > 1)
                    Fail(vbeSyntax);
                TopLevel(*Script_);
                continue;
            }
            b.push_back(Statement());
        }
    }

    // Records the current token as the statement's position, so it has to be called before the
    // keyword is taken.
    TStmtP Make(TStmtKind k)
    {
        auto s = std::make_unique<TStmt>();
        s->Kind = k;
        s->Line = Cur().Line;
        s->Column = Cur().Column;
        return s;
    }

    TStmtP Statement()
    {
        const TToken &t = Cur();
        if (t.Kind == TTok::Ident && !t.Bracketed) {
            switch (t.Kw) {
            case kwDim: return DimStatement();
            case kwConst: return ConstStatement();
            case kwReDim: return ReDimStatement();
            case kwErase: return EraseStatement();
            case kwIf: return IfStatement();
            case kwFor: return ForStatement();
            case kwDo: return DoStatement();
            case kwWhile: return WhileStatement();
            case kwSelect: return SelectStatement();
            case kwWith: return WithStatement();
            case kwExit: return ExitStatement();
            case kwOn: return OnErrorStatement();
            case kwSet: return SetStatement();
            case kwCall: return CallStatement();
            case kwLet: Next(); return AssignOrCall();
            // A Loop or Next that closes an open loop is caught by that block's stop condition.
            // One that gets here has no loop to close at this level, as with Next directly in the
            // body of a Do.
            case kwLoop: Fail(vbeLoopWithoutDo);
            case kwNext: Fail(vbeUnexpectedNext);
            case kwMe: return AssignOrCall();
            // These words mean something only in certain places, so at the start of a statement
            // they are taken as names: "Step = 2" assigns to a variable called Step.
            case kwNone:
            case kwProperty:
            case kwStep:
            case kwError:
            case kwExplicit:
            case kwPreserve:
            case kwDefault:
            case kwGet: return AssignOrCall();
            default:
                Fail(vbeExpStatement);
            }
        }
        if (t.Kind == TTok::Ident || t.Kind == TTok::Dot)
            return AssignOrCall();
        Fail(vbeExpStatement);
    }

    TStmtP DimStatement()
    {
        auto s = Make(TStmtKind::Dim);
        Next();
        DimList(s->Vars);
        EndOfStatement();
        return s;
    }

    TStmtP ConstStatement()
    {
        auto s = Make(TStmtKind::Const);
        Next();
        CommaList([&] {
            TDimVar v = DeclaredName();
            Expect(TTok::Eq, vbeExpEqual);
            // A constant keeps its value as the single entry of Bounds; IsArray stays unset.
            // "Const A = 1, B = 2" gives two variables with one entry each.
            v.Bounds.push_back(Expression());
            s->Vars.push_back(std::move(v));
        });
        EndOfStatement();
        return s;
    }

    TStmtP ReDimStatement()
    {
        auto s = Make(TStmtKind::ReDim);
        Next();
        s->Flag = AcceptKw(kwPreserve);
        CommaList([&] {
            TDimVar v = DeclaredName();
            v.IsArray = true;
            Expect(TTok::LParen, vbeExpLParen);
            // No closing token is passed, so at least one bound is required: "ReDim a()" fails as
            // an expected expression, while "Dim a()" is legal.
            CommaList([&] {
                v.Bounds.push_back(Expression());
            });
            Expect(TTok::RParen, vbeExpRParen);
            s->Vars.push_back(std::move(v));
        });
        EndOfStatement();
        return s;
    }

    TStmtP EraseStatement()
    {
        auto s = Make(TStmtKind::Erase);
        Next();
        // Whole variables only, by name. After "Erase a" an opening parenthesis is not a
        // separator, so "Erase a(1)" fails in EndOfStatement().
        CommaList([&] {
            TDimVar v;
            v.Name = Name();
            s->Vars.push_back(std::move(v));
        });
        EndOfStatement();
        return s;
    }

    // Conds and Blocks run in parallel: block i belongs to condition i, and one block more than
    // there are conditions is the Else part. An If with one ElseIf and an Else has two conditions
    // and three blocks.
    TStmtP IfStatement()
    {
        auto s = Make(TStmtKind::If);
        Next();
        s->Conds.push_back(Expression());
        ExpectKw(kwThen, vbeExpThen);
        // What follows Then chooses the form: a statement on the same line makes it a one-line If,
        // a line end or a colon starts a block that needs End If.
        if (!(At(TTok::NewLine) || At(TTok::End) || At(TTok::Colon))) {
            // single-line form: If c Then a : b Else c : d
            ++SingleLineIf;
            TBlock then;
            then.push_back(Statement());
            // Each statement leaves its separator unread, so the colon is still here. For "If c
            // Then a : b Else d" the first pass takes the colon and adds b; then Else ends the
            // loop. A colon just before the line end or Else adds nothing.
            while (At(TTok::Colon)) {
                Next();
                if (At(TTok::NewLine) || At(TTok::End) || IsKw(kwElse))
                    break;
                then.push_back(Statement());
            }
            s->Blocks.push_back(std::move(then));
            // In nested one-line Ifs the inner one gets here first, so Else belongs to the nearest
            // If: in "If a Then If b Then x Else y" the y runs when a is true and b is false.
            if (AcceptKw(kwElse)) {
                TBlock other;
                other.push_back(Statement());
                while (At(TTok::Colon)) {
                    Next();
                    if (At(TTok::NewLine) || At(TTok::End))
                        break;
                    other.push_back(Statement());
                }
                s->Blocks.push_back(std::move(other));
            }
            // Lowered before EndOfStatement(), so the outermost one-line If consumes the line end,
            // while an inner one still leaves it to the If around it.
            --SingleLineIf;
            // A closing End If on the same line is accepted but not required.
            if (AtEnd(kwIf)) {
                Next();
                Next();
            }
            EndOfStatement();
            return s;
        }
        MultiLineBody([&] {
            auto stop = [&] { return IsKw(kwElseIf) || IsKw(kwElse) || AtEnd(kwIf); };
            s->Blocks.push_back(Block(stop));
            bool hasElse = false;
            // Once Else has been seen, a further ElseIf or Else can only be an error, reported as
            // a missing End. Any other token leaves the loop for the check of End If.
            for (;;) {
                if (AcceptKw(kwElseIf)) {
                    if (hasElse)
                        Fail(vbeExpEnd);
                    s->Conds.push_back(Expression());
                    ExpectKw(kwThen, vbeExpThen);
                    EndOfStatement();
                    s->Blocks.push_back(Block(stop));
                } else if (AcceptKw(kwElse)) {
                    if (hasElse)
                        Fail(vbeExpEnd);
                    hasElse = true;
                    // The Else body may begin on the same line, so a separator is taken if there
                    // is one but not demanded.
                    if (At(TTok::Colon) || At(TTok::NewLine))
                        Next();
                    s->Blocks.push_back(Block(stop));
                } else {
                    break;
                }
            }
            ExpectEnd(kwIf, vbeExpIf);
        });
        return s;
    }

    TStmtP ForStatement()
    {
        // The kind is known only after Each has been looked for, so the position of For is saved
        // first and written over the one Make() records.
        const int line = Cur().Line, col = Cur().Column;
        Next();
        const bool each = AcceptKw(kwEach);
        auto s = Make(each ? TStmtKind::ForEach : TStmtKind::For);
        s->Line = line;
        s->Column = col;
        s->Target = NameExpr();
        // Value holds the collection for For Each and the start value for a counted loop. Step
        // stays null when it is not written.
        if (each) {
            ExpectKw(kwIn, vbeExpIn);
            s->Value = Expression();
        } else {
            Expect(TTok::Eq, vbeExpEqual);
            s->Value = Expression();
            ExpectKw(kwTo, vbeExpTo);
            s->Limit = Expression();
            if (AcceptKw(kwStep))
                s->Step = Expression();
        }
        MultiLineBody([&] {
            ++LoopDepth[1];
            s->Body = Block([&] { return IsKw(kwNext); });
            --LoopDepth[1];
            ExpectKw(kwNext, vbeExpNext);
            // The variable after Next is read and dropped without being compared with the loop's
            // own. Else is left alone, because after a loop inside a one-line If it starts that
            // If's other part.
            if (At(TTok::Ident) && !IsKw(kwElse))
                Name();
        });
        return s;
    }

    TExprP NameExpr()
    {
        auto e = std::make_unique<TExpr>();
        e->Kind = TExprKind::Name;
        e->Line = Cur().Line;
        e->Column = Cur().Column;
        e->Name = Name();
        return e;
    }

    // Flag is set when the test stands at the top, and Until when the loop ends on a true
    // condition. A Do with no test at either end has a null Value.
    TStmtP DoStatement()
    {
        auto s = Make(TStmtKind::Do);
        Next();
        if (IsKw(kwWhile) || IsKw(kwUntil)) {
            s->Until = IsKw(kwUntil);
            Next();
            s->Flag = true;
            s->Value = Expression();
        }
        MultiLineBody([&] {
            ++LoopDepth[0];
            s->Body = Block([&] { return IsKw(kwLoop); });
            --LoopDepth[0];
            ExpectKw(kwLoop, vbeExpLoop);
            if (IsKw(kwWhile) || IsKw(kwUntil)) {
                // One test per loop: a condition after Loop is refused when Do already had one.
                if (s->Value)
                    Fail(vbeExpEndOfStatement);
                s->Until = IsKw(kwUntil);
                Next();
                s->Value = Expression();
            }
        });
        return s;
    }

    TStmtP WhileStatement()
    {
        auto s = Make(TStmtKind::Do);
        Next();
        s->Flag = true;
        s->Value = Expression();
        MultiLineBody([&] {
            // LoopDepth is not raised, so Exit Do in this body is accepted only if a real Do loop
            // is open around it.
            s->Body = Block([&] { return IsKw(kwWend); });
            ExpectKw(kwWend, vbeExpWend);
        });
        // While ... Wend cannot be left with Exit Do: mark it
        s->Exit = TExitKind::For;
        return s;
    }

    TStmtP SelectStatement()
    {
        auto s = Make(TStmtKind::Select);
        Next();
        ExpectKw(kwCase, vbeExpCase);
        s->Value = Expression();
        MultiLineBody([&] {
            // Blank lines may come before the first Case; any other statement there ends up at the
            // check for End Select and fails.
            SkipNewLines();
            bool hadElse = false;
            while (AcceptKw(kwCase)) {
                if (hadElse)
                    Fail(vbeExpEnd);
                TCaseClause c;
                // Case Else is the clause with no Values, since an ordinary Case has at least one.
                // It must be the last, and a Case after it is refused on the next pass.
                if (AcceptKw(kwElse)) {
                    hadElse = true;
                } else {
                    CommaList([&] {
                        c.Values.push_back(Expression());
                    });
                }
                // The body may follow on the same line, as in "Case 1: x = 2", or start on the
                // next one.
                if (At(TTok::Colon) || At(TTok::NewLine))
                    Next();
                c.Body = Block([&] { return IsKw(kwCase) || AtEnd(kwSelect); });
                s->Cases.push_back(std::move(c));
            }
            ExpectEnd(kwSelect, vbeExpSelect);
        });
        return s;
    }

    TStmtP WithStatement()
    {
        auto s = Make(TStmtKind::With);
        Next();
        s->Value = Expression();
        MultiLineBody([&] {
            s->Body = Block([&] { return AtEnd(kwWith); });
            ExpectEnd(kwWith, vbeExpWith);
        });
        return s;
    }

    TStmtP ExitStatement()
    {
        auto s = Make(TStmtKind::Exit);
        Next();
        if (AcceptKw(kwDo)) {
            // Only the number of open loops of this kind counts, not whether it is the innermost:
            // Exit Do inside a For inside a Do is legal and leaves both.
            if (LoopDepth[0] == 0)
                Fail(vbeInvalidExit);
            s->Exit = TExitKind::Do;
        } else if (AcceptKw(kwFor)) {
            if (LoopDepth[1] == 0)
                Fail(vbeInvalidExit);
            s->Exit = TExitKind::For;
        } else if (AcceptKw(kwSub)) {
            if (ProcDepth == 0 || ProcKind != TProcKind::Sub)
                Fail(vbeInvalidExit);
            s->Exit = TExitKind::Sub;
        } else if (AcceptKw(kwFunction)) {
            if (ProcDepth == 0 || ProcKind != TProcKind::Function)
                Fail(vbeInvalidExit);
            s->Exit = TExitKind::Function;
        } else if (AcceptKw(kwProperty)) {
            // Get, Let and Set procedures share Exit Property, so the test excludes Sub and
            // Function instead of naming the three.
            if (ProcDepth == 0 || ProcKind == TProcKind::Sub || ProcKind == TProcKind::Function)
                Fail(vbeInvalidExit);
            s->Exit = TExitKind::Property;
        } else {
            Fail(vbeInvalidExit);
        }
        EndOfStatement();
        return s;
    }

    TStmtP OnErrorStatement()
    {
        auto s = Make(TStmtKind::OnError);
        Next();
        ExpectKw(kwError, vbeSyntax);
        // Flag is set for Resume Next and stays unset for GoTo 0, the only target accepted after
        // GoTo.
        if (AcceptKw(kwResume)) {
            ExpectKw(kwNext, vbeSyntax);
            s->Flag = true;
        } else {
            ExpectKw(kwGoTo, vbeSyntax);
            if (!At(TTok::Number) || s->Value.get())
                Fail(vbeSyntax);
            if (Cur().Value.AsInteger() != 0)
                Fail(vbeSyntax);
            Next();
        }
        EndOfStatement();
        return s;
    }

    TStmtP SetStatement()
    {
        auto s = Make(TStmtKind::Set);
        Next();
        s->Target = Postfix(nullptr);
        Expect(TTok::Eq, vbeExpEqual);
        s->Value = Expression();
        EndOfStatement();
        return s;
    }

    TStmtP CallStatement()
    {
        auto s = Make(TStmtKind::Call);
        Next();
        // The arguments must be in parentheses here, so the whole call is one chain. "Call Foo 1"
        // leaves the 1 over and fails in EndOfStatement().
        s->Target = Postfix(nullptr);
        EndOfStatement();
        return s;
    }

    // x = v, a(i).b = v, Foo a, b, Foo(a), obj.Method (a), b
    TStmtP AssignOrCall()
    {
        // Made as an assignment before the chain is read, so the position is that of the first
        // token; the kind changes to Call when no equals sign follows.
        auto s = Make(TStmtKind::Assign);
        TTrailingCall trailing;
        TExprP target = Postfix(&trailing);
        if (At(TTok::Eq)) {
            Next();
            s->Target = std::move(target);
            s->Value = Expression();
            EndOfStatement();
            return s;
        }
        s->Kind = TStmtKind::Call;
        if (AtEndOfStatement()) {
            // "S (x)": the parentheses make x an expression, passed by value
            if (target->Kind == TExprKind::Call && target->Parens && target->Args.size() == 1 &&
                (target->Args[0]->Kind == TExprKind::Name || target->Args[0]->Kind == TExprKind::Call))
                target->Args[0]->Op = 1;
            s->Target = std::move(target);
            EndOfStatement();
            return s;
        }
        // More follows: the arguments are not in parentheses. A trailing "(x)" was the
        // start of the first argument: parse again from its parenthesis.
        TExprP callee;
        // In "Foo (a) + 1, b" the chain was read as Foo(a), and then a plus sign follows. The
        // position goes back to the parenthesis and Foo becomes the callee, so the arguments come
        // out as (a) + 1 and b. For "Foo a, b" no parenthesis was read and the chain itself is the
        // callee.
        if (trailing.Callee) {
            callee = std::move(trailing.Callee);
            P = trailing.ParenPos;
        } else {
            callee = std::move(target);
        }
        auto call = std::make_unique<TExpr>();
        call->Kind = TExprKind::Call;
        // Line and Column are copied before the callee is moved into the call, after which the
        // pointer is empty.
        call->Line = callee->Line;
        call->Column = callee->Column;
        call->Object = std::move(callee);
        ArgumentList(call->Args, false);
        s->Target = std::move(call);
        EndOfStatement();
        return s;
    }

    // Tells AssignOrCall() how to undo the last parenthesised list. A null Callee means the chain
    // did not end in one, and ParenPos is then not to be used.
    struct TTrailingCall {
        TExprP Callee;   // the chain before the last parenthesised argument list
        int ParenPos = -1;
    };

    void ArgumentList(std::vector<TExprP> &args, bool inParens)
    {
        auto endOfList = [&] { return inParens ? At(TTok::RParen) : AtEndOfStatement(); };
        // An empty list gives no arguments at all, not one missing argument.
        if (endOfList())
            return;
        CommaList([&] {
            // A place without an expression becomes a Missing node, so later arguments keep their
            // positions: "Foo a, , b" has three and "Foo a," has two. The comma itself is left for
            // CommaList().
            if (At(TTok::Comma) || endOfList()) {
                auto m = std::make_unique<TExpr>();
                m->Kind = TExprKind::Missing;
                m->Line = Cur().Line;
                m->Column = Cur().Column;
                args.push_back(std::move(m));
            } else {
                args.push_back(Expression());
            }
        });
    }

    // A name or With member followed by .member and (arguments) in any order.
    TExprP Postfix(TTrailingCall *trailing)
    {
        TDepth depth(this);
        TExprP e;
        // The reference stays valid while the position moves on, because the token list is not
        // changed during parsing. The node below therefore gets the position of the dot or Me, not
        // of what follows.
        const TToken &t = Cur();
        if (t.Kind == TTok::Dot) {
            if (WithDepth == 0)
                Fail(505);
            Next();
            e = std::make_unique<TExpr>();
            // Object stays null, which marks a member of the With object rather than of a written
            // one.
            e->Kind = TExprKind::Member;
            e->Line = t.Line;
            e->Column = t.Column;
            e->Name = Name(true);
        } else if (t.Kind == TTok::Ident && !t.Bracketed && t.Kw == kwMe) {
            if (!InClass)
                Fail(vbeInvalidMe);
            e = std::make_unique<TExpr>();
            e->Kind = TExprKind::Me;
            e->Line = t.Line;
            e->Column = t.Column;
            Next();
        } else {
            e = NameExpr();
        }
        return PostfixTail(std::move(e), trailing);
    }

    TExprP PostfixTail(TExprP e, TTrailingCall *trailing)
    {
        for (;;) {
            // A dot after a space does not continue the chain: in "Foo .Bar" the second part is a
            // With member passed to Foo, while "Foo.Bar" is a member of Foo.
            if (At(TTok::Dot) && !Cur().SpaceBefore) {
                Next();
                auto m = std::make_unique<TExpr>();
                m->Kind = TExprKind::Member;
                m->Line = Cur().Line;
                m->Column = Cur().Column;
                m->Name = Name(true);
                m->Object = std::move(e);
                e = std::move(m);
                // The chain no longer ends in a parenthesised list, so there is nothing to undo:
                // in "a(1).b 2" the callee is the whole of a(1).b.
                if (trailing)
                    trailing->Callee.reset();
            } else if (At(TTok::LParen)) {
                const int parenPos = P;
                Next();
                auto c = std::make_unique<TExpr>();
                c->Kind = TExprKind::Call;
                c->Line = e->Line;
                c->Column = e->Column;
                c->Parens = true;
                ArgumentList(c->Args, true);
                Expect(TTok::RParen, vbeExpRParen);
                if (trailing) {
                    // keep a copy of the chain so far in case these were not the arguments
                    trailing->Callee = Clone(*e);
                    trailing->ParenPos = parenPos;
                }
                c->Object = std::move(e);
                e = std::move(c);
            } else {
                return e;
            }
        }
    }

    // A deep copy, as a node owns its children and two trees cannot share them. A field added to
    // TExpr has to be copied here too, or it is lost in calls without parentheses that are parsed
    // again.
    static TExprP Clone(const TExpr &e)
    {
        auto c = std::make_unique<TExpr>();
        c->Kind = e.Kind;
        c->Line = e.Line;
        c->Column = e.Column;
        c->Value = e.Value;
        c->Name = e.Name;
        c->Op = e.Op;
        c->Parens = e.Parens;
        if (e.Object)
            c->Object = Clone(*e.Object);
        if (e.Right)
            c->Right = Clone(*e.Right);
        for (const TExprP &a : e.Args)
            c->Args.push_back(Clone(*a));
        return c;
    }

    // ---- expressions, lowest precedence first ----
    TExprP Binary(TExprP l, TBinOp op, TExprP r, const TToken &at)
    {
        auto e = std::make_unique<TExpr>();
        e->Kind = TExprKind::Binary;
        e->Line = at.Line;
        e->Column = at.Column;
        e->Op = uint8_t(op);
        e->Object = std::move(l);
        e->Right = std::move(r);
        return e;
    }

    TExprP Expression() { TDepth depth(this); return Level(0); }

    // The binary operators by precedence, lowest first; Not sits between And and the comparisons
    // (Not a = b is Not (a = b)).
    bool OperatorAt(int level, TBinOp &op) const
    {
        const TTok k = Cur().Kind;
        switch (level) {
        case 0: op = TBinOp::Imp; return IsKw(kwImp);
        case 1: op = TBinOp::Eqv; return IsKw(kwEqv);
        case 2: op = TBinOp::Xor; return IsKw(kwXor);
        case 3: op = TBinOp::Or; return IsKw(kwOr);
        case 4: op = TBinOp::And; return IsKw(kwAnd);
        case 5:
            switch (k) {
            case TTok::Eq: op = TBinOp::Eq; return true;
            case TTok::Ne: op = TBinOp::Ne; return true;
            case TTok::Lt: op = TBinOp::Lt; return true;
            case TTok::Gt: op = TBinOp::Gt; return true;
            case TTok::Le: op = TBinOp::Le; return true;
            case TTok::Ge: op = TBinOp::Ge; return true;
            default: op = TBinOp::Is; return IsKw(kwIs);
            }
        case 6: op = TBinOp::Concat; return k == TTok::Amp;
        case 7: op = k == TTok::Plus ? TBinOp::Add : TBinOp::Sub; return k == TTok::Plus || k == TTok::Minus;
        case 8: op = TBinOp::Mod; return IsKw(kwMod);
        case 9: op = TBinOp::IntDiv; return k == TTok::Backslash;
        default: op = k == TTok::Star ? TBinOp::Mul : TBinOp::Div; return k == TTok::Star || k == TTok::Slash;
        }
    }

    static constexpr int NotLevel = 4;  // Not's operand is a comparison
    static constexpr int LastBinaryLevel = 10;

    // Gives an operand of a level by going to the next tighter one, and past the last level to
    // signs and powers. Not is caught where an operand of And is expected: "Not a = b And c"
    // becomes (Not (a = b)) And c.
    TExprP Operand(int level)
    {
        if (level == NotLevel && IsKw(kwNot))
            return NotExpr();
        return level == LastBinaryLevel ? UnaryExpr() : Level(level + 1);
    }

    TExprP NotExpr()
    {
        TDepth depth(this);
        auto e = std::make_unique<TExpr>();
        e->Kind = TExprKind::Unary;
        e->Line = Cur().Line;
        e->Column = Cur().Column;
        e->Op = uint8_t(TUnOp::Not);
        Next();
        // Asking for an operand at the same level again lets "Not Not x" nest and otherwise takes
        // a whole comparison.
        e->Object = Operand(NotLevel);
        return e;
    }

    TExprP Level(int level)
    {
        TExprP l = Operand(level);
        TBinOp op;
        // Each result becomes the left operand of the next turn, so equal operators group from the
        // left: 8 - 3 - 2 is (8 - 3) - 2, which is 3.
        while (OperatorAt(level, op)) {
            const TToken t = Cur();
            Next();
            // "=<" and "=>" are written too
            if (op == TBinOp::Eq && At(TTok::Lt)) { op = TBinOp::Le; Next(); }
            else if (op == TBinOp::Eq && At(TTok::Gt)) { op = TBinOp::Ge; Next(); }
            l = Binary(std::move(l), op, Operand(level), t);
        }
        return l;
    }
    TExprP UnaryExpr()
    {
        // Not as an operand of a tighter operator (1 + Not x) takes the rest of its comparison
        if (IsKw(kwNot))
            return NotExpr();
        // A sign is looser than a power but tighter than multiplication: -2 ^ 2 is -(2 ^ 2), that
        // is -4, and -a * b is (-a) * b.
        if (At(TTok::Minus) || At(TTok::Plus)) {
            TDepth depth(this);
            auto e = std::make_unique<TExpr>();
            e->Kind = TExprKind::Unary;
            e->Line = Cur().Line;
            e->Column = Cur().Column;
            e->Op = uint8_t(At(TTok::Minus) ? TUnOp::Neg : TUnOp::Plus);
            Next();
            e->Object = UnaryExpr();
            return e;
        }
        return PowExpr();
    }
    TExprP PowExpr()
    {
        TExprP l = Primary();
        // Powers group from the left as well: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2, which is 64.
        while (At(TTok::Caret)) {
            const TToken t = Cur();
            Next();
            TExprP r;
            // One sign may stand before the exponent, and it covers the next value alone: 2 ^ -1 ^
            // 2 is (2 ^ -1) ^ 2, which is 0.25.
            if (At(TTok::Minus) || At(TTok::Plus)) {
                TDepth depth(this);
                auto u = std::make_unique<TExpr>();
                u->Kind = TExprKind::Unary;
                u->Line = Cur().Line;
                u->Column = Cur().Column;
                u->Op = uint8_t(At(TTok::Minus) ? TUnOp::Neg : TUnOp::Plus);
                Next();
                u->Object = Primary();
                r = std::move(u);
            } else {
                r = Primary();
            }
            l = Binary(std::move(l), TBinOp::Pow, std::move(r), t);
        }
        return l;
    }

    TExprP Literal(const Variant &v, const TToken &t)
    {
        auto e = std::make_unique<TExpr>();
        e->Kind = TExprKind::Literal;
        e->Line = t.Line;
        e->Column = t.Column;
        e->Value = v;
        return e;
    }

    TExprP Primary()
    {
        const TToken &t = Cur();
        switch (t.Kind) {
        case TTok::Number:
        case TTok::Date: {
            TExprP e = Literal(t.Value, t);
            Next();
            return e;
        }
        case TTok::String: {
            TExprP e = Literal(Variant(t.Text), t);
            Next();
            return e;
        }
        case TTok::LParen: {
            TDepth depth(this);
            Next();
            TExprP e = Expression();
            Expect(TTok::RParen, vbeExpRParen);
            // Marks a name or call in parentheses with the same sign that AssignOrCall() uses for
            // a value passed by value. The kind is tested first because a unary or binary node
            // keeps its operator in Op, which the mark would overwrite.
            if (e->Kind == TExprKind::Name || e->Kind == TExprKind::Call)
                e->Op = 1;
            // (x).Member is allowed
            return PostfixTail(std::move(e), nullptr);
        }
        case TTok::Dot:
            return Postfix(nullptr);
        case TTok::Ident:
            if (!t.Bracketed) {
                switch (t.Kw) {
                case kwTrue: { TExprP e = Literal(Variant(true), t); Next(); return e; }
                case kwFalse: { TExprP e = Literal(Variant(false), t); Next(); return e; }
                case kwEmpty: { TExprP e = Literal(Variant(), t); Next(); return e; }
                case kwNull: { TExprP e = Literal(Variant::Null(), t); Next(); return e; }
                // Nothing is an object value holding a null pointer, and so differs from Empty and
                // Null.
                case kwNothing: { TExprP e = Literal(Variant(static_cast<IDispatch *>(nullptr)), t); Next(); return e; }
                case kwNew: {
                    Next();
                    auto e = std::make_unique<TExpr>();
                    e->Kind = TExprKind::New;
                    e->Line = t.Line;
                    e->Column = t.Column;
                    // New takes a bare class name, with no arguments and no member after it in the
                    // same operand.
                    e->Name = Name();
                    return e;
                }
                case kwMe:
                    return Postfix(nullptr);
                default:
                    // Keywords that are not reserved go on as ordinary names; a reserved one
                    // cannot start a value.
                    if (IsReservedKeyword(t.Kw))
                        Fail(vbeExpExpression);
                }
            }
            return Postfix(nullptr);
        default:
            Fail(vbeExpExpression);
        }
    }

    std::vector<TToken> T;
    int P = 0;
    int Depth = 0;
    // How many one-line Ifs are open around the position; zero again inside the body of a block
    // statement.
    int SingleLineIf = 0;
    int ProcDepth = 0;
    // Open Do loops in the first entry, open For and For Each loops in the second.
    int LoopDepth[2] = {0, 0};
    int WithDepth = 1000;  // the With check is left to the compiler
    bool InClass = false;
    TProcKind ProcKind = TProcKind::Sub;
    // Null when a lone expression is parsed, which is harmless as expressions do not reach
    // Block().
    TScript *Script_ = nullptr;
};

} // namespace

// The start line goes to the lexer, so the positions in errors and in the tree are counted from
// it. The parser serves one run; a compile error leaves as EVbsError.
TScript ParseScript(const QString &text, int startLine)
{
    return TParser(Tokenize(text, startLine)).Script();
}

TExprP ParseExpression(const QString &text)
{
    return TParser(Tokenize(text)).OnlyExpression();
}

} // namespace vel::vbs
