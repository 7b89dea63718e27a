/*
 * Hands the clock's core classes to the run-time library in one call, then lets the settings unit
 * behind RegisterZentickIniClasses add its own.
 */
#include "clock/core/register.h"

#include "clock/core/clocksource.h"
#include "clock/core/reminders.h"
#include "clock/core/zentickini.h"

namespace zentick {
void RegisterClockCoreClasses() {
  rtl::RegisterClasses({&TXVLClock::StaticClass(), &TXClockGear::StaticClass(), &TReminderItem::StaticClass(),
                        &TAlarmItem::StaticClass(), &TAlarmList::StaticClass(),
                        &TReminderList::StaticClass()});
  RegisterZentickIniClasses();
}
}  // namespace zentick
