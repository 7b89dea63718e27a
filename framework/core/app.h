// The process-wide application objects: the core application object (the application engine, the
// single-instance mutex and the program's clock services), the user-interface application object (the
// program's file and folders and the path macros "<exe>", "<exen>" and "<data>"), the command-line object and
// the version object with the version functions.
//
// The objects are created by InitializeAppObjects (or on first use) in the order core application,
// user-interface application, command line, version, and freed by FinalizeAppObjects in reverse order (the
// framework's shut-down, framework/core/shutdown.h, runs it).
#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "framework/core/engine.h"
#include "platform/os/named_mutex.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/loop.h"

namespace vl {

class TXVLCoreApp;

// A window method that sees the application engine's messages before the engine does.
using TXWindowMethod = TXMethod<ui::TMessage&>;

// The application's engine: its window also hands every message to the hooks, ends the program on WM_QUIT and
// tells its own observers when the system time changed.
class TXAppEngine : public TXEngine {
  RTL_CLASS(TXAppEngine, TXEngine)
 public:
  explicit TXAppEngine(TXVLCoreApp* app) : app_(app) {}

  TXList<TXWindowMethod>& Hooks() { return hooks_; }
  // The hooks in list order; WM_QUIT terminates the application, WM_TIMECHANGE notifies this engine's
  // observers with a system-time-changed aspect; then the engine's own handling.
  void WndProc(ui::TMessage& message) override;

 private:
  TXVLCoreApp* app_;
  TXList<TXWindowMethod> hooks_{TXMethodComparer{}};
};

class TXVLCoreApp : public TXInitializableObject {
  RTL_CLASS(TXVLCoreApp, TXInitializableObject)
 public:
  TXVLCoreApp() = default;
  ~TXVLCoreApp() override;

  bool Terminating() const { return terminating_; }
  os::TNamedMutex* InstanceMutex() const { return instanceMutex_.get(); }
  TXAppEngine* Engine() const { return engine_.get(); }

  // Local date-time, UTC date-time, today and the time of day (days since 1899-12-30, the day's fraction).
  virtual rtl::TDateTime Now();
  virtual rtl::TDateTime UtcNow();
  virtual rtl::TDateTime Date();
  virtual rtl::TDateTime Time();
  // The system's millisecond tick count (32 bits), stored in ticks and returned.
  virtual uint32_t StartTicks(uint32_t& ticks);
  // Milliseconds since start, across the 32-bit wrap of the counter. The start is left as it is.
  virtual uint32_t ElapsedTicks(uint32_t& start);

  // Takes the mutex "Local\" + name and keeps it: false when another holder has it, or while terminating.
  // When the mutex cannot be made at all the program is let run (true, nothing held).
  bool AcquireInstanceMutex(const String& name);
  // Once: lets the instance mutex go, asks the loop to quit unless a quit is already waiting, then handles
  // the messages waiting.
  void Terminate();

 protected:
  void Init() override;

 private:
  bool terminating_ = false;
  std::unique_ptr<os::TNamedMutex> instanceMutex_;
  rtl::Owned<TXAppEngine> engine_;
};

class TXVLApp : public TXInitializableObject {
  RTL_CLASS(TXVLApp, TXInitializableObject)
 public:
  TXVLApp() = default;
  ~TXVLApp() override;

  const String& ExeFolder() const { return exeFolder_; }
  const String& ExeName() const { return exeName_; }
  const String& DataFolder() const { return dataFolder_; }
  void SetDataFolder(const String& value) { dataFolder_ = value; }
  // The components the application keeps track of; the list does not own them.
  TXComponentList<rtl::TComponent>* Components() const { return components_.get(); }

  // Adds the component unless it is there; then ComponentsChanged.
  void AddComponent(rtl::TComponent* component);
  // Removes its first occurrence; then ComponentsChanged.
  void RemoveComponent(rtl::TComponent* component);
  virtual void ComponentsChanged() {}
  // The program file's version, a.b.c.d.
  virtual String GetVersion();

