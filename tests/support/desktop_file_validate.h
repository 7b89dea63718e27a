#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace zt::test {

struct ValidatorResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

// The full path of desktop-file-validate (Debian package desktop-file-utils) in $PATH; empty when absent.
inline std::string DesktopFileValidator() {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/desktop-file-validate";
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Runs the validator on a file (with an argument vector, no shell); nullopt when it is not installed.
inline std::optional<ValidatorResult> ValidateDesktopFile(const std::string& file) {
  const std::string validator = DesktopFileValidator();
  if (validator.empty()) return std::nullopt;
  int out[2];
  if (pipe(out) != 0) return ValidatorResult{};
  pid_t child = fork();
  if (child < 0) return ValidatorResult{};
  if (child == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    execl(validator.c_str(), validator.c_str(), file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  ValidatorResult r;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) r.output.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  return r;
}

}  // namespace zt::test
