#pragma once

#include <QString>

class ScriptHelper;
class SystemUtils;

namespace zvscript {

// The system facade, made on first use when no controller or test has made
// one yet.
SystemUtils *facade();
// The process-wide script helper, made on first use in the same way.
ScriptHelper *helper();

// Dynamic properties of the engines made by the script helper.
inline constexpr char propScriptLevel[] = "scriptLevel";
inline constexpr char propScriptDebugger[] = "scriptDebugger";
inline constexpr char propScriptAgent[] = "scriptAgent";
inline constexpr char propShowErrorMessages[] = "showErrorMessages";

// Execution options of a script run.
inline constexpr char optScriptEngine[] = "scriptEngine";
inline constexpr char optSimpleSyntax[] = "simpleSyntax";
inline constexpr char optUseScriptContext[] = "useScriptContext";
inline constexpr char optDeleteScriptEngineOnExit[] = "deleteScriptEngineOnExit";

} // namespace zvscript
