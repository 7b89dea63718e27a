/*
 * Keeps error records in a table keyed by thread and turns the outcome of a routine into such a
 * record. The operations that read or write a record take the table's lock, check the shut-down
 * flag and let Record() choose the entry; the main thread's record also serves threads that have
 * none of their own. The free functions forward to one process-wide table. RecordGuarded and
 * Failed sit on top of them and pick between overwriting and first-failure-wins by the mode.
 */
#include "framework/core/errors.h"

namespace vl {

namespace {
class TableLock {
 public:
  explicit TableLock(const TXPairs<rtl::TThreadID, TXErrorData>& t) : t_(t) { t_.Lock(); }
  ~TableLock() { t_.Unlock(); }

 private:
  const TXPairs<rtl::TThreadID, TXErrorData>& t_;
};
}  // namespace

// Call with the lock held and finalised_ false: the reference points into the table, and a missing
// main record is added on the way. With only threads 1 (main) and 7 on record, thread 9 gets the
// record of 1. An override counts only on the main thread: set to 7, it makes thread 1 use the
// record of 7; set to 9, it falls back to that of 1.
TXErrorData& TXErrorTable::Record() {
  rtl::TThreadID self = rtl::CurrentThreadId();
  rtl::TThreadID main = rtl::MainThreadId();
  rtl::TThreadID wanted = self;
  if (self == main) {
    rtl::TThreadID ov = override_.load(std::memory_order_relaxed);
    if (ov != 0) wanted = ov;
  }
  int i = records_.IndexOfKey(wanted);
  if (i < 0) i = records_.IndexOfKey(main);
  if (i < 0) i = records_.Add(main, TXErrorData{});
  return records_.GetPItem(i)->Value;
}

int32_t TXErrorTable::GetErrorCode() {
  TableLock g(records_);
  // The flag is tested before Record() is called, since Record() would put a fresh main record
  // into the table that Shutdown emptied.
  return finalised_ ? errUnspecified : Record().Code;
}

String TXErrorTable::GetErrorMessage() {
  TableLock g(records_);
  return finalised_ ? String() : Record().Message;
}

uint32_t TXErrorTable::GetErrorSubCode() {
  TableLock g(records_);
  return finalised_ ? 0 : Record().SubCode;
}

TXErrorData TXErrorTable::GetErrorData() {
  TableLock g(records_);
  if (finalised_) return TXErrorData{errUnspecified, 0, {}};
  return Record();
}

void TXErrorTable::ClearError() {
  TableLock g(records_);
  if (!finalised_) Record() = TXErrorData{};
}

void TXErrorTable::RaiseRecord(TXErrorData& record) {
  // Stored in the record, not just thrown, so that a later GetErrorCode agrees with the code the
  // exception carried.
  if (record.Code == 0) record.Code = errUnspecified;
  throw EXError(record.Code);  // the lock guard is released on the way out
}

void TXErrorTable::SetError(int32_t code, uint32_t subCode, const String& message, bool raise) {
  TableLock g(records_);
  if (finalised_) return;
  TXErrorData& r = Record();
  // The whole record is replaced, so no sub-code or message of an earlier error stays behind with
  // the new code.
  r = TXErrorData{code, subCode, message};
  if (raise) RaiseRecord(r);
}

void TXErrorTable::SetErrorIfClear(int32_t code, uint32_t subCode, const String& message, bool raise) {
  TableLock g(records_);
  if (finalised_) return;
  TXErrorData& r = Record();
  if (r.Code == 0) r = TXErrorData{code, subCode, message};
  // Raises what the record holds, not what was passed: with 31 on record, a call with 40 throws
  // 31.
  if (raise) RaiseRecord(r);
}

void TXErrorTable::SetErrorOrClear(bool success, int32_t code, uint32_t subCode, const String& message,
                                   bool raise) {
  // On success raise has no effect; the record is just emptied.
  if (success)
    ClearError();
  else
    SetError(code, subCode, message, raise);
}

void TXErrorTable::SetErrorIfClearOnFailure(bool success, int32_t code, uint32_t subCode,
                                            const String& message, bool raise) {
  if (!success) SetErrorIfClear(code, subCode, message, raise);
}

void TXErrorTable::RaiseError() {
  TableLock g(records_);
  if (!finalised_) RaiseRecord(Record());
}

void TXErrorTable::AddErrorThread(rtl::TThreadID id) {
  TableLock g(records_);
  // A thread that already has a record keeps it with its content; adding it twice changes nothing.
  if (!finalised_ && records_.IndexOfKey(id) < 0) records_.Add(id, TXErrorData{});
}

void TXErrorTable::RemoveErrorThread(rtl::TThreadID id) {
  TableLock g(records_);
  if (finalised_) return;
  int i = records_.IndexOfKey(id);
  // From here on the thread shares the main thread's record again.
  if (i >= 0) records_.Delete(i);
}

void TXErrorTable::Shutdown() {
  TableLock g(records_);
  finalised_ = true;
  records_.Clear();
}

bool TXErrorTable::Finalised() {
  TableLock g(records_);
  return finalised_;
}

TXErrorTable& ErrorTable() {
  static TXErrorTable* table = new TXErrorTable;  // never freed: threads may still report during exit
  return *table;
}

int32_t GetErrorCode() { return ErrorTable().GetErrorCode(); }
String GetErrorMessage() { return ErrorTable().GetErrorMessage(); }
void ClearError() { ErrorTable().ClearError(); }
void SetError(int32_t code, uint32_t subCode, const String& message, bool raise) {
  ErrorTable().SetError(code, subCode, message, raise);
}
void SetErrorIfClear(int32_t code, uint32_t subCode, const String& message, bool raise) {
  ErrorTable().SetErrorIfClear(code, subCode, message, raise);
}
void SetErrorOrClear(bool success, int32_t code, uint32_t subCode, const String& message, bool raise) {
  ErrorTable().SetErrorOrClear(success, code, subCode, message, raise);
}
void SetErrorIfClearOnFailure(bool success, int32_t code, uint32_t subCode, const String& message,
                              bool raise) {
  ErrorTable().SetErrorIfClearOnFailure(success, code, subCode, message, raise);
}
void RaiseError() { ErrorTable().RaiseError(); }
void AddErrorThread(rtl::TThreadID id) { ErrorTable().AddErrorThread(id); }
void RemoveErrorThread(rtl::TThreadID id) { ErrorTable().RemoveErrorThread(id); }
void SetErrorThreadOverride(rtl::TThreadID id) { ErrorTable().SetErrorThreadOverride(id); }
void ClearErrorThreadOverride() { ErrorTable().ClearErrorThreadOverride(); }

// ---- The boundary of a routine
// -------------------------------------------------------------------------

bool Failed(TXRecordMode mode, int32_t code, bool raise) {
  // In first-wins mode with raise set, the exception carries the code already on record, if there
  // is one, rather than this one.
  if (mode == rmOverwrite)
    SetError(code, 0, {}, raise);
  else
    SetErrorIfClear(code, 0, {}, raise);
  return false;
}

namespace detail {

void RecordGuarded(TXRecordMode mode, int32_t code, bool raise, bool ok, const std::exception_ptr& failure) {
  if (!failure) {
    // Without an exception the body's result decides. A success clears the record in overwrite
    // mode only; in first-wins mode an earlier failure must survive it.
    if (!ok)
      Failed(mode, code, raise);
    else if (mode == rmOverwrite)
      ClearError();
    return;
  }
  TXErrorData data{code, 0, {}};
  bool passed = false;
  try {
    // Rethrown only to sort it by type. EXError is caught before its base rtl::Exception, or its
    // own code would be lost; an exception of unknown type keeps the caller's code and an empty
    // message.
    std::rethrow_exception(failure);
  } catch (const EXError& e) {
    data.Code = e.Code();
    passed = true;
  } catch (const rtl::Exception& e) {
    data.Message = e.Message();
  } catch (const std::exception& e) {
    data.Message = rtl::Utf8ToString(e.what());
  } catch (...) {
  }
  if (passed) {
    // The record that raised it usually still holds the code, with its sub-code and message: keep those.
    TXErrorData held = ErrorTable().GetErrorData();
    // If the record has changed since, say the exception carries 31 but the record now holds 40,
    // the code 31 goes on with sub-code 0 and no message.
    if (held.Code == data.Code) data = held;
  }
  if (mode == rmOverwrite)
    SetError(data.Code, data.SubCode, data.Message, raise);
  else
    SetErrorIfClear(data.Code, data.SubCode, data.Message, raise);
}

}  // namespace detail

}  // namespace vl
