// The media player of the class library: opens one sound file, plays, pauses, stops and closes it, tells its
// mode and position, and reports through OnNotify when playback has run to its end (when asked to with
// Notify). MIDI files are played by a software synthesiser with a General MIDI sound font; other sound files
// through Qt Multimedia. A machine without a sound device plays silently: the position still advances and the
// end is still reported, and one line in the log says so; it is never a failure.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rtl/enums.h"
#include "platform/rtl/objects.h"
#include "platform/ui/loop.h"

namespace ui {

RTL_ENUM(TMPModes, uint8_t, mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen)
RTL_ENUM(TMPNotifyValues, uint8_t, nvSuccessful, nvSuperseded, nvAborted, nvFailure)

namespace media {
class Backend;

// Where the sound goes. Device: the machine's sound device when there is one, else silence. Silent: never a
// device. Silence follows the timers' clock (a virtual clock in tests) and synthesises nothing.
// SilentFast: never a device, MIDI synthesised as fast as the machine can (tests of the synthesiser).
enum class Output { Device, Silent, SilentFast };
// The output of players opened from now on (process-wide; Device unless changed).
void SetOutput(Output output);
Output CurrentOutput();
}  // namespace media

class EMCIDeviceError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

class TMediaPlayer : public rtl::TComponent {
  RTL_CLASS(TMediaPlayer, rtl::TComponent)

 public:
  using TNotifyEvent = std::function<void(rtl::TObject* sender)>;

  explicit TMediaPlayer(rtl::TComponent* owner);
  ~TMediaPlayer() override;
  void BeforeDestruction() override;

  const rtl::String& FileName() const { return fileName_; }
  void SetFileName(const rtl::String& value) { fileName_ = value; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }
  // Asks for one OnNotify when the playback that Play starts runs to its end; cleared when it is delivered,
  // so a player that repeats asks again each time.
  bool Notify() const { return notify_; }
  void SetNotify(bool value) { notify_ = value; }
  TMPNotifyValues NotifyValue() const { return notifyValue_; }
  const TNotifyEvent& OnNotify() const { return onNotify_; }
  void SetOnNotify(TNotifyEvent value) { onNotify_ = std::move(value); }

  // Opens FileName; raises EMCIDeviceError when it cannot be read or is no sound file we can play.
  void Open();
  // Plays from the current position; from the start when stopped at the end. Raises when not open.
  void Play();
  void Pause();
  // Stops and rewinds; a pending notification is dropped.
  void Stop();
  void Close();

  TMPModes Mode() const;
  // Milliseconds played of the current run, and the length when known (0 when not).
  uint64_t Position() const;
  uint64_t Length() const;

 private:
  void CheckEnd();
  void StartWatch();
  void StopWatch();
  void WndProc(TMessage& m);

  rtl::String fileName_;
  bool enabled_ = true;
  bool notify_ = false;
  TMPNotifyValues notifyValue_ = nvSuccessful;
  TNotifyEvent onNotify_;
  std::unique_ptr<media::Backend> backend_;
  HWND window_ = 0;
  bool watching_ = false;
};

}  // namespace ui
