// Dialogs: the message and input boxes, through the dialog service (answerable in
// tests; without a desktop a box takes its default button and never waits).
#include "project/bindings/ClassLibraryImp.h"
#include "platform/forms/Dialogs.h"

namespace vel {

namespace {

// The buttons as scripts give them: an array of button numbers ([mbYes, mbNo]) or the
// integer of a set constant (mbYesNoCancel).
TMsgDlgButtons ButtonsOf(const Variant &V)
{
    // The same view of the argument serves both tests below, for an array and for a mask.
    const Variant &v = GetRefVariant(V);
    TMsgDlgButtons buttons;
    // Both forms of the argument add their buttons here, so the range is checked before the cast
    // and a number outside mbYes..mbHelp raises instead of becoming an enum value.
    auto add = [&buttons](qint64 b) {
        if (b < mbYes || b > mbHelp)
            throw EInvalidArgument(QStringLiteral("MessageDlg: %1 is no button").arg(b));
        buttons << TMsgDlgBtn(b);
    };
    // The loop takes the array's own bounds, so it need not start at 0; an array without elements
    // leaves the set empty.
    if (v.IsArray()) {
        for (int i = v.ArrayLowBound(1); i <= v.ArrayHighBound(1); ++i)
            add(v.ArrayGet({i}).AsInteger());
    } else if (!v.IsNull() && !v.IsEmpty()) {
        // Bit b stands for the button numbered b, the layout SetBits produces: 10 has bits 1 and 3
        // set and so means buttons 1 and 3, not button 10. Bits above mbHelp are ignored, whereas
        // an array element out of range raises.
        const quint32 bits = quint32(v.AsInteger());
        for (int b = mbYes; b <= mbHelp; ++b)
            if (bits & (1u << b))
                add(b);
    }
    return buttons;
}

// MessageDlg(Msg, DlgType, Buttons, HelpCtx)
void MessageDlgProc(int ArgCount, Variant *Args, Variant &Result)
{
    // The count must be checked first, because the negative indexes below would reach before Args
    // if fewer than three arguments came.
    if (ArgCount < 3 || ArgCount > 4)
        throw EInvalidArgument(QStringLiteral("MessageDlg takes 3 or 4 arguments, not %1").arg(ArgCount));
    // Arguments lie last first, so counting back from the end keeps their places fixed: Buttons is
    // a[-3] whether that is Args[0] of three or Args[1] of four.
    Variant *a = Args + ArgCount;  // a[-1] is the first argument
    const qint64 type = GetRefVariant(a[-2]).AsInteger();
    if (type < mtWarning || type > mtCustom)
        throw EInvalidArgument(QStringLiteral("MessageDlg: %1 is no dialog type").arg(type));
    // a[-4] exists only when a fourth argument was passed; otherwise the help context is 0.
    const int help = ArgCount > 3 ? GetRefVariant(a[-4]).AsInteger() : 0;
    Result = Variant(MessageDlg(GetRefVariant(a[-1]).AsString(), TMsgDlgType(type), ButtonsOf(a[-3]), help));
}

int MessageBoxProc(const QString &Text, const QString &Caption, int Flags) { return MessageBox(Text, Caption, Flags); }

// Packs buttons into the integer mask that ButtonsOf takes apart again, since a script constant
// here holds an integer.
int SetBits(std::initializer_list<TMsgDlgBtn> b) { return int(TMsgDlgButtons(b).Bits()); }

void Body(TBindingUnit &u)
{
    u.Proc<&ShowMessage>("ShowMessage");
    u.ScriptProc("MessageDlg", &MessageDlgProc);
    u.Proc<&InputBox>("InputBox");
    u.Proc<&InputQuery>("InputQuery");
    u.Proc<&MessageBoxProc>("MessageBox");
    // The single mb names are button numbers, meant for an array, while the combined ones further
    // down are masks from SetBits. A single number passed without an array would be read as a
    // mask.
    u.Consts({{"mtWarning", Variant(int(mtWarning))}, {"mtError", Variant(int(mtError))},
              {"mtInformation", Variant(int(mtInformation))}, {"mtConfirmation", Variant(int(mtConfirmation))},
              {"mtCustom", Variant(int(mtCustom))},
              {"mbYes", Variant(int(mbYes))}, {"mbNo", Variant(int(mbNo))}, {"mbOK", Variant(int(mbOK))},
              {"mbCancel", Variant(int(mbCancel))}, {"mbAbort", Variant(int(mbAbort))},
              {"mbRetry", Variant(int(mbRetry))}, {"mbIgnore", Variant(int(mbIgnore))},
              {"mbAll", Variant(int(mbAll))}, {"mbNoToAll", Variant(int(mbNoToAll))},
              {"mbYesToAll", Variant(int(mbYesToAll))}, {"mbHelp", Variant(int(mbHelp))},
              {"mbYesNoCancel", Variant(SetBits({mbYes, mbNo, mbCancel}))},
              {"mbYesAllNoAllCancel", Variant(SetBits({mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel}))},
              {"mbOKCancel", Variant(SetBits({mbOK, mbCancel}))},
              {"mbAbortRetryIgnore", Variant(SetBits({mbAbort, mbRetry, mbIgnore}))},
              {"MB_OK", Variant(MB_OK)}, {"MB_OKCANCEL", Variant(MB_OKCANCEL)},
              {"MB_ABORTRETRYIGNORE", Variant(MB_ABORTRETRYIGNORE)}, {"MB_YESNOCANCEL", Variant(MB_YESNOCANCEL)},
              {"MB_YESNO", Variant(MB_YESNO)}, {"MB_RETRYCANCEL", Variant(MB_RETRYCANCEL)},
              {"MB_ICONERROR", Variant(MB_ICONERROR)}, {"MB_ICONSTOP", Variant(MB_ICONSTOP)},
              {"MB_ICONQUESTION", Variant(MB_ICONQUESTION)}, {"MB_ICONWARNING", Variant(MB_ICONWARNING)},
              {"MB_ICONEXCLAMATION", Variant(MB_ICONEXCLAMATION)},
              {"MB_ICONINFORMATION", Variant(MB_ICONINFORMATION)}, {"MB_DEFBUTTON2", Variant(MB_DEFBUTTON2)},
              {"MB_DEFBUTTON3", Variant(MB_DEFBUTTON3)},
              {"IDOK", Variant(IDOK)}, {"IDCANCEL", Variant(IDCANCEL)}, {"IDABORT", Variant(IDABORT)},
              {"IDRETRY", Variant(IDRETRY)}, {"IDIGNORE", Variant(IDIGNORE)}, {"IDYES", Variant(IDYES)},
              {"IDNO", Variant(IDNO)}});
}

} // namespace

TBindingUnit &Dialogs_imp()
{
    // Built on the first call and shared by every later one.
    static TBindingUnit unit(QStringLiteral("Dialogs_imp"), Body);
    return unit;
}

} // namespace vel
