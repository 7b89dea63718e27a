// The running program: its file, its command line, its environment and its compiled-in version.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/strings.h"

namespace os {

// The full path of the running program's file; empty when the system does not tell.
rtl::String ProgramPath();
// The running program's process id.
uint32_t CurrentProcessId();
// The program runs as the administrator (root), who can change what belongs to every user.
bool IsSuperUser();
// Whether a process with this id runs, as any user.
bool ProcessRuns(uint32_t pid);
// Removes what killed runs of this user left in folder: the entries named prefix + "<pid>-..." whose process
// no longer runs. A folder goes with the files in it; only the user's own entries are touched, and links
// are removed, never followed.
void RemoveLeftoversOfEndedRuns(const std::string& folder, const std::string& prefix);

// Keeps main()'s arguments for CommandLineArgs. Programs call it first thing in main().
void SetCommandLine(int argc, const char* const* argv);
// Every argument in order. Argument 0 is the program's full path, as on Windows; before SetCommandLine the
// arguments come from the kernel's record of the command line.
std::vector<rtl::String> CommandLineArgs();

// The variable's value; empty when it is not set.
rtl::String GetEnvironmentVariable(rtl::StringView name);
bool HasEnvironmentVariable(rtl::StringView name);
// Replaces every %NAME% whose variable is set by its value; a reference to an unset variable stays as
// written.
rtl::String ExpandEnvironmentStrings(rtl::StringView text);

// The program's version as compiled in ("1.0.0"): Linux programs carry no version resource.
rtl::String ProgramVersionText();
// The version resource of a program file, as its two 32-bit halves (major << 16 | minor, release << 16 |
// build). Only the running program has one; false for every other file.
bool GetFileVersionInfo(rtl::StringView fileName, uint32_t& mostSignificant, uint32_t& leastSignificant);

}  // namespace os
