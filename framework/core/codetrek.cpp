/*
 * Keeps one shared list of text lines: the list's monitor guards its content, while a separate
 * mutex guards the pointer to the single instance.
 */
#include "framework/core/codetrek.h"

#include <mutex>

namespace vl {

RTL_DEFINE_CLASS(TXCodeTrek) { b.Implements<IXCodeTrek>(); }

void TXCodeTrek::Clear() {
  rtl::MonitorGuard g(lock_);
  lines_.clear();
}

void TXCodeTrek::Add(const String& line) {
  rtl::MonitorGuard g(lock_);
  lines_.push_back(line);
}

std::vector<String> TXCodeTrek::Lines() {
  rtl::MonitorGuard g(lock_);
  return lines_;
}

namespace {
std::mutex g_trekLock;
TXCodeTrek* g_trek = nullptr;
}  // namespace

TXCodeTrek& CodeTrek() {
  std::lock_guard g(g_trekLock);
  if (!g_trek) g_trek = TXCodeTrek::NewInstance();
  return *g_trek;
}

// References from earlier CodeTrek calls end here; a later call makes a new, empty list.
void FinalizeCodeTrek() {
  std::lock_guard g(g_trekLock);
  rtl::FreeAndNil(g_trek);
}

}  // namespace vl