  // The expander: "<exe>", then "<exen>", then "<data>" (case-sensitive).
  String ExpandMacros(const String& text) const;

 protected:
  void Init() override;
  void Initialize() override;

 private:
  String exeFolder_;
  String exeName_;
  String dataFolder_;
  rtl::Owned<TXComponentList<rtl::TComponent>> components_;
  bool expanderRegistered_ = false;
};

class TXVLParams : public TXInitializableObject {
  RTL_CLASS(TXVLParams, TXInitializableObject)
 public:
  TXVLParams() = default;

  // Every argument in order, the program's path (argument 0) included.
  rtl::TStringList* Params() const { return params_.get(); }

  // The first argument, from argument 0 on, that the switch matches, or -1. A switch containing ":" matches
  // an argument that begins with it (the rest is its value); any other must equal the argument. Letter case
  // does not count.
  int IndexOfSwitch(StringView aSwitch) const;
  bool HasSwitch(StringView aSwitch) const { return IndexOfSwitch(aSwitch) != -1; }
  // Started by the autostart entry ("/a").
  bool IsAutoStart() const { return HasSwitch(u"/a"); }

 protected:
  void Init() override;
  void Initialize() override;

 private:
  rtl::Owned<rtl::TStringList> params_;
};

// ---- Versions
// ----------------------------------------------------------------------------------------------

struct TXVersionNumber {
  uint32_t A = 0, B = 0, C = 0, D = 0;  // written A.B.C.D
  friend bool operator==(const TXVersionNumber&, const TXVersionNumber&) = default;
};

// Parts 1 to 4 of the text split at "."; a missing or unreadable part is 0.
TXVersionNumber ParseVersion(StringView text);
String FormatVersion(const TXVersionNumber& version);
// Compares the fourth numbers first, then the first, second and third: negative, 0 or positive.
int CompareVersion(const TXVersionNumber& a, const TXVersionNumber& b);
bool VersionAtLeast(const TXVersionNumber& a, const TXVersionNumber& b);
// The version resource of a program file; false and 0.0.0.0 when it has none (on Linux only the running
// program has one, compiled in).
bool GetFileVersion(StringView fileName, TXVersionNumber& version);
String FileVersionText(StringView fileName);

// The one owner of the version functions.
class TXVLVersion : public TXObject {
  RTL_CLASS(TXVLVersion, TXObject)
 public:
  TXVLVersion() = default;
  TXVersionNumber Parse(StringView text) const { return ParseVersion(text); }
  String Format(const TXVersionNumber& v) const { return FormatVersion(v); }
  int Compare(const TXVersionNumber& a, const TXVersionNumber& b) const { return CompareVersion(a, b); }
  bool AtLeast(const TXVersionNumber& a, const TXVersionNumber& b) const { return VersionAtLeast(a, b); }
  bool FileVersion(StringView fileName, TXVersionNumber& v) const { return GetFileVersion(fileName, v); }
  String FileVersionText(StringView fileName) const { return vl::FileVersionText(fileName); }
};

// ---- The process-wide objects
// ------------------------------------------------------------------------------

// Creates the objects that are not there yet, in order, and makes the core application's engine the one that
// components without an engine of their own use. Call os::SetCommandLine first.
void InitializeAppObjects();
// Frees them in reverse order.
void FinalizeAppObjects();

TXVLCoreApp& VLCoreApp();
TXVLApp& VLApp();
TXVLParams& VLParams();
TXVLVersion& VLVersion();

TXAppEngine* GetAppEngine();
inline TXAppEngine* AppEngine() { return GetAppEngine(); }
rtl::TDateTime AppNow();
rtl::TDateTime AppDate();
void AppTerminate();
// The single-instance test: takes the mutex of the application title; false when another instance has it.
bool CheckSingleInstance(const String& title);

void RegisterAppClasses();

}  // namespace vl
