// A process-wide list of text lines (a trace the program may append to), behind a small interface.
#pragma once

#include "framework/core/classes.h"
#include "platform/rtl/sync.h"

namespace vl {

struct IXCodeTrek : public virtual IInterface {
  RTL_INTERFACE(IXCodeTrek, "{5D0C7A2E-3B91-4F6D-8E27-1A4C9B3E6F52}")
  virtual void Clear() = 0;
  virtual void Add(const String& line) = 0;
};

class TXCodeTrek : public TXManagedObject, public virtual IXCodeTrek {
  RTL_CLASS(TXCodeTrek, TXManagedObject)
 public:
  TXCodeTrek() = default;
  void Clear() override;
  void Add(const String& line) override;
  std::vector<String> Lines();

 private:
  rtl::TMonitor lock_;
  std::vector<String> lines_;
};

// The instance made at start-up (on first use) and freed by FinalizeCodeTrek at exit.
TXCodeTrek& CodeTrek();
void FinalizeCodeTrek();

}  // namespace vl
