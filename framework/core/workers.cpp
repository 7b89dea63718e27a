/*
 * Keeps the end state of workers and turns nested progress ranges into one position from 0 to
 * 1000. Each range maps its own positions onto a slice of its parent's, and reports the result to
 * the manager. The manager lets a position rise or return to 0, and announces changes through its
 * target, or itself when there is none. Start creates the root range, and sections and steps are
 * opened from there, one open child per range. The gear owns a manager and makes itself the
 * target.
 */
#include "framework/core/workers.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vl {

namespace {

constexpr uint32_t kTotalScale = 1000;

// num / den to the nearest integer, halves to even (the rounding of the rest of the framework's numbers).
uint64_t RoundDiv(uint64_t num, uint64_t den) {
  if (den == 0) return 0;
  uint64_t q = num / den, r = num % den;
  // A tie goes to the even quotient: 5 / 2 stays 2, while 7 / 2 goes from 3 to 4.
  if (r * 2 > den || (r * 2 == den && (q & 1))) ++q;
  return q;
}

uint32_t Clamp32(uint64_t v) {
  return static_cast<uint32_t>(std::min<uint64_t>(v, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

// ---- TXEmptyProgress -------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXEmptyProgress) { b.Implements<IXProgress>(); }

// ---- TXCustomWorker --------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomWorker) { b.Implements<IXWorker>(); }

void TXCustomWorker::Init() {
  TXObservable::Init();
  // Interlocked: a worker thread reports through it while the main thread may hold it too.
  progress_ = CreateCounted<TXEmptyProgress>(cmInterlocked);
  progress_->AttachAll(TXNotificationMethod::Of<&TXCustomWorker::ProgressNotified>(this));
}

void TXCustomWorker::BeforeDestruction() {
  TXObservable::BeforeDestruction();
  LeaveProgress();
}

TXCustomWorker::~TXCustomWorker() { LeaveProgress(); }

void TXCustomWorker::LeaveProgress() {
  // The member is emptied before detaching, so the second call, from the destructor, finds null
  // and does nothing.
  if (IPtr<IXProgress> p = std::exchange(progress_, nullptr)) p->DetachObserver(this);
}

void TXCustomWorker::ProgressNotified(IXNotification* notification) { Post(notification); }

String TXCustomWorker::GetName() {
  Lock();
  String r = name_;
  Unlock();
  return r;
}

void TXCustomWorker::SetName(const String& value) {
  Lock();
  name_ = value;
  Unlock();
}

TXErrorData TXCustomWorker::GetError() {
  Lock();
  TXErrorData r = error_;
  Unlock();
  return r;
}

bool TXCustomWorker::GetSucceeded() {
  Lock();
  bool r = terminated_.load(std::memory_order_relaxed) && error_.Code == errFinished;
  Unlock();
  return r;
}

void TXCustomWorker::ClearError() {
  Lock();
  error_ = TXErrorData{};
  terminated_.store(false, std::memory_order_release);
  Unlock();
}

// The first caller wins: later errors are dropped, and the result tells the caller whether it is
// the one to run DoTerminated.
bool TXCustomWorker::End(const TXErrorData& error) {
  Lock();
  const bool first = !terminated_.load(std::memory_order_relaxed);
  if (first) {
    error_ = error;
    // Stored after error_, so a thread that sees the flag through an acquire load also sees the
    // error.
    terminated_.store(true, std::memory_order_release);
  }
  Unlock();
  return first;
}

void TXCustomWorker::Terminate(const TXErrorData& error) {
  if (!End(error)) return;
  DoTerminated();
  // Posted after End has released the lock, which GetName takes again, and after DoTerminated, so
  // observers meet a worker that has already stopped.
  Post(MakeNotification<TXOperationTerminatedAspect>(this, GetName(), error).Get());
}

void TXCustomWorker::Finish() {
  // A worker that already ended keeps its verdict: a failure is never turned into a success here.
  if (!End(TXErrorData{errFinished, 0, {}})) return;
  DoTerminated();
}

// ---- TXProgress ------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXProgress) {}

TXProgress::TXProgress(TXProgressManager* manager) : manager_(manager) {}

TXProgress::TXProgress(TXProgressManager* manager, TXProgress* parent, uint32_t base, uint32_t range,
                       uint32_t parentEnd)
    : base_(base), range_(range), parentEnd_(parentEnd), parent_(parent), manager_(manager) {}

TXProgress::~TXProgress() { FreeChild(); }

void TXProgress::FreeChild() {
  if (rtl::Owned<TXProgress> c = std::move(child_)) {
    // The manager must never point into a freed range.
    if (manager_) {
      // Walks from the current range up through its parents. If the child lies on that chain, this
      // range becomes current before c is destroyed at the end of the block.
      for (TXProgress* p = manager_->Current(); p; p = p->parent_) {
        if (p == c.get()) {
          manager_->SetCurrent(this);
          break;
        }
      }
    }
  }
}

uint32_t TXProgress::PointAt(uint32_t position) const {
  const uint64_t p = std::min(position, max_);
  // With base 200, range 300 and max 50, position 25 gives 200 + 150 = 350. The product is taken
  // in 64 bits because two 32-bit factors can overflow.
  return Clamp32(base_ + RoundDiv(static_cast<uint64_t>(range_) * p, max_));
}

void TXProgress::SetPosition(uint32_t p) {
  position_ = std::min(p, max_);
  if (manager_) manager_->SetPosition(PointAt(position_));
}

void TXProgress::SetMax(uint32_t n) {
  // max_ is the divisor in PointAt, so 0 is ignored and the old maximum stays.
  if (n == 0) return;
  max_ = n;
  position_ = std::min(position_, max_);
}

void TXProgress::SetPercent(uint32_t p) {
  // Keeps the low byte, so 300 becomes 44; results from 101 to 255 are cut to max_ by SetPosition.
  p %= 256;
  SetPosition(Clamp32(RoundDiv(static_cast<uint64_t>(p) * max_, 100)));
}

void TXProgress::EndChild() {
  if (!child_) return;
  child_->EndSection();
  FreeChild();
}

TXProgress* TXProgress::OpenChild(uint32_t base, uint32_t range, uint32_t parentEnd) {
  child_ = rtl::MakeOwned<TXProgress>(manager_, this, base, range, parentEnd);
  if (manager_) manager_->SetCurrent(child_.get());
  return child_.get();
}

TXProgress* TXProgress::BeginSection(uint32_t percent) {
  percent %= 128;
  // Ending the open child first moves this range on, so the new section starts where the old one ended.
  EndChild();
  // For base 0, range 1000, max 100 and position 20, a 30 percent section gets base 200 and range
  // 300, and its end moves this range to position 50.
  const uint32_t base = PointAt(position_);
  const uint32_t range = Clamp32(RoundDiv(static_cast<uint64_t>(percent) * range_, 100));
  const uint32_t parentEnd = Clamp32(position_ + RoundDiv(static_cast<uint64_t>(percent) * max_, 100));
  return OpenChild(base, range, parentEnd);
}

TXProgress* TXProgress::BeginStep() {
  EndChild();
  const uint32_t from = PointAt(position_);
  // The width is the difference of two rounded points, so neighbouring steps meet without gaps:
  // 1000 over 3 steps gives 333, 334 and 333. At the last position both points are equal and the
  // step has no width.
  const uint32_t to = PointAt(position_ == std::numeric_limits<uint32_t>::max() ? position_ : position_ + 1);
  const uint32_t parentEnd = Clamp32(static_cast<uint64_t>(position_) + 1);
  return OpenChild(from, to - from, parentEnd);
}

void TXProgress::EndSection() {
  // Ending twice must not move the parent again, for example when EndChild meets a section its
  // user already closed.
  if (ended_) return;
  ended_ = true;
  FreeChild();
  SetPosition(max_);
  if (parent_) {
    parent_->SetPosition(parentEnd_);
  } else if (manager_) {
    manager_->SetPosition(kTotalScale);
  }
  if (manager_) manager_->SetCurrent(parent_);
}

// ---- TXProgressManager -----------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXProgressManager) {}

TXProgressManager::~TXProgressManager() {
  // Cleared first, so FreeChild finds no current range to walk from while the tree is being
  // destroyed.
  current_ = nullptr;
  root_.reset();
}

void TXProgressManager::Announce(IPtr<IXNotification> notification) {
  if (target_)
    target_->Post(notification.Get());
  else
    Post(notification.Get());
}

void TXProgressManager::AnnouncePosition() {
  if (position_ == lastNotified_) return;
  lastNotified_ = position_;
  Announce(MakeNotification<TXProgressChangedAspect>(this, position_));
}

TXProgress* TXProgressManager::Start(const String& section) {
  current_ = nullptr;
  root_.reset();
  running_ = true;
  // Also resets the terminated flag; without that End would refuse the new run's result.
  ClearError();
  root_.reset(TXProgress::NewInstance(this));
  current_ = root_.get();
  section_ = section;
  Announce(MakeNotification<TXProgressSectionChangedAspect>(this, section_));
  Announce(MakeNotification<TXProgressStyleChangedAspect>(this, style_));
  // A new run starts from 0, whatever the last run reached.
  position_ = 0;
  AnnouncePosition();
  return root_.get();
}

void TXProgressManager::SetSection(const String& value) {
  if (value == section_) return;
  section_ = value;
  Announce(MakeNotification<TXProgressSectionChangedAspect>(this, section_));
}

void TXProgressManager::SetStyle(uint8_t value) {
  if (value == style_) return;
  style_ = value;
  Announce(MakeNotification<TXProgressStyleChangedAspect>(this, style_));
}

void TXProgressManager::SetPosition(uint32_t p) {
  p = std::min(p, kTotalScale);
  // Repeated or lower positions are dropped, so rounding or a reopened range cannot move the
  // display back: after 350, 340 is ignored but 0 is taken.
  if (p != 0 && p <= position_) return;
  position_ = p;
  AnnouncePosition();
}

void TXProgressManager::DoTerminated() {
  TXCustomWorker::DoTerminated();
  running_ = false;
}

// ---- TXProgressGear --------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXProgressGear) {}

void TXProgressGear::Init() {
  engine::TXGear::Init();
  manager_.reset(TXProgressManager::NewInstance(GetEngine()));
  manager_->SetTarget(this);
}

void TXProgressGear::SetEngine(IXEngine* engine) {
  engine::TXGear::SetEngine(engine);
  // The engine can be set while there is no manager, before Init or after BeforeDestruction; Init
  // passes on the engine known by then.
  if (manager_) manager_->SetEngine(engine);
}

void TXProgressGear::BeforeDestruction() {
  engine::TXGear::BeforeDestruction();
  // The manager has this gear as its target, so it is freed before the gear's own destructor runs.
  manager_.reset();
}

TXProgressGear::~TXProgressGear() = default;

void RegisterWorkerClasses() {
  rtl::RegisterClasses({&TXEmptyProgress::StaticClass(), &TXCustomWorker::StaticClass(),
                        &TXProgress::StaticClass(), &TXProgressManager::StaticClass(),
                        &TXProgressGear::StaticClass()});
}

}  // namespace vl
