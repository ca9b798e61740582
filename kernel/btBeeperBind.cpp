// Script bindings of the beeper: three routines, eight methods, the class and 81 constants.
#include "kernel/KernelBindings.h"
#include "kernel/UnitRegistrations.h"
#include "kernel/btBeeper.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel {
namespace {

TUnitRegistrations gBeeper;

// The palette page "Beep" holds the beeper; streams need its class.
void RegisterBeeperComponents()
{
    RegisterClasses<TbtBeeper>();
}

// BeepSequence(array of Cardinal): an array of numbers (or one number, which pairs with nothing).
void BeepSequenceMethod(TObject *Instance, int ArgCount, Variant *Args, Variant &Result)
{
    auto *beeper = dynamic_cast<TbtBeeper *>(Instance);
    if (!beeper || ArgCount != 1)
        throw EConvertError(QStringLiteral("BeepSequence takes one array of numbers"));
    const Variant &a = Args[0].Deref();
    QList<quint32> numbers;
    if (VarIsArray(a)) {
        for (int32_t i = VarArrayLowBound(a, 1); i <= VarArrayHighBound(a, 1); ++i)
            numbers.append(quint32(const_cast<Variant &>(a).ArrayElement({i})->Deref().AsInteger()));
    } else if (!a.IsEmpty()) {
        numbers.append(quint32(a.AsInteger()));
    }
    beeper->BeepSequence(numbers);
    Result.Clear();
}

// The note constants letter by letter, each letter in the octave order _0, none, _1, _2, _3.
void RegisterNoteConstants(TUnitRegistrations &r)
{
    for (int letter = 0; letter < 12; ++letter)
        for (int octave = 0; octave < 5; ++octave) {
            const TNote &n = Tones[octave * 12 + letter];
            r.Const(QString::fromLatin1(n.Name), Variant(int(n.Freq)));
        }
}

} // namespace

void RegisterBeeperBindings()
{
    if (gBeeper.Active())
        return;
    gBeeper.Begin();
    TUnitRegistrations &r = gBeeper;
    const TClass cls = TbtBeeper::StaticClass();
    r.Proc(RegisterNativeProc<&RegisterBeeperComponents>(QStringLiteral("Register")));
    r.Proc(RegisterNativeProc<&StartBeep>(QStringLiteral("StartBeep")));
    r.Proc(RegisterNativeProc<&StopBeep>(QStringLiteral("StopBeep")));
    r.Method(RegisterNativeMethod<&TbtBeeper::PlayDefaultSound>(cls, QStringLiteral("PlayDefaultSound")));
    r.Method(RegisterNativeMethod<&TbtBeeper::PlayPresetSound>(cls, QStringLiteral("PlayPresetSound")));
    r.Method(RegisterScriptMethod(cls, QStringLiteral("BeepSequence"), &BeepSequenceMethod));
    r.Method(RegisterNativeMethod<&TbtBeeper::BeepFor>(cls, QStringLiteral("BeepFor")));
    r.Method(RegisterNativeMethod<&TbtBeeper::Beep>(cls, QStringLiteral("Beep")));
    r.Method(RegisterNativeMethod<&TbtBeeper::Pause>(cls, QStringLiteral("Pause")));
    r.Method(RegisterNativeMethod<&TbtBeeper::PauseFor>(cls, QStringLiteral("PauseFor")));
    r.Method(RegisterNativeMethod<&TbtBeeper::PlayTextFile>(cls, QStringLiteral("PlayTextFile")));
    r.Classes({cls});
    r.Method(RegisterComponentConstructor(cls));

    r.Const(QStringLiteral("LOW_FREQ"), Variant(int(LOW_FREQ)));
    r.Const(QStringLiteral("HIGH_FREQ"), Variant(int(HIGH_FREQ)));
    r.Const(QStringLiteral("REST"), Variant(int(REST)));
    RegisterNoteConstants(r);
    r.Const(QStringLiteral("THE_END"), Variant(QString::fromLatin1(THE_END)));
    const TTypeInfo *presets = TypeInfoOf<TPresetSound>();
    for (int i = 0; i < presets->EnumNames.size(); ++i)
        r.Const(presets->EnumNames[i], Variant(i));
    const TTypeInfo *beats = TypeInfoOf<TBeatDuration>();
    for (int i = 0; i < beats->EnumNames.size(); ++i)
        r.Const(beats->EnumNames[i], Variant(i));
}

void UnregisterBeeperBindings()
{
    gBeeper.End();
}

} // namespace vel
