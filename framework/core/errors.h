// The per-thread error channel: routines record why they failed in the calling thread's error record and
// return false; callers read the code or let the routine raise EXError.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/core/collections.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sync.h"

namespace vl {

struct TXErrorData {
  int32_t Code = 0;
  uint32_t SubCode = 0;
  String Message;
  friend bool operator==(const TXErrorData&, const TXErrorData&) = default;
};

// Raised from an error record: the message is the code in decimal.
class EXError : public rtl::Exception {
 public:
  explicit EXError(int32_t code) : rtl::Exception(rtl::IntToStr(code)), code_(code) {}
  int32_t Code() const { return code_; }

 private:
  int32_t code_;
};

// Codes used by the program.
enum : int32_t {
  errNone = 0,
  errFinished = 1,
  errUnspecified = 3,
  errTransfer = 30,
  errFileNotFound = 31,
  errChecksumRead = 40,
  errChecksum = 41,
  errHeader = 42,
  errRead = 44,
  errWrite = 45,
  errContainerPartial = 46,
  errContainerNoEnd = 47,
  errSilent = -1,
  errNoServer = 1000,
  errServerStatus3 = 1003,
};

// One table of records keyed by thread. The program uses the process-wide instance through the free
// functions below; tests may make their own.
class TXErrorTable {
 public:
  TXErrorTable() = default;
  TXErrorTable(const TXErrorTable&) = delete;
  TXErrorTable& operator=(const TXErrorTable&) = delete;

  int32_t GetErrorCode();
  String GetErrorMessage();
  uint32_t GetErrorSubCode();
  TXErrorData GetErrorData();
  void ClearError();
  void SetError(int32_t code, uint32_t subCode, const String& message, bool raise);
  void SetErrorIfClear(int32_t code, uint32_t subCode, const String& message, bool raise);
  void SetErrorOrClear(bool success, int32_t code, uint32_t subCode, const String& message, bool raise);
  void SetErrorIfClearOnFailure(bool success, int32_t code, uint32_t subCode, const String& message,
                                bool raise);
  [[noreturn]] void RaiseError();
  void AddErrorThread(rtl::TThreadID id);
  void RemoveErrorThread(rtl::TThreadID id);
  void SetErrorThreadOverride(rtl::TThreadID id) { override_.store(id, std::memory_order_relaxed); }
  void ClearErrorThreadOverride() { override_.store(0, std::memory_order_relaxed); }
  // After shut-down the operations do nothing and the code reads 3. The table itself stays reachable, so
  // a thread still inside an operation never touches freed memory.
  void Shutdown();
  bool Finalised();

 private:
  TXErrorData& Record();  // under the lock
  TXPairs<rtl::TThreadID, TXErrorData> records_{nullptr,
                                                [](const TXErrorData&, const TXErrorData&) { return 0; }};
  bool finalised_ = false;
  std::atomic<rtl::TThreadID> override_{0};
};

TXErrorTable& ErrorTable();

int32_t GetErrorCode();
String GetErrorMessage();
void ClearError();
void SetError(int32_t code, uint32_t subCode = 0, const String& message = {}, bool raise = false);
void SetErrorIfClear(int32_t code, uint32_t subCode = 0, const String& message = {}, bool raise = false);
void SetErrorOrClear(bool success, int32_t code, uint32_t subCode = 0, const String& message = {},
                     bool raise = false);
void SetErrorIfClearOnFailure(bool success, int32_t code, uint32_t subCode = 0, const String& message = {},
                              bool raise = false);
[[noreturn]] void RaiseError();
void AddErrorThread(rtl::TThreadID id);
void RemoveErrorThread(rtl::TThreadID id);
void SetErrorThreadOverride(rtl::TThreadID id);
void ClearErrorThreadOverride();

}  // namespace vl
