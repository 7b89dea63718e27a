// The framework's shut-down: one routine that frees the process-wide objects in a fixed order.
//
// Order (each step frees what the earlier ones may still use):
//   0. the running program's record and the program records (FinalizeAppInfo), then the system values with
//      their path-macro expander (FinalizeSystem);
//   1. the application objects (FinalizeAppObjects): version, command line, user-interface application (its
//      path-macro expander goes with it), core application with the application engine;
//   2. the language state (FinalizeLanguage): the language-changed callbacks and the current language;
//   3. the code trek (FinalizeCodeTrek);
//   4. the locale object (FinalizeLocale);
//   5. the random-number source (FinalizeRandom);
//   6. last, the error table (Shutdown): from then on the error functions do nothing, the code reads 3 and
//      nothing raises.
// Whatever watches the application engine is freed before this runs: the clock program's shut-down frees its
// time source first and then calls this (clock/core/clocksource.h).
//
// The objects of steps 0 to 5 are made again on their next use; the error table stays shut down.
#pragma once

namespace vl {

void FinalizeFramework();

}  // namespace vl
