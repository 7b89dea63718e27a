// A stream that forwards to an inner stream it may own, and a window onto a byte range of an inner stream
// (how a compressed item is read straight out of a container file without copying it first).
#pragma once

#include <cstdint>

#include "platform/rtl/streams.h"

namespace vl {

class TXStreamWrapper : public rtl::TStream {
  RTL_CLASS(TXStreamWrapper, rtl::TStream)
 public:
  TXStreamWrapper(rtl::TStream* inner, bool ownsInner);
  ~TXStreamWrapper() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;

  rtl::TStream* Inner() const { return inner_; }
  bool OwnsInner() const { return ownsInner_; }

 protected:
  rtl::TStream& InnerRef() const { return *inner_; }

 private:
  rtl::TStream* inner_;
  bool ownsInner_;
};

// The byte range [Start, Start + Size) of the inner stream; window position 0 is inner position Start.
// Reads and writes stay inside the window: a write never touches the bytes that follow it.
class TXCustomSubStream : public TXStreamWrapper {
  RTL_CLASS(TXCustomSubStream, TXStreamWrapper)
 public:
  TXCustomSubStream(rtl::TStream* inner, int64_t start, int64_t size, bool ownsInner);

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  // Returns the window position (the inner position minus Start).
  int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;
  int64_t Size() override { return size_; }
  // Resizes the window, not the inner stream: negative gives 0; a window running past the inner stream's end
  // ends with it.
  void SetSize(int64_t newSize) override;

  int64_t Start() const { return start_; }

 private:
  // Moves the inner stream to Start when it lies before it; returns how many bytes of count fit the window.
  int64_t FitToWindow(int64_t count);

  int64_t start_;
  int64_t size_ = 0;
};

class TXSubStream : public TXCustomSubStream {
  RTL_CLASS(TXSubStream, TXCustomSubStream)
 public:
  using TXCustomSubStream::TXCustomSubStream;
};

// Registers the classes of this unit with the class registry.
void RegisterStreamClasses();

}  // namespace vl
