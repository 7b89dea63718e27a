// Sound files other than MIDI (WAV, MP3, Ogg, ...) through Qt Multimedia. Qt's players do not run without
// an audio sink, so a machine without a sound device gets a silent stand-in whose position follows the clock
// and which never reaches an end (its length is unknown without decoding).
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include <chrono>
#include <cstdlib>

#include "platform/ui/media/backend.h"

namespace ui::media {

namespace {

class SilentBackend final : public Backend {
 public:
  void Play() override {
    if (!playing_) since_ = Clock::now();
    playing_ = true;
  }
  void Pause() override {
    played_ = Elapsed();
    playing_ = false;
  }
  void Rewind() override {
    playing_ = false;
    played_ = Ms(0);
  }
  bool Playing() const override { return playing_; }
  bool AtEnd() const override { return false; }
  uint64_t PositionMs() const override { return static_cast<uint64_t>(Elapsed().count()); }
  uint64_t LengthMs() const override { return 0; }

 private:
  using Clock = std::chrono::steady_clock;
  using Ms = std::chrono::milliseconds;
  Ms Elapsed() const {
    return playing_ ? played_ + std::chrono::duration_cast<Ms>(Clock::now() - since_) : played_;
  }
  bool playing_ = false;
  Clock::time_point since_;
  Ms played_{0};
};

class QtMediaBackend final : public Backend {
 public:
  explicit QtMediaBackend(const std::string& path) {
    player_.setAudioOutput(&audio_);
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus s) {
      if (s == QMediaPlayer::EndOfMedia) ended_ = true;
      if (s == QMediaPlayer::InvalidMedia) invalid_ = true;
    });
    player_.setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    if (player_.error() != QMediaPlayer::NoError || invalid_)
      throw EMCIDeviceError(u"The sound file cannot be played");
  }

  void Play() override {
    ended_ = false;
    player_.play();
  }
  void Pause() override { player_.pause(); }
  void Rewind() override {
    player_.stop();
    player_.setPosition(0);
    ended_ = false;
  }
  bool Playing() const override { return player_.playbackState() == QMediaPlayer::PlayingState && !ended_; }
  bool AtEnd() const override { return ended_ || invalid_; }
  uint64_t PositionMs() const override {
    return static_cast<uint64_t>(std::max<qint64>(0, player_.position()));
  }
  uint64_t LengthMs() const override {
    return static_cast<uint64_t>(std::max<qint64>(0, player_.duration()));
  }

 private:
  QAudioOutput audio_;
  QMediaPlayer player_;
  bool ended_ = false;
  bool invalid_ = false;
};

}  // namespace

std::unique_ptr<Backend> OpenQtMedia(const std::string& path, Output output) {
  if (output == Output::Device && QMediaDevices::audioOutputs().isEmpty()) LogNoSoundDevice("sound");
  if (output != Output::Device || QMediaDevices::audioOutputs().isEmpty())
    return std::make_unique<SilentBackend>();
  // Qt's GStreamer back end crashes when GStreamer's base elements are missing; the FFmpeg one carries its
  // decoders with it.
  if (!std::getenv("QT_MEDIA_BACKEND")) setenv("QT_MEDIA_BACKEND", "ffmpeg", 0);
  return std::make_unique<QtMediaBackend>(path);
}

}  // namespace ui::media
