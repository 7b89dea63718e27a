// The per-thread error channel: routines record why they failed in the calling thread's error record and
// return false; callers read the code or let the routine raise EXError.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

#include "framework/core/collections.h"
#include "platform/rtl/enums.h"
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
  // Raises the record's code; a record without a code takes 3 first. After shut-down it does nothing.
  void RaiseError();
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
  // Raises the record's code, 3 when it holds none (stored first); called with the lock held.
  [[noreturn]] void RaiseRecord(TXErrorData& record);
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
void RaiseError();
void AddErrorThread(rtl::TThreadID id);
void RemoveErrorThread(rtl::TThreadID id);
void SetErrorThreadOverride(rtl::TThreadID id);
void ClearErrorThreadOverride();

// ---- The boundary of a routine
// -------------------------------------------------------------------------

// How a routine records its failure: overwriting the record (and clearing it on success), or only when the
// record holds no code yet, so that the first failure of a sequence wins (a success leaves the record alone).
RTL_ENUM(TXRecordMode, uint8_t, rmOverwrite, rmFirstWins)

// A failure of a routine that does not run through Guarded: stores the code by the mode, raises when asked,
// and gives false.
bool Failed(TXRecordMode mode, int32_t code, bool raise);

namespace detail {
void RecordGuarded(TXRecordMode mode, int32_t code, bool raise, bool ok, const std::exception_ptr& failure);
}  // namespace detail

// Runs the body of a routine (a callable giving true on success) and records the outcome in the calling
// thread's error record by the mode: a false result stores code; so does an exception, with its text as the
// record's message, except EXError, which was raised from a record and passes its own code on. Raises when
// asked, outside any handler, after the record is written. Progress stays with the caller, whose range
// around this call ends after the record is written.
template <class F>
bool Guarded(TXRecordMode mode, int32_t code, bool raise, F&& body) {
  bool ok = false;
  std::exception_ptr failure;
  try {
    ok = body();
  } catch (...) {
    failure = std::current_exception();
  }
  detail::RecordGuarded(mode, code, raise, ok, failure);
  return ok;
}

}  // namespace vl
