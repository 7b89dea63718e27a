/*
 * Registers the data module's class first, then those of the alarm window and the reminder editor.
 */
#include "clock/app/register.h"

#include "clock/app/alarmform.h"
#include "clock/app/reminderform.h"
#include "clock/app/uniq.h"

namespace zentick {
void RegisterClockAppClasses() {
  rtl::RegisterClasses({&TUniQ::StaticClass()});
  RegisterAlarmFormClasses();
  RegisterReminderFormClasses();
}
}  // namespace zentick
