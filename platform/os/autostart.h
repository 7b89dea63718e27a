// The current user's autostart entries as the registry's Run key shows them (platform/os/registry.h): each
// value is a desktop entry file in "$XDG_CONFIG_HOME/autostart/" whose Exec line runs the value's command
// line.
//
// An entry written here carries the value name as its Name, and as X-Velmora-Run-Name with the command line
// as written in X-Velmora-Run-Data, so that reading it gives back what was written; its file name is made of
// the value name's letters, digits, "-", "_" and "." (other characters become "-"). Any other file of the
// folder shows as a value named after its file (without ".desktop") when it is an application entry, is not
// hidden and its Exec names a program by its path; its command line is rebuilt from Exec. Exec is parsed
// once, by the desktop entry rules, and the program stands in quotes in the value exactly where it does in
// Exec: an entry we write quotes it in Exec where its command line does, so that a search for the quoted
// program path finds our entries and passes over hand-written ones that leave it bare.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/strings.h"

namespace os {

struct TAutostartEntry {
  rtl::String Name;         // the value name
  rtl::String CommandLine;  // the value's data: a Windows command line
  std::string File;         // the entry's file
};

// "autostart" in the user's configuration folder; empty when there is none.
std::string AutostartFolder();

// Every entry that shows as a value, by file name; a value name that two files give shows once (the first).
std::vector<TAutostartEntry> ListAutostartEntries();
// Writes the entry of the value name, replacing the file that gives it that name, if any. False when the name
// is empty, the command line names no program or holds a character that a desktop entry cannot hold (a
// control character other than tab, line feed and carriage return), or the file cannot be written.
bool WriteAutostartEntry(rtl::StringView name, rtl::StringView commandLine);
// Removes every file that gives the value name; false when there was none or one could not be removed.
bool DeleteAutostartEntry(rtl::StringView name);

// The entry that the text of fileName (ending in ".desktop") in folder gives, when it shows as a value.
std::optional<TAutostartEntry> ReadAutostartEntryText(std::string_view text, const std::string& folder,
                                                      const std::string& fileName);

// ---- Command lines ----------------------------------------------------------------------------------------

// The arguments of a Windows command line, by the rules of the system's own parser: blanks and tabs separate,
// "..." groups, a quote after 2n backslashes gives n backslashes (and groups), after 2n+1 backslashes n
// backslashes and a literal quote, "" inside a group a literal quote; backslashes before anything else stay.
std::vector<rtl::String> SplitWindowsCommandLine(rtl::StringView commandLine);
// Whether the program of a command line stands in quotes: its first character after blanks is one.
bool WindowsProgramQuoted(rtl::StringView commandLine);
// The opposite of the split: the program in quotes when quoteProgram is set (so that a search for the quoted
// program path finds it), every argument in quotes when it is empty or holds a blank, a tab or a quote.
rtl::String JoinWindowsCommandLine(const std::vector<rtl::String>& args, bool quoteProgram = true);

// The Exec value of a desktop entry (before the key file's own escapes) for the arguments: each argument in
// double quotes when it holds a reserved character (the program also when quoteProgram is set), with ", `, $
// and \ escaped inside, and % written %%. False when an argument holds a character that cannot be written.
bool QuoteDesktopExec(const std::vector<rtl::String>& args, std::string& exec, bool quoteProgram = false);
// The arguments of an Exec value (after the key file's escapes): false when a quote is not closed or an
// escape inside quotes is not one of \", \`, \$ and \\. Field codes standing alone (%f, %U, ...) are dropped
// and %% becomes %. *programQuoted, when asked for, tells whether the program's word opens with a quote.
bool SplitDesktopExec(std::string_view exec, std::vector<rtl::String>& args, bool* programQuoted = nullptr);
// A string value of a desktop entry with the key file's escapes (\\, \n, \t, \r, \s for blanks at either
// end); false when it holds a control character that no value can hold.
bool EscapeDesktopValue(std::string_view value, std::string& out);

}  // namespace os
