#pragma once

#include "zvconstants.h"

#include <QString>

class ScriptHelper;
class SystemUtils;

namespace zvscript {

// The system facade, made on first use when no controller or test has made
// one yet.
SystemUtils *facade();
// The process-wide script helper, made on first use in the same way.
ScriptHelper *helper();

// Engine properties and run options, under the shared names.
inline constexpr const char *propScriptLevel = zv::scriptLevelProperty;
inline constexpr const char *propScriptDebugger = zv::scriptDebuggerProperty;
inline constexpr const char *propScriptAgent = zv::scriptAgentProperty;
inline constexpr const char *propShowErrorMessages = zv::showErrorMessagesProperty;
inline constexpr const char *optScriptEngine = zv::scriptOptionEngine;
inline constexpr const char *optSimpleSyntax = zv::scriptOptionSimpleSyntax;
inline constexpr const char *optUseScriptContext = zv::scriptOptionUseContext;
inline constexpr const char *optDeleteScriptEngineOnExit = zv::scriptOptionDeleteEngineOnExit;
// False: no garbage collection after the run. For a caller that runs several
// functions in one engine it keeps and releases afterwards (the business
// logic's subscriptions): the engine's delete frees what the runs left.
inline constexpr const char *optCollectGarbage = zv::scriptOptionCollectGarbage;

} // namespace zvscript
