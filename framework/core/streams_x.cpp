/*
 * Forwards stream calls to an inner stream and can narrow them to a byte range of it. The window
 * keeps no position of its own but works on the inner stream's, so whatever else moves that stream
 * moves the window too. Its reads and writes first have FitToWindow cut the count, then go through
 * the wrapper's forwarding calls.
 */
#include "framework/core/streams_x.h"

#include <algorithm>

namespace vl {

RTL_DEFINE_CLASS(TXStreamWrapper) {}
RTL_DEFINE_CLASS(TXCustomSubStream) {}
RTL_DEFINE_CLASS(TXSubStream) {}

// ---- TXStreamWrapper -------------------------------------------------------------------------------------

TXStreamWrapper::TXStreamWrapper(rtl::TStream* inner, bool ownsInner) : inner_(inner), ownsInner_(ownsInner) {
  if (!inner) throw rtl::EArgumentError(u"Stream wrapper without an inner stream");
}

TXStreamWrapper::~TXStreamWrapper() {
  if (ownsInner_) rtl::FreeDeleter{}(inner_);
}

int64_t TXStreamWrapper::Read(void* buffer, int64_t count) {
  // A negative result from the inner stream becomes 0, so callers can add up counts.
  return std::max<int64_t>(inner_->Read(buffer, count), 0);
}

int64_t TXStreamWrapper::Write(const void* buffer, int64_t count) {
  return std::max<int64_t>(inner_->Write(buffer, count), 0);
}

int64_t TXStreamWrapper::Seek(int64_t offset, rtl::TSeekOrigin origin) {
  return inner_->Seek(offset, origin);
}
int64_t TXStreamWrapper::Size() { return inner_->Size(); }
void TXStreamWrapper::SetSize(int64_t newSize) { inner_->SetSize(newSize); }

// ---- TXCustomSubStream -----------------------------------------------------------------------------------

TXCustomSubStream::TXCustomSubStream(rtl::TStream* inner, int64_t start, int64_t size, bool ownsInner)
    : TXStreamWrapper(inner, ownsInner), start_(start) {
  // A stream has no bytes before position 0; such a window is a caller's error, not an empty range.
  if (start < 0) throw rtl::EArgumentError(u"Stream window starting before its inner stream");
  // Needs start_ set first. The inner stream is not moved here, so the first read begins at Start
  // only if the inner position is not already beyond it.
  SetSize(size);
}

void TXCustomSubStream::SetSize(int64_t newSize) {
  if (newSize < 0) newSize = 0;
  // A Start beyond the inner end leaves an empty window rather than a negative one.
  int64_t room = std::max<int64_t>(InnerRef().Size() - start_, 0);
  // With 100 inner bytes and Start 90, a size of 20 becomes 10. Later growth of the inner stream
  // does not widen the window.
  size_ = std::min(newSize, room);
}

int64_t TXCustomSubStream::Seek(int64_t offset, rtl::TSeekOrigin origin) {
  int64_t pos;
  switch (origin) {
    case rtl::TSeekOrigin::soBeginning:
      pos = InnerRef().Seek(start_ + offset, rtl::TSeekOrigin::soBeginning);
      break;
    case rtl::TSeekOrigin::soCurrent: pos = InnerRef().Seek(offset, rtl::TSeekOrigin::soCurrent); break;
    default: pos = InnerRef().Seek(start_ + size_ + offset, rtl::TSeekOrigin::soBeginning); break;
  }
  // Not clamped: the result is negative before Start and can exceed the window's size.
  return pos - start_;
}

int64_t TXCustomSubStream::FitToWindow(int64_t count) {
  int64_t pos = InnerRef().Position();
  if (pos < start_) pos = InnerRef().Seek(start_, rtl::TSeekOrigin::soBeginning);
  // With Start 10, size 20 and inner position 25, 5 bytes are left, so a count of 8 becomes 5.
  int64_t left = start_ + size_ - pos;
  if (left <= 0 || count <= 0) return 0;
  return std::min(count, left);
}

int64_t TXCustomSubStream::Read(void* buffer, int64_t count) {
  int64_t n = FitToWindow(count);
  return n > 0 ? TXStreamWrapper::Read(buffer, n) : 0;
}

int64_t TXCustomSubStream::Write(const void* buffer, int64_t count) {
  int64_t n = FitToWindow(count);
  return n > 0 ? TXStreamWrapper::Write(buffer, n) : 0;
}

void RegisterStreamClasses() {
  rtl::RegisterClasses(
      {&TXStreamWrapper::StaticClass(), &TXCustomSubStream::StaticClass(), &TXSubStream::StaticClass()});
}

}  // namespace vl
