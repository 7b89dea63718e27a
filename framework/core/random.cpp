/*
 * Draws bounded random integers from a Mersenne Twister, or from a replacement source when one is
 * set, with a lock per object. A second lock guards the making and freeing of the shared instance.
 */
#include "framework/core/random.h"

namespace vl {

RTL_DEFINE_CLASS(TXVLRandom) {}

TXVLRandom::TXVLRandom() : engine_(std::random_device{}()) {}

int32_t TXVLRandom::Next(int32_t range) {
  if (range <= 0) return 0;
  std::lock_guard g(lock_);
  // The source runs while lock_ is held, so it must not call back into this object. Bits
  // 0x80000000 with range 10 give 5.
  uint32_t bits = source_ ? source_() : static_cast<uint32_t>(engine_());
  // Multiply-shift maps 32 uniform bits onto the range without the bias of a modulo.
  return static_cast<int32_t>((static_cast<uint64_t>(bits) * static_cast<uint64_t>(range)) >> 32);
}

void TXVLRandom::SetSource(std::function<uint32_t()> source) {
  std::lock_guard g(lock_);
  source_ = std::move(source);
}

void TXVLRandom::Seed(uint32_t seed) {
  std::lock_guard g(lock_);
  engine_.seed(seed);
}

namespace {
std::mutex g_randomLock;
TXVLRandom* g_random = nullptr;
}  // namespace

// The reference outlives the lock, so nobody may keep it past FinalizeRandom.
TXVLRandom& VLRandom() {
  std::lock_guard g(g_randomLock);
  if (!g_random) g_random = TXVLRandom::NewInstance();
  return *g_random;
}

void FinalizeRandom() {
  std::lock_guard g(g_randomLock);
  rtl::FreeAndNil(g_random);
}

}  // namespace vl
