// The Qt Multimedia module: sound files other than MIDI (WAV, MP3, Ogg, ...) through Qt's media player. The
// program loads it at run time (see qtmodule.h); nothing here may throw across that boundary.
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/ui/media/qtmodule.h"

namespace ui::media {

namespace {

class QtMediaBackend final : public Backend {
 public:
  explicit QtMediaBackend(const char* path) {
    player_.setAudioOutput(&audio_);
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus s) {
      if (s == QMediaPlayer::EndOfMedia) ended_ = true;
      if (s == QMediaPlayer::InvalidMedia) invalid_ = true;
    });
    player_.setSource(QUrl::fromLocalFile(QString::fromUtf8(path)));
  }
  bool Refused() const { return player_.error() != QMediaPlayer::NoError || invalid_; }

  void Play() noexcept override {
    ended_ = false;
    player_.play();
  }
  void Pause() noexcept override { player_.pause(); }
  void Rewind() noexcept override {
    player_.stop();
    player_.setPosition(0);
    ended_ = false;
  }
  bool Playing() const noexcept override {
    return player_.playbackState() == QMediaPlayer::PlayingState && !ended_;
  }
  bool AtEnd() const noexcept override { return ended_ || invalid_; }
  uint64_t PositionMs() const noexcept override {
    return static_cast<uint64_t>(std::max<qint64>(0, player_.position()));
  }
  uint64_t LengthMs() const noexcept override {
    return static_cast<uint64_t>(std::max<qint64>(0, player_.duration()));
  }

 private:
  QAudioOutput audio_;
  QMediaPlayer player_;
  bool ended_ = false;
  bool invalid_ = false;
};

}  // namespace

}  // namespace ui::media

extern "C" __attribute__((visibility("default"))) int zt_qtmedia_open_v1(const char* path,
                                                                         ui::media::Backend** backend,
                                                                         const char** error) {
  using ui::media::QtMediaResult;
  static_assert(std::is_same_v<decltype(&zt_qtmedia_open_v1), ZtQtMediaOpen>);
  *backend = nullptr;
  *error = nullptr;
  try {
    // Qt's GStreamer back end crashes when GStreamer's base elements are missing; the FFmpeg one carries its
    // decoders with it. Qt picks its back end at the first call into Qt Multimedia, the device list included.
    if (!std::getenv("QT_MEDIA_BACKEND")) setenv("QT_MEDIA_BACKEND", "ffmpeg", 0);
    if (QMediaDevices::audioOutputs().isEmpty()) return static_cast<int>(QtMediaResult::NoDevice);
    auto player = std::make_unique<ui::media::QtMediaBackend>(path);
    if (player->Refused()) {
      *error = "The sound file cannot be played";
      return static_cast<int>(QtMediaResult::Refused);
    }
    *backend = player.release();
    return static_cast<int>(QtMediaResult::Opened);
  } catch (...) {
    *error = "The sound module failed";
    return static_cast<int>(QtMediaResult::Refused);
  }
}
