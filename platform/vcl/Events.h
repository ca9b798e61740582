#pragma once
// Event types and the handlers a method pointer can call: native member
// functions, closures, and handlers that exist only as a name. An event is
// raised with typed arguments; the handler receives a frame of argument
// addresses, so a script handler can convert every argument to a value and
// write back var parameters, while a native handler gets its typed arguments.
//
//   VEL_EVENT(TCloseEvent, void(TObject *Sender, TCloseAction &Action))
//   TCloseEvent::Call(FOnClose, this, action);          // raise
//   form->OnClose = TCloseEvent::Bind<&TForm1::FormClose>(form);
#include "platform/vcl/Published.h"
#include <QByteArray>
#include <utility>

namespace vel {

namespace detail {

// Parameter names from the stringified signature "void(TObject *Sender, Word &Key)".
QStringList ParamNamesOf(const char *signature);
[[noreturn]] void RaiseSignatureMismatch(const TEventFrame &frame, const std::type_info &expected);
[[noreturn]] void RaiseWrongHandlerObject(const TObject *data);
const TTypeInfo *MakeMethodTypeInfo(const TEventTypeInfo *event);

template <typename A> decltype(auto) ArgAt(void *p)
{
    return static_cast<A>(*static_cast<std::remove_cvref_t<A> *>(p));
}

template <typename A> constexpr quint8 ParamFlagsOf()
{
    if constexpr (std::is_lvalue_reference_v<A>)
        return std::is_const_v<std::remove_reference_t<A>> ? quint8(pfConst) : quint8(pfVar);
    return 0;
}

// Access to a value of type T through its address (see TArgAccess).
template <typename T> const TArgAccess *ArgAccessOf()
{
    static const TArgAccess access = [] {
        TArgAccess a;
        if constexpr (IsOrdinalCpp<T>) {
            a.GetOrd = [](const void *p) { return ToOrdinal<T>(*static_cast<const T *>(p)); };
            a.SetOrd = [](void *p, qint64 v) { *static_cast<T *>(p) = FromOrdinal<T>(v); };
        } else if constexpr (std::is_floating_point_v<T>) {
            a.GetFloat = [](const void *p) { return static_cast<long double>(*static_cast<const T *>(p)); };
            a.SetFloat = [](void *p, long double v) { *static_cast<T *>(p) = static_cast<T>(v); };
        } else if constexpr (std::is_same_v<T, QString>) {
            a.GetStr = [](const void *p) { return *static_cast<const QString *>(p); };
            a.SetStr = [](void *p, const QString &v) { *static_cast<QString *>(p) = v; };
        } else if constexpr (std::is_pointer_v<T>) {
            using C = std::remove_cv_t<std::remove_pointer_t<T>>;
            a.GetPointer = [](const void *p) -> void * {
                return const_cast<C *>(*static_cast<const T *>(p));
            };
            if constexpr (std::is_base_of_v<TPersistent, C> || std::is_same_v<C, TPersistent>) {
                a.GetObject = [](const void *p) -> TObject * { return *static_cast<const T *>(p); };
                a.SetObject = [](void *p, TObject *v) {
                    C *typed = v ? dynamic_cast<C *>(v) : nullptr;
                    if (v && !typed)
                        return false;
                    *static_cast<T *>(p) = typed;
                    return true;
                };
            }
        } else if constexpr (std::is_same_v<T, Variant>) {
            a.GetVariant = [](const void *p, Variant &out) { out = *static_cast<const T *>(p); };
            a.SetVariant = [](void *p, const Variant &v) { *static_cast<T *>(p) = v; };
        }
        return a;
    }();
    return &access;
}

template <typename Sig> struct SignatureTraits;
template <typename R, typename... A> struct SignatureTraits<R(A...)> {
    using Result = R;
    static constexpr size_t Arity = sizeof...(A);

    template <typename F, size_t... I> static void Apply(F &&f, TEventFrame &frame, std::index_sequence<I...>)
    {
        if constexpr (std::is_void_v<R>)
            std::forward<F>(f)(ArgAt<A>(frame.Args[I])...);
        else
            *static_cast<R *>(frame.Result) = std::forward<F>(f)(ArgAt<A>(frame.Args[I])...);
    }
    template <typename F> static void Apply(F &&f, TEventFrame &frame)
    {
        Apply(std::forward<F>(f), frame, std::index_sequence_for<A...>{});
    }
};

template <typename M> struct MemberTraits;
template <typename C, typename R, typename... A> struct MemberTraits<R (C::*)(A...)> {
    using Class = C;
    using Signature = R(A...);
};
template <typename C, typename R, typename... A> struct MemberTraits<R (C::*)(A...) const> {
    using Class = C;
    using Signature = R(A...);
};

// The argument count is checked beside the signature: a handler never reads past the
// arguments of the frame, whatever the type identities across libraries say.
inline void CheckFrame(const TEventFrame &frame, const std::type_info &expected, size_t arity)
{
    if (!frame.Type || frame.ArgCount != arity || frame.Type->Signature != std::type_index(expected))
        RaiseSignatureMismatch(frame, expected);
}

} // namespace detail

// A published member function as method code; one static instance per member.
template <auto Member> class TNativeMethodCode final : public TMethodCode {
    using Traits = detail::MemberTraits<decltype(Member)>;
    using Class = typename Traits::Class;
    using Signature = typename Traits::Signature;

public:
    void Invoke(TObject *data, TEventFrame &frame) const override
    {
        detail::CheckFrame(frame, typeid(Signature), detail::SignatureTraits<Signature>::Arity);
        auto *object = dynamic_cast<Class *>(data);
        if (!object)
            detail::RaiseWrongHandlerObject(data);
        detail::SignatureTraits<Signature>::Apply(
            [object](auto &&...args) -> decltype(auto) {
                return (object->*Member)(std::forward<decltype(args)>(args)...);
            },
            frame);
    }

    static std::shared_ptr<const TMethodCode> Instance()
    {
        static const TNativeMethodCode code;
        return std::shared_ptr<const TMethodCode>(std::shared_ptr<const TMethodCode>(), &code);
    }
};

// A closure as method code; each one made is a handler of its own.
template <typename Sig> class TFunctionMethodCode final : public TMethodCode {
public:
    explicit TFunctionMethodCode(std::function<Sig> f) : FFunction(std::move(f)) {}
    void Invoke(TObject *, TEventFrame &frame) const override
    {
        detail::CheckFrame(frame, typeid(Sig), detail::SignatureTraits<Sig>::Arity);
        detail::SignatureTraits<Sig>::Apply(FFunction, frame);
    }

private:
    std::function<Sig> FFunction;
};

// A handler known only by its name: the method name a stream stored, kept when
// no native method of that name exists (design mode; forms whose handlers are
// script procedures). Calling it does nothing. One code object per name, so
// two reads of the same name compare equal.
std::shared_ptr<const TMethodCode> NamedMethodCode(const QString &name);
inline TMethod NamedMethod(const QString &name, TObject *data)
{
    return TMethod{NamedMethodCode(name), data};
}

// Base of every event type: its description and its typed raise and bind.
template <typename Tag, typename Sig> struct TEventType;
template <typename Tag, typename R, typename... A> struct TEventType<Tag, R(A...)> {
    using Signature = R(A...);
    using Result = R;

    static const TEventTypeInfo &Info()
    {
        static const TEventTypeInfo *info = [] {
            auto *e = new TEventTypeInfo;
            e->Name = QString::fromLatin1(Tag::TypeName);
            e->Signature = typeid(Signature);
            const QStringList names = detail::ParamNamesOf(Tag::SignatureText);
            int i = 0;
            ((e->Params.append(TEventParamInfo{names.value(i), TypeInfoOf<std::remove_cvref_t<A>>(),
                                               detail::ParamFlagsOf<A>(),
                                               detail::ArgAccessOf<std::remove_cvref_t<A>>()}),
              ++i),
             ...);
            if constexpr (!std::is_void_v<R>) {
                e->ResultType = TypeInfoOf<R>();
                e->ResultAccess = detail::ArgAccessOf<R>();
            }
            e->TypeInfo = detail::MakeMethodTypeInfo(e);
            return e;
        }();
        return *info;
    }

    // Raises the event: calls the handler when one is assigned; an unassigned
    // event returns a value-initialised result.
    static R Call(const TMethod &method, A... args)
    {
        if (!method.Code) {
            if constexpr (!std::is_void_v<R>)
                return R{};
            else
                return;
        }
        void *addresses[sizeof...(A) + 1] = {
            const_cast<void *>(static_cast<const void *>(std::addressof(args)))..., nullptr};
        TEventFrame frame{&Info(), addresses, nullptr, sizeof...(A)};
        if constexpr (std::is_void_v<R>) {
            method.Code->Invoke(method.Data, frame);
        } else {
            R result{};
            frame.Result = &result;
            method.Code->Invoke(method.Data, frame);
            return result;
        }
    }

    // A method pointer to a member function of Object with this event's signature.
    template <auto Member, typename C> static TMethod Bind(C *object)
    {
        static_assert(std::is_same_v<typename detail::MemberTraits<decltype(Member)>::Signature, Signature>,
                      "the handler's signature differs from the event's");
        return TMethod{TNativeMethodCode<Member>::Instance(), object};
    }

    // A method pointer to a closure (each call makes a distinct handler).
    static TMethod FromFunction(std::function<Signature> f, TObject *data = nullptr)
    {
        return TMethod{std::make_shared<TFunctionMethodCode<Signature>>(std::move(f)), data};
    }
};

template <typename C> template <auto Member> void TClassBuilder<C>::Method(const QString &name)
{
    FMeta.AddMethod(name, TNativeMethodCode<Member>::Instance());
}

#define VEL_EVENT(Name, Sig)                                                   \
    struct Name : ::vel::TEventType<Name, Sig> {                                \
        static constexpr const char *TypeName = #Name;                          \
        static constexpr const char *SignatureText = #Sig;                      \
    };

VEL_EVENT(TNotifyEvent, void(TObject *Sender))

} // namespace vel
