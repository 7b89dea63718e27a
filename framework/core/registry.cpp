/*
 * Reads registry values with a fallback and keeps the program's autostart value in step with a
 * setting. The writing, removing and updating functions first ask two atomic flags and return
 * early while either is set. UpdateAutorun only looks for itself and leaves the change to
 * SetAutorun or RemoveAutorun, each of which opens the key anew.
 */
#include "framework/core/registry.h"

#include <atomic>
#include <exception>

namespace vl {

namespace {

std::atomic<bool> g_cardMode{false};
std::atomic<bool> g_demoMode{false};

bool AutorunLocked() { return g_cardMode.load() || g_demoMode.load(); }

// Both sides are upper-cased for the comparison. An empty part is found in any text.
bool ContainsText(StringView text, StringView part) {
  return rtl::UpperCase(text).find(rtl::UpperCase(part)) != String::npos;
}

}  // namespace

int32_t TXRegistry::ReadIntegerDefault(StringView name, int32_t def) const {
  try {
    // The type is checked before the read, so a value of another type gives the default and not a
    // conversion.
    if (GetDataType(name) == os::rdInteger) return ReadInteger(name);
  } catch (const std::exception&) {
  }
  return def;
}

String TXRegistry::ReadStringDefault(StringView name, const String& def) const {
  try {
    const os::TRegDataType type = GetDataType(name);
    if (type == os::rdString || type == os::rdExpandString) return ReadString(name);
  } catch (const std::exception&) {
  }
  return def;
}

bool CardMode() { return g_cardMode.load(); }
void SetCardMode(bool on) { g_cardMode.store(on); }
bool DemoMode() { return g_demoMode.load(); }
void SetDemoMode(bool on) { g_demoMode.store(on); }

String AutorunData(StringView programPath, StringView extraParams) {
  // Empty extraParams leave the blank after /a at the end of the data.
  return u"\"" + String(programPath) + u"\" /a " + String(extraParams);
}

bool SetAutorun(bool enable, StringView valueName, StringView programPath, StringView extraParams) {
  if (AutorunLocked()) return false;
  if (!enable) return RemoveAutorun(programPath);
  try {
    TXRegistry reg;
    reg.SetRootKey(os::HKEY_CURRENT_USER);
    if (!reg.OpenKey(os::kRunKeyPath, true)) return false;
    reg.WriteString(valueName, AutorunData(programPath, extraParams));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool RemoveAutorun(StringView programPath) {
  if (AutorunLocked()) return true;
  try {
    TXRegistry reg;
    reg.SetRootKey(os::HKEY_CURRENT_USER);
    if (!reg.OpenKey(os::kRunKeyPath, false)) return true;
    for (const String& name : reg.GetValueNames())
      if (ContainsText(reg.ReadStringDefault(name, String()), programPath)) reg.DeleteValue(name);
  } catch (const std::exception&) {
  }
  return true;
}

bool UpdateAutorun(bool enable, StringView valueName, StringView programPath, StringView extraParams) {
  if (AutorunLocked()) return false;
  bool opened = false, present = false;
  try {
    TXRegistry reg;
    reg.SetRootKey(os::HKEY_CURRENT_USER);
    opened = reg.OpenKeyReadOnly(os::kRunKeyPath);
    if (opened) {
      // With the closing quotation mark in the search, /opt/app is not found in the data of
      // /opt/app2.
      const String quoted = u"\"" + String(programPath) + u"\"";
      for (const String& name : reg.GetValueNames())
        if (ContainsText(reg.ReadStringDefault(name, String()), quoted)) {
          present = true;
          break;
        }
    }
  } catch (const std::exception&) {
  }
  // By now the read-only registry object is gone. If the search threw before a match, present is
  // still false and enabling writes the value; the results of both calls are dropped.
  if (!enable && present)
    RemoveAutorun(programPath);
  else if (enable && !present)
    SetAutorun(true, valueName, programPath, extraParams);
  return opened;
}

}  // namespace vl
