#pragma once
// Exception classes that scripts name: "Exception" and the classes of the units that
// register one (EJPEGException, ...). A script makes one with Create(Msg) and reads its
// Message and ClassName; the errors the system raises carry the same class names.
#include "platform/vcl/Published.h"

namespace vel {

// Scripts know it as "Exception".
class TScriptException : public TObject {
    VEL_CLASS(TScriptException, TObject)

public:
    TScriptException() = default;
    QString Message() const { return FMessage; }
    void SetMessage(const QString &Value) { FMessage = Value; }
    QString ExceptionClassName() const { return ClassName(); }

private:
    QString FMessage;
};

// The class Name (a string literal with static storage), derived from Parent.
template <const char *Name, class Parent = TScriptException>
class TScriptExceptionOf : public Parent {
public:
    using inherited = Parent;
    static TClass StaticClass()
    {
        static const TClass meta = TClassBuilder<TScriptExceptionOf>::Build(Name, [](TClassBuilder<TScriptExceptionOf> &) {});
        return meta;
    }
    TClass ClassType() const override { return ActualClass(this, StaticClass()); }
    QString ClassName() const override { return ClassType()->ClassName(); }
};

} // namespace vel
