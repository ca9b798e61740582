// Native members read and called from two threads running one module: each thread's
// call sites remember the receiver and the member for themselves.
#include "engine/pascal/DelphiRunner.h"
#include "engine/registry/CompWrapper.h"
#include "engine/registry/NativeThunks.h"
#include "platform/vcl/ClassRegistry.h"
#include "engine/pascal/tests/tsan/TwoThreads.h"

namespace vel {

// Has two threads run one script function that reads a native property, calls a native method and
// reads Tag on a shared component. The component reaches the script as the named item Probe1,
// which must be added before the text is parsed. Both threads invoke the same DISPID and compare
// each result with a sum worked out in C++, so a mixed-up receiver, member or argument shows as a
// wrong total.
class TTsanProbe : public TComponent {
    VEL_CLASS(TTsanProbe, TComponent)
public:
    using TComponent::TComponent;
    qint32 Value() const { return 3; }
    qint32 Add(qint32 a, qint32 b) const { return a + b; }
};
VEL_PUBLISHED(TTsanProbe) {}

TEST(PascalThreads, TwoThreadsReadAndCallNativeMembersOfOneModule)
{
    const TClass cls = TTsanProbe::StaticClass();
    RegisterClasses({cls});
    RegisterClassesInScript({cls});
    RegisterNativeProperty<&TTsanProbe::Value>(cls, "Value");
    RegisterNativeMethod<&TTsanProbe::Add>(cls, "Add");
    auto *probe = new TTsanProbe(nullptr);
    probe->SetName(QStringLiteral("Probe"));
    probe->SetTag(5);
    auto *runner = new TDelphiRunner(nullptr, QString());
    const ComPtr<IDispatch> item = GetObjectDispatch(probe);
    runner->AddItem(QStringLiteral("Probe1"), false, item.Get());
    ASSERT_TRUE(runner->ParseScript(QStringLiteral(
        "function Work(n); var i, s; begin s := 0;\n"
        "  for i := 1 to n do s := s + Probe1.Value + Probe1.Add(i, 1) mod 7 + Probe1.Tag;\n"
        "  result := s; end;")));
    const QString name = QStringLiteral("Work");
    DISPID id = 0;
    ASSERT_TRUE(Succeeded(runner->GetIDsOfNames(IID_NULL, &name, 1, 0, &id)));
    auto work = [&](int, int &failures) {
        for (int round = 0; round < 20; ++round) {
            Variant args[1] = {Variant(50)};
            DISPPARAMS p{args, nullptr, 1, 0};
            Variant result;
            qint32 expected = 0;
            // Mirrors the script, where mod binds tighter than +: i = 1 adds 3 + 2 + 5 = 10, and i
            // = 6 adds 3 + 0 + 5 = 8. The 5 is the Tag set above.
            for (qint32 i = 1; i <= 50; ++i)
                expected += 3 + (i + 1) % 7 + 5;
            // The result is read only after a successful call, so a failed round counts once.
            if (Failed(runner->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, &result, nullptr, nullptr))
                || result.AsInteger() != expected)
                ++failures;
        }
    };
    test::ExpectCleanOnTwoThreads(work);
    runner->FreeRunner();
    probe->Free();
}

} // namespace vel
