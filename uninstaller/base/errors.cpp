/*
 * Keeps the latest failure, a code with a sub-code and a message, in a record that TXError owns
 * and the process shares through XError. The setters differ in how they treat an earlier failure:
 * SetError overwrites it, SetErrorIfClear keeps it, and SetErrorOrClear wipes it on success.
 * Raising throws the code stored at that moment, so recording comes before throwing.
 */
#include "uninstaller/base/errors.h"

#include "platform/rtl/typinfo.h"

namespace xu {

RTL_DEFINE_CLASS(TXErrorObject) {}
RTL_DEFINE_CLASS(TXError) {}
RTL_DEFINE_CLASS(TXProgressItem) {}

void TXErrorObject::Assign(rtl::TPersistent* source) {
  if (auto* e = dynamic_cast<TXErrorObject*>(source)) {
    Code = e->Code;
    SubCode = e->SubCode;
    Message = e->Message;
    return;
  }
  inherited::Assign(source);
}

TXError::TXError() : error_(rtl::MakeOwned<TXErrorObject>()) {}

void TXError::Clear() {
  error_->Code = xeNone;
  error_->SubCode = 0;
  error_->Message.clear();
}

void TXError::SetError(int32_t code, uint32_t subCode, bool raise, const String& message) {
  error_->Code = code;
  error_->SubCode = subCode;
  error_->Message = message;
  if (raise) throw EXuError(error_->Code);
}

void TXError::SetErrorIfClear(int32_t code, uint32_t subCode, bool raise, const String& message) {
  if (error_->Code == xeNone) {
    error_->Code = code;
    error_->SubCode = subCode;
    error_->Message = message;
  }
  if (raise) throw EXuError(error_->Code);
}

void TXError::RaiseError() {
  if (error_->Code == xeNone) error_->Code = xeUnspecified;
  throw EXuError(error_->Code);
}

void TXError::SetErrorOrClear(bool success, int32_t code, uint32_t subCode, bool raise,
                              const String& message) {
  if (success)
    Clear();
  else
    SetError(code, subCode, raise, message);
}

void TXError::SetErrorIfClearOnFailure(bool success, int32_t code, uint32_t subCode, bool raise,
                                       const String& message) {
  // Success leaves an earlier failure in the record, unlike SetErrorOrClear.
  if (!success) SetErrorIfClear(code, subCode, raise, message);
}

TXError& XError() {
  // Built on the first call, so it does not depend on the order in which other globals are set up.
  static rtl::Owned<TXError> instance = rtl::MakeOwned<TXError>();
  return *instance;
}

TXProgressItem::~TXProgressItem() = default;

TXProgressItem* TXProgressItem::NewChild() {
  // A pointer kept from an earlier call dangles after this, since the node owned before is
  // destroyed.
  child_ = rtl::MakeOwned<TXProgressItem>(this);
  return child_.get();
}

void RegisterErrorClasses() {
  rtl::RegisterClasses(
      {&TXErrorObject::StaticClass(), &TXError::StaticClass(), &TXProgressItem::StaticClass()});
}

}  // namespace xu
