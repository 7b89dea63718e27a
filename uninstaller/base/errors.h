// The uninstaller's error record: one process-wide object, since the uninstaller does its work on one thread.
// Routines return false and record a code here; raising throws EXuError with the code in decimal.
#pragma once

#include <cstdint>

#include "framework/core/errors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/strings.h"

namespace xu {

using rtl::String;

// Codes of the uninstaller (the clock program's container codes are 30 higher).
enum : int32_t {
  xeNone = 0,
  xeUnspecified = 2,
  xeChecksumRead = 10,
  xeChecksum = 11,
  xeHeader = 12,
  xeRead = 14,
  xeWrite = 15,
  xeContainerPartial = 16,
  xeContainerNoEnd = 17,
  xeCreateFolder = 20,
  xeWriteFile = 23,
  xeFileNotFound = 25,
  xeSilent = -1,
};

// The framework's code-carrying exception, under the uninstaller's own name and codes.
class EXuError : public vl::EXError {
 public:
  using vl::EXError::EXError;
};

class TXErrorObject : public rtl::TPersistent {
  RTL_CLASS(TXErrorObject, rtl::TPersistent)

 public:
  TXErrorObject() = default;
  void Assign(rtl::TPersistent* source) override;

  int32_t Code = 0;
  uint32_t SubCode = 0;
  String Message;
};

class TXError : public rtl::TPersistent {
  RTL_CLASS(TXError, rtl::TPersistent)

 public:
  TXError();

  virtual int32_t GetCode() const { return error_->Code; }
  virtual uint32_t GetSubCode() const { return error_->SubCode; }
  virtual String GetMessage() const { return error_->Message; }
  virtual void Clear();
  virtual void SetError(int32_t code, uint32_t subCode = 0, bool raise = false, const String& message = {});
  // Stores only into a clear record; raising uses the record's code, the earlier one when there was one.
  virtual void SetErrorIfClear(int32_t code, uint32_t subCode = 0, bool raise = false,
                               const String& message = {});
  // A record without a code takes xeUnspecified first.
  [[noreturn]] virtual void RaiseError();
  virtual void SetErrorOrClear(bool success, int32_t code, uint32_t subCode = 0, bool raise = false,
                               const String& message = {});
  virtual void SetErrorIfClearOnFailure(bool success, int32_t code, uint32_t subCode = 0, bool raise = false,
                                        const String& message = {});

  const TXErrorObject& Error() const { return *error_; }

 private:
  rtl::Owned<TXErrorObject> error_;
};

// The process-wide record, created cleared on first use.
TXError& XError();

// The optional progress argument of the container and filer routines: a node of nested ranges. The
// uninstaller passes none.
class TXProgressItem : public rtl::TObject {
  RTL_CLASS(TXProgressItem, rtl::TObject)

 public:
  explicit TXProgressItem(TXProgressItem* parent = nullptr) : parent_(parent) {}
  ~TXProgressItem() override;

  int64_t Position = 0;
  int64_t Max = 100;
  TXProgressItem* Parent() const { return parent_; }
  TXProgressItem* Child() const { return child_.get(); }
  // Opens the child section, replacing an earlier one.
  TXProgressItem* NewChild();

 private:
  TXProgressItem* parent_;
  rtl::Owned<TXProgressItem> child_;
};

void RegisterErrorClasses();

}  // namespace xu
