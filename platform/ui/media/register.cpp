/*
 * Passes TMediaPlayer's static class to the registry as a one-entry list.
 */
#include "platform/ui/media/register.h"

#include "platform/ui/media/mediaplayer.h"

namespace ui {
void RegisterMediaClasses() { rtl::RegisterClasses({&TMediaPlayer::StaticClass()}); }
}  // namespace ui
