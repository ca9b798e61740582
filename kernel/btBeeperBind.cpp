// Script bindings of the beeper: three routines, eight methods, the class and 81 constants.
#include "kernel/KernelBindings.h"
#include "engine/registry/BindingUnit.h"
#include "kernel/btBeeper.h"
#include "platform/designer/DesignRegistry.h"
#include "platform/vcl/ClassRegistry.h"

namespace vel {
namespace {

TBindingUnit &Unit()
{
    static TBindingUnit u(QStringLiteral("btBeeper"));
    return u;
}

bool gPaletteDone = false;

// The script routine Register: the beeper on its palette page.
void RegisterBeeperComponents()
{
    Btbeeper::Register();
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
void RegisterNoteConstants(TBindingUnit &u)
{
    for (int letter = 0; letter < 12; ++letter)
        for (int octave = 0; octave < 5; ++octave) {
            const TNote &n = Tones[octave * 12 + letter];
            u.Const(QString::fromLatin1(n.Name), Variant(int(n.Freq)));
        }
}

} // namespace

void RegisterBeeperBindings()
{
    Unit().Initialize([](TBindingUnit &u) {
        const TClass cls = TbtBeeper::StaticClass();
        u.Classes({cls});  // first: the unit then owns the class record and takes it away again
        u.Proc<&RegisterBeeperComponents>(QStringLiteral("Register"));
        u.Proc<&StartBeep>(QStringLiteral("StartBeep"));
        u.Proc<&StopBeep>(QStringLiteral("StopBeep"));
        u.Method<&TbtBeeper::PlayDefaultSound>(cls, QStringLiteral("PlayDefaultSound"));
        u.Method<&TbtBeeper::PlayPresetSound>(cls, QStringLiteral("PlayPresetSound"));
        u.ScriptMethod(cls, QStringLiteral("BeepSequence"), &BeepSequenceMethod);
        u.Method<&TbtBeeper::BeepFor>(cls, QStringLiteral("BeepFor"));
        u.Method<&TbtBeeper::Beep>(cls, QStringLiteral("Beep"));
        u.Method<&TbtBeeper::Pause>(cls, QStringLiteral("Pause"));
        u.Method<&TbtBeeper::PauseFor>(cls, QStringLiteral("PauseFor"));
        u.Method<&TbtBeeper::PlayTextFile>(cls, QStringLiteral("PlayTextFile"));
        u.ComponentConstructor(cls);

        u.Const(QStringLiteral("LOW_FREQ"), Variant(int(LOW_FREQ)));
        u.Const(QStringLiteral("HIGH_FREQ"), Variant(int(HIGH_FREQ)));
        u.Const(QStringLiteral("REST"), Variant(int(REST)));
        RegisterNoteConstants(u);
        u.Const(QStringLiteral("THE_END"), Variant(QString::fromLatin1(THE_END)));
        u.TypeConsts(TypeInfoOf<TPresetSound>());
        u.TypeConsts(TypeInfoOf<TBeatDuration>());
    });
}

void Btbeeper::Register()
{
    RegisterDesignPackageOnce(QStringLiteral("btBeeper"), gPaletteDone, [] {
        RegisterClasses<TbtBeeper>();
        RegisterComponents(QStringLiteral("Beep"), {TbtBeeper::StaticClass()});
    });
}

void Btbeeper::Unregister()
{
    UnregisterDesignPackageOnce(QStringLiteral("btBeeper"), gPaletteDone);
}

void UnregisterBeeperBindings()
{
    Unit().Finalize();
}

} // namespace vel
