// The engine's own global routines and the children of components, registered
// once when the registry starts.
#include "engine/registry/CallBridge.h"
#include "engine/registry/NativeThunks.h"
#include "platform/rtl/CodePage.h"
#include "platform/vcl/Component.h"
#include <dlfcn.h>

namespace vel {

namespace {

// A shared library by name; the handle is a pointer-sized integer for scripts.
void *LoadLibraryRoutine(const char *Name)
{
    if (!Name)
        return nullptr;
    // RTLD_NOW resolves the library's functions at load time, so a missing one gives null here
    // instead of failing at its first call. RTLD_LOCAL keeps its symbols from libraries loaded
    // later.
    return dlopen(Name, RTLD_NOW | RTLD_LOCAL);
}

bool FreeLibraryRoutine(void *Module)
{
    return Module && dlclose(Module) == 0;
}

bool InSetRoutine(qint32 Bit, qint32 Set)
{
    // The range test must come before the shift, which is undefined for a negative count or one of
    // 32 and more. Set 10 (binary 1010) holds elements 1 and 3.
    return Bit >= 0 && Bit < 32 && (quint32(Set) >> Bit) & 1u;
}

QString ChrRoutine(quint8 Code)
{
    return QString(DecodeByte(Code, AnsiCodePage));
}

// Accepts any number of ordinals in any order, since the bits are ORed together: 1 and 3 give 10,
// and a repeated element changes nothing. Values outside 0 to 31 are dropped, and no arguments
// give the empty set, 0.
void MkSetRoutine(int ArgCount, Variant *Args, Variant &Result)
{
    quint32 bits = 0;
    for (int i = 0; i < ArgCount; ++i) {
        const int64_t b = VarOrdinal(Args[i]);
        if (b >= 0 && b < 32)
            bits |= 1u << b;
    }
    Result = Variant(int(bits));
}

// The nearest constructor named "Create" up the class chain.
const TMethodInfo *FindCreate(TClass Cls)
{
    for (TClass c = Cls; c; c = c->ClassParent())
        if (TRegisteredClassInfo *rec = FindClassInfo(c))
            if (TMethodInfo *m = rec->Methods.Find(QStringLiteral("Create")))
                if (m->MethodType == mtConstructor)
                    return m;
    return nullptr;
}

// CreateObject(Class, args...): the object made is owned by its script references.
void CreateObjectRoutine(int ArgCount, Variant *Args, Variant &Result)
{
    // Null stays the answer when there is no argument, no class or no constructor; only a wrong
    // argument count raises.
    Result = Variant::Null();
    if (ArgCount < 1)
        return;
    // Arguments arrive last first, so the class, written first in the script, is the last element.
    // CreateObject(C, a, b) arrives as b, a, C, and its first two elements are already in the
    // order the constructor call takes.
    TClass cls = VarToClass(Args[ArgCount - 1]);
    if (!cls)
        return;
    const TMethodInfo *create = FindCreate(cls);
    if (!create)
        return;
    if (ArgCount - 1 != create->ParamCount)
        throw EInvalidArgument(QStringLiteral("%1.Create takes %2 arguments, not %3")
                                   .arg(cls->ClassName()).arg(create->ParamCount).arg(ArgCount - 1));
    Variant made;
    CallMethod(TInstance(cls), *create, ArgCount - 1, Args, made);
    // The flag is set only when the result is an object wrapper; anything else is returned as it
    // came.
    if (ComPtr<IDispatch> d = VarToInterface(made))
        if (ComPtr<IDCompWrapper> w = d.As<IDCompWrapper>())
            w->SetAutoRelease();
    Result = made;
}

int ComponentChildIndex(TObject *Instance, const QString &Name)
{
    auto *c = dynamic_cast<TComponent *>(Instance);
    TComponent *child = c ? c->FindComponent(Name) : nullptr;
    // Child indexes start at 1 for scripts, so component 0 is reported as 1, and -1 means no such
    // child. ComponentChild takes the 1 off again; the two must change together.
    return child ? child->ComponentIndex() + 1 : -1;
}

TObject *ComponentChild(TObject *Instance, int Index)
{
    auto *c = dynamic_cast<TComponent *>(Instance);
    return c && Index >= 1 && Index <= c->ComponentCount() ? c->Components(Index - 1) : nullptr;
}

// Self carries the class to instantiate, not an object. Args[0] is read without looking at the
// count because the registered signature has exactly one parameter.
void ComponentCreateThunk(const TMethodInfo &Info, TInstance Self, int, Variant *Args, Variant &Result)
{
    if (!Self.Class || !Self.Class->IsComponentClass())
        throw EInvalidOperation(QStringLiteral("%1 is not a component class").arg(Self.Class ? Self.Class->ClassName() : QStringLiteral("nil")));
    TObject *ownerObj = VarToObject(Args[0]);
    auto *owner = ownerObj ? dynamic_cast<TComponent *>(ownerObj) : nullptr;
    // A nil owner is allowed and makes an unowned component. An object of another kind raises, as
    // otherwise the failed cast would look like nil and the component would silently have no
    // owner.
    if (ownerObj && !owner)
        throw EInvalidCast(QStringLiteral("The owner of a %1 must be a component").arg(Self.Class->ClassName()));
    VarFromObject(Self.Class->CreateComponent(owner), Result);
}

} // namespace

TMethodInfo *RegisterComponentConstructor(TClass AClass)
{
    using Sig = thunk::Signature<TObject *(TComponent *)>;
    // Sig only describes the parameter and result; the thunk converts both itself.
    return RegisterThunk(AClass, QStringLiteral("Create"), mtConstructor, Sig::TypeData(), Sig::Types(), &ComponentCreateThunk);
}

// Whether a class's children are its owned components (so a child is known by its unique name).
bool IsComponentChildren(const TChildObjInfo *Info)
{
    // Compares the routines' addresses, so a component class registered with other child routines
    // answers false.
    return Info && Info->IndexOfChild == &ComponentChildIndex && Info->GetChild == &ComponentChild;
}

void RegisterEngineGlobals()
{
    RegisterNativeProc<&LoadLibraryRoutine>(QStringLiteral("LoadLibrary"));
    RegisterNativeProc<&FreeLibraryRoutine>(QStringLiteral("FreeLibrary"));
    RegisterNativeProc<&InSetRoutine>(QStringLiteral("InSet"));
    // MkSet and CreateObject take a varying number of arguments, which a C++ signature can't
    // describe, so they are registered raw and read the argument array themselves.
    RegisterScriptProc(nullptr, QStringLiteral("MkSet"), &MkSetRoutine);
    RegisterNativeProc<&ChrRoutine>(QStringLiteral("Chr"));
    RegisterScriptProc(nullptr, QStringLiteral("CreateObject"), &CreateObjectRoutine);
    RegisterChildren(TComponent::StaticClass(), &ComponentChildIndex, &ComponentChild);
    // How the script component wraps an expression to evaluate it.
    RegisterTemplateFun(QStringLiteral("DelphiScript"), [](const QString &E) {
        return QStringLiteral("function Calculate : integer;\r\nbegin\r\nresult := ") + E + QStringLiteral(";\r\nend;");
    });
    RegisterTemplateFun(QStringLiteral("VBScript"), [](const QString &E) {
        // VBScript returns a value by assigning to the function's own name, and a line break ends
        // the statement.
        return QStringLiteral("function Calculate()\r\nCalculate = ") + E + QStringLiteral("\r\nEnd Function");
    });
}

} // namespace vel
