// The process-wide random-number source; replaceable so that tests control it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <random>

#include "framework/core/classes.h"

namespace vl {

class TXVLRandom : public TXObject {
  RTL_CLASS(TXVLRandom, TXObject)
 public:
  TXVLRandom();
  // A uniform integer from 0 to range - 1 (0 when range is not positive).
  virtual int32_t Next(int32_t range);
  // Replaces the generator (a function giving uniform 32-bit values); nullptr restores the built-in one.
  void SetSource(std::function<uint32_t()> source);
  void Seed(uint32_t seed);

 private:
  std::mutex lock_;
  std::mt19937 engine_;
  std::function<uint32_t()> source_;
};

// The process-wide instance, made on first use and freed by FinalizeRandom (see framework/core/shutdown.h).
TXVLRandom& VLRandom();
void FinalizeRandom();

}  // namespace vl
