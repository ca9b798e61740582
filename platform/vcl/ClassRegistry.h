#pragma once
// The registry of classes by name that the stream reader creates children from.
// Classes made at run time (a form class named by its stream) register the same way.
#include "platform/vcl/TypInfo.h"
#include <initializer_list>

namespace vel {

// Registering the same class twice is harmless; another class under a name
// already taken raises EFilerError "A class named %s already exists".
void RegisterClass(TClass AClass);
void RegisterClasses(std::initializer_list<TClass> AClasses);
void RegisterClassAlias(TClass AClass, const QString &Alias);
void UnRegisterClass(TClass AClass);
// Case-insensitive; GetClass gives nullptr, FindClass raises EClassNotFound "Class %s not found".
TClass GetClass(const QString &AClassName);
TClass FindClass(const QString &AClassName);

template <typename... C> void RegisterClasses()
{
    RegisterClasses({C::StaticClass()...});
}

} // namespace vel
