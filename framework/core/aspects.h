// The aspect classes: each names a kind of notification; an observer attached to a class receives the
// notifications of that class and of its descendants.
#pragma once

#include <cstdint>
#include <utility>

#include "framework/core/classes.h"
#include "framework/core/errors.h"
#include "platform/rtl/datetime.h"

namespace vl {

// For aspects that carry no values of their own. A class with fields is written out in full, since
// the macro leaves no room for them. It is undefined at the end of this header and cannot be used
// elsewhere.
#define VL_ASPECT_CLASS(Cls, Parent) \
  class Cls : public Parent {        \
    RTL_CLASS(Cls, Parent)           \
   public:                           \
    Cls() = default;                 \
  };

// The root of the hierarchy: an observer attached here receives every aspect declared below.
VL_ASPECT_CLASS(TXCustomAspect, TXObject)

VL_ASPECT_CLASS(TXObjectStateAspect, TXCustomAspect)
// The sender is being destroyed.
VL_ASPECT_CLASS(TXDestroyingAspect, TXObjectStateAspect)

VL_ASPECT_CLASS(TXSystemAspect, TXCustomAspect)
// The system clock or the time zone was changed.
VL_ASPECT_CLASS(TXSystemTimeChangedAspect, TXSystemAspect)

VL_ASPECT_CLASS(TXTimeAspect, TXCustomAspect)

class TXTimeExactMinuteAspect : public TXTimeAspect {
  RTL_CLASS(TXTimeExactMinuteAspect, TXTimeAspect)
 public:
  // The two values are stored as given and the minute is not derived from dateTime, so the sender
  // must keep them in agreement. For 13:05 the minute is 13 * 60 + 5 = 785.
  explicit TXTimeExactMinuteAspect(rtl::TDateTime dateTime = 0, uint16_t minute = 0)
      : dateTime_(dateTime), minute_(minute) {}
  rtl::TDateTime DateTime() const { return dateTime_; }
  uint16_t Minute() const { return minute_; }  // minute of the day

 private:
  rtl::TDateTime dateTime_;
  uint16_t minute_;
};

// These four carry no time; the class alone tells the observer what happened.
VL_ASPECT_CLASS(TXTimeMinuteAspect, TXTimeAspect)
VL_ASPECT_CLASS(TXTimeHourAspect, TXTimeAspect)
VL_ASPECT_CLASS(TXTimeDayAspect, TXTimeAspect)
VL_ASPECT_CLASS(TXTimeChangedAspect, TXTimeAspect)

class TXTimeTickAspect : public TXTimeAspect {
  RTL_CLASS(TXTimeTickAspect, TXTimeAspect)
 public:
  explicit TXTimeTickAspect(uint8_t tick = 0) : tick_(tick) {}
  uint8_t Tick() const { return tick_; }

 private:
  uint8_t tick_;
};

// A request that an observer may refuse or take over by setting Handled.
class TXRequestActionAspect : public TXCustomAspect {
  RTL_CLASS(TXRequestActionAspect, TXCustomAspect)
 public:
  // Handled is not a constructor argument: a request starts unhandled, and only SetHandled changes
  // that.
  explicit TXRequestActionAspect(int32_t code = 0, int32_t param = 0) : code_(code), param_(param) {}
  int32_t Code() const { return code_; }
  int32_t Param() const { return param_; }
  bool Handled() const { return handled_; }
  // The answer travels back in the aspect object itself, so the sender has to read Handled from
  // the same object that the observers were given.
  void SetHandled(bool value) { handled_ = value; }

 private:
  int32_t code_;
  int32_t param_;
  bool handled_ = false;
};

// An action; negative codes are the application's own actions.
class TXActionAspect : public TXCustomAspect {
  RTL_CLASS(TXActionAspect, TXCustomAspect)
 public:
  // Same values as a request but no Handled flag, so an observer has no way to answer through the
  // aspect.
  explicit TXActionAspect(int32_t code = 0, int32_t param = 0) : code_(code), param_(param) {}
  int32_t Code() const { return code_; }
  int32_t Param() const { return param_; }

 private:
  int32_t code_;
  int32_t param_;
};

// Parent of the six aspects that follow; an observer attached here receives them too and must
// check the class to tell them apart.
VL_ASPECT_CLASS(TXChangedAspect, TXCustomAspect)
VL_ASPECT_CLASS(TXSizeChangedAspect, TXChangedAspect)
VL_ASPECT_CLASS(TXMovingAspect, TXChangedAspect)
VL_ASPECT_CLASS(TXMovedAspect, TXChangedAspect)
VL_ASPECT_CLASS(TXShownAspect, TXChangedAspect)
VL_ASPECT_CLASS(TXHiddenAspect, TXChangedAspect)
VL_ASPECT_CLASS(TXFocusChangedAspect, TXChangedAspect)

VL_ASPECT_CLASS(TXOperationAspect, TXCustomAspect)

class TXCustomOperationTerminatedAspect : public TXOperationAspect {
  RTL_CLASS(TXCustomOperationTerminatedAspect, TXOperationAspect)
 public:
  // Both arguments are taken by value and moved into the fields, so the aspect owns its copies and
  // does not depend on the sender's variables.
  explicit TXCustomOperationTerminatedAspect(String name = {}, TXErrorData error = {})
      : name_(std::move(name)), error_(std::move(error)) {}
  const String& Name() const { return name_; }
  // The reference is valid only while the aspect lives; copy the error to keep it longer.
  const TXErrorData& Error() const { return error_; }

 private:
  String name_;
  TXErrorData error_;
};

// Sent by a worker when it ends.
class TXOperationTerminatedAspect : public TXCustomOperationTerminatedAspect {
  RTL_CLASS(TXOperationTerminatedAspect, TXCustomOperationTerminatedAspect)
 public:
  using TXCustomOperationTerminatedAspect::TXCustomOperationTerminatedAspect;
};

// Progress descends from the operation aspect, so an observer attached to TXOperationAspect
// receives both progress and termination.
VL_ASPECT_CLASS(TXProgressAspect, TXOperationAspect)

class TXProgressSectionChangedAspect : public TXProgressAspect {
  RTL_CLASS(TXProgressSectionChangedAspect, TXProgressAspect)
 public:
  explicit TXProgressSectionChangedAspect(String section = {}) : section_(std::move(section)) {}
  const String& Section() const { return section_; }

 private:
  String section_;
};

class TXProgressStyleChangedAspect : public TXProgressAspect {
  RTL_CLASS(TXProgressStyleChangedAspect, TXProgressAspect)
 public:
  explicit TXProgressStyleChangedAspect(uint8_t style = 0) : style_(style) {}
  uint8_t Style() const { return style_; }

 private:
  uint8_t style_;
};

class TXProgressChangedAspect : public TXProgressAspect {
  RTL_CLASS(TXProgressChangedAspect, TXProgressAspect)
 public:
  // The position is stored without clamping, so the sender scales it to the range: 50 steps of 200
  // give 50 * 1000 / 200 = 250.
  explicit TXProgressChangedAspect(uint32_t position = 0) : position_(position) {}
  uint32_t Position() const { return position_; }  // 0 to 1000

 private:
  uint32_t position_;
};

#undef VL_ASPECT_CLASS

void RegisterAspectClasses();

}  // namespace vl
