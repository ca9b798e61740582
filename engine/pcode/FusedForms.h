#pragma once
// The fused forms: short runs of the instructions of Opcodes.h that the interpreter's
// untraced loop does as one. They are found when a program is loaded and kept beside
// it; the image, the stream and the listing never hold them. A form starts at its
// first instruction and stands for the instructions up to Last; off its fast path the
// loop runs those instructions themselves from the first, so errors keep their places.
//
// The forms, their instructions (w, s, d, ... are slots), and where their fields are:
//
// fkChain       [ocmov w, s;] then 1-4 operations on w: with a slot or an integer constant
//               (ocAdd..ocAnd, ocIncBy, ocDecBy, the relations, their ...Const forms, and
//               ocincvar, ocdecvar), a relation only as the last. Then maybe one of: ocmov d, w
//               (Tail ftMove, Chain.MoveTo); ocIF w, Target after a relation (ftIf); ocGoto or
//               ocInternalGoto Target (ftGoto, ftInternalGoto); ocPush w; occall Target
//               (Chain.PushCall). Fields: Chain.
// fkForStep     ocIfGreaterInt..ocIfGreaterEqualInt i, n; ocInternalGoto Target (the exit);
//               ocincvar or ocdecvar i; ocInternalGoto ForStep.Back. Fields: ForStep.
// fkStore       ocmov t, j; ocloadintconst or ocloadboolconst v, k; ocSetItem t, a and its
//               operand record naming v: a[j] := k. Fields: Store.
// fkGet         ocmov c, a; ocmov e, i; ocGetItem2 1, c and its operand record naming e:
//               e := a[i]; then maybe ocIF e, Target (Tail ftIf). Fields: Get.
// fkSkipJump    ocIfGreater..ocIfGreaterEqual a, b (b a slot, a constant in the ...Const forms,
//               the value itself in the ...Int forms); ocGoto or ocInternalGoto Target (Tail
//               ftGoto, ftInternalGoto). Fields: Skip.
// fkPushCall    ocPush s; occall Target.
// fkPopPush0    ocPop d; ocPush0.
// fkMoveReturn  ocmov d, s; ocreturn.
//
// Where a form's first instruction holds an operand the loop reads it from there (the
// counter and bound of fkForStep, the slots of fkSkipJump, fkPushCall, fkPopPush0 and
// fkMoveReturn), so the form does not repeat it.
#include <QtGlobal>

namespace vel {

enum TFusedKind : quint8 { fkChain, fkForStep, fkStore, fkGet, fkSkipJump, fkPushCall, fkPopPush0, fkMoveReturn };

// What follows a chain or a read of an element.
enum TFusedTail : quint8 { ftNone, ftMove, ftIf, ftGoto, ftInternalGoto };

// One operation of a chain on its working slot.
struct TFusedOp {
    qint32 Op;       // the base opcode (ocAdd..ocAnd, a relation)
    qint32 Operand;  // a slot, or the value of an integer constant
    bool Const;
};

// fkChain: "[Work := Source;] Work op= ...", then its tail.
struct TFusedChain {
    qint32 Work;       // the slot the operations work on
    qint32 Source;     // the slot copied into it first (Work itself without the copy)
    qint32 MoveTo;     // ftMove: the slot the result is copied to
    bool Compare;      // the last operation is a relation (Work gets a Boolean)
    bool PushCall;     // followed by "ocPush Work; occall Target"
    quint8 Count;      // operations in Ops
    TFusedOp Ops[4];
};

// fkForStep: the step of a for loop.
struct TFusedForStep {
    qint32 Step;  // +1 (ocincvar) or -1 (ocdecvar)
    qint32 Back;  // the jump back to the loop's top
};

// fkStore: "element Index of Array := integer or Boolean constant", with the
// temporaries the compiler wrote on the way.
struct TFusedStore {
    qint32 IndexTemp;  // the index's temporary
    qint32 Index;      // the index's slot
    qint32 ValueTemp;  // the constant's temporary
    qint32 Array;      // the array's slot
    qint32 Value;      // the constant (0 or 1 for a Boolean)
    bool Boolean;
};

// fkGet: "Element := element Index of Array", through a copy of the array that is dropped.
struct TFusedGet {
    qint32 Copy;     // the array's copy, cleared again
    qint32 Array;    // the array's slot
    qint32 Element;  // the element's slot
    qint32 Index;    // the index's slot
};

// fkSkipJump: "if a rel b then jump".
struct TFusedSkip {
    qint32 Bound;  // b's value when it is a constant (…Const forms)
};

struct TFusedForm {
    TFusedKind Kind = fkChain;
    TFusedTail Tail = ftNone;
    qint32 Last = 0;    // the last instruction or record the form stands for
    qint32 Target = 0;  // a jump's target (fkForStep: the exit), or the routine a call enters
    union {
        TFusedChain Chain;
        TFusedForStep ForStep;
        TFusedStore Store;
        TFusedGet Get;
        TFusedSkip Skip;
    };
    TFusedForm() : Chain{} {}
};

} // namespace vel
