// TScriptException: the exception classes scripts create and read ("Exception" and those units
// register).
#include "engine/registry/ScriptExceptions.h"

namespace vel {

static void PublishScriptException(TClassBuilder<TScriptException> &p)
{
    p.Property("Message", &TScriptException::Message, &TScriptException::SetMessage);
    // The class a script made it as (EJPEGException, ...), as errors name theirs.
    p.Property("ClassName", &TScriptException::ExceptionClassName);
}

TClass TScriptException::StaticClass()
{
    static const TClass meta = TClassBuilder<TScriptException>::Build("Exception", &PublishScriptException);
    return meta;
}

} // namespace vel
