#pragma once
namespace vel {
// Registers every class of the suite a form stream may name (once is enough; again does nothing).
void RegisterCxClasses();
} // namespace vel
