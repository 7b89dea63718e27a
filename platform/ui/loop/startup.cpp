/*
 * Makes the process's one Qt application object and hands the same pointer to later callers.
 * StartApplication copies the arguments into storage that is never freed, then builds the object
 * itself or through the registered factory. A widgets start needs SetWidgetsApplicationFactory
 * called first. One mutex guards the shared state.
 */
#include "platform/ui/startup.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace ui {

namespace {

struct Started {
  std::mutex m;
  ApplicationFactory widgets = nullptr;
  QCoreApplication* app = nullptr;
  TApplicationKind kind = TApplicationKind::Core;
  // Qt keeps references to the argument count and vector for the life of the object.
  int argc = 0;
  std::vector<std::string> args;
  std::vector<char*> argv;
};

// Never freed, like the application object itself.
Started& S() {
  static Started* s = new Started;
  return *s;
}

}  // namespace

void SetWidgetsApplicationFactory(ApplicationFactory factory) {
  Started& s = S();
  std::lock_guard lock(s.m);
  s.widgets = factory;
}

QCoreApplication* StartApplication(int argc, char** argv, TApplicationKind kind) {
  Started& s = S();
  std::lock_guard lock(s.m);
  if (s.app) {
    // A repeated start of the same kind returns the existing object and ignores the new arguments.
    if (s.kind != kind) throw rtl::EInvalidOperation(u"The application was started as another kind");
    return s.app;
  }
  if (QCoreApplication::instance()) throw rtl::EInvalidOperation(u"An application object was made elsewhere");
  if (kind == TApplicationKind::Widgets && !s.widgets)
    throw rtl::EInvalidOperation(u"No widget library to make the application");
  for (int i = 0; i < argc && argv && argv[i]; ++i) s.args.emplace_back(argv[i]);
  if (s.args.empty()) s.args.emplace_back("zentick");
  // Pointers are taken once args is complete: adding a string could move the others and leave argv
  // dangling.
  for (std::string& a : s.args) s.argv.push_back(a.data());
  s.argv.push_back(nullptr);
  s.argc = static_cast<int>(s.args.size());
  // The factory runs with the mutex held, so it must not call back into these functions.
  s.app = kind == TApplicationKind::Widgets ? s.widgets(s.argc, s.argv.data())
                                            : new QCoreApplication(s.argc, s.argv.data());
  if (!s.app) {
    // Emptied so that a later attempt does not append to these arguments.
    s.args.clear();
    s.argv.clear();
    throw rtl::EInvalidOperation(u"The widget library made no application");
  }
  s.kind = kind;
  return s.app;
}

QCoreApplication* QtApplication() {
  Started& s = S();
  std::lock_guard lock(s.m);
  return s.app;
}

void RequireApplication() {
  if (QtApplication()) return;
  std::fputs("The user-interface loop was used before ui::StartApplication made the application object\n",
             stderr);
  std::abort();
}

}  // namespace ui
