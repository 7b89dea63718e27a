// Exception root of the run-time library and the platform errors the framework raises or expects.
#pragma once

#include <exception>
#include <string>

#include "platform/rtl/strings.h"

namespace rtl {

class Exception : public std::exception {
 public:
  explicit Exception(String message) : message_(std::move(message)), utf8_(StringToUtf8(message_)) {}
  const String& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  String message_;
  std::string utf8_;
};

#define RTL_EXCEPTION(Name, Base) \
  class Name : public Base {      \
   public:                        \
    using Base::Base;             \
  };

RTL_EXCEPTION(EConvertError, Exception)      // conversion and Format errors, "cannot assign" errors
RTL_EXCEPTION(EAssignError, EConvertError)   // reverse assignment failed: "Cannot assign a X to a Y"
RTL_EXCEPTION(EInvalidOperation, Exception)  // e.g. "Interface Destruction Error"
RTL_EXCEPTION(EListError, Exception)         // index out of bounds, duplicates
RTL_EXCEPTION(EComponentError, Exception)    // invalid or duplicate component names
RTL_EXCEPTION(EStreamError, Exception)
RTL_EXCEPTION(EFilerError, EStreamError)
RTL_EXCEPTION(EReadError, EFilerError)
RTL_EXCEPTION(EWriteError, EFilerError)
RTL_EXCEPTION(EClassNotFound, EFilerError)
RTL_EXCEPTION(EArgumentError, Exception)
RTL_EXCEPTION(EOutOfResources, Exception)

}  // namespace rtl
