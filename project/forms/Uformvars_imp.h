#pragma once
// Script bindings of the form variables: TVariable and TVariablist with its
// constructor, methods and default Items property. Registered when the library
// loads and removed when it unloads; the two routines are there for tests.
namespace vel {

void RegisterUformvarsImp();
void UnregisterUformvarsImp();

} // namespace vel
