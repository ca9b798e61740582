#pragma once
// The compiled-script stream's framing and the statement template. The
// expression templates by language are the registry's (RegisterTemplateFun).
#include "engine/registry/ScriptNameRegistry.h"
#include <QString>

namespace vel {

// The first bytes of every compiled-script stream.
inline constexpr char CompiledScriptMagic[] = "DCsc3.11";
inline constexpr int CompiledScriptMagicSize = 8;

// A statement wrapped into a function Calculate that returns 0.
QString StatementTemplate(const QString &Statement);

} // namespace vel
