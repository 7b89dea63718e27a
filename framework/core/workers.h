// Workers and progress. A worker is an observable operation that ends once, with an error record, and tells
// its observers so. Progress lives in nested ranges: a caller hands a callee a range, the callee splits it
// into sections of a percentage or into steps, and every level counts on its own scale while the total moves
// from 0 to 1000. A progress manager turns the total into position, section-text and style notifications; a
// progress gear carries one manager for a screen to observe.
//
// Threads: a worker may run on a worker thread. Its progress and termination notifications are posted, so
// with an engine they reach the observers on the engine window's thread (the main thread) through the
// engine's queue; without an engine they are delivered at once on the calling thread. A progress range and
// its manager are used on one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/core/aspects.h"
#include "framework/core/engine.h"
#include "framework/core/errors.h"
#include "framework/core/notifications.h"
#include "platform/rtl/scope.h"

namespace vl {

class TXProgressManager;

// The progress sink that long routines take as their optional progress argument (null: nothing is
// reported). Percentages are 0..100; positions count on the sink's own scale of 0..Max.
struct IXProgress : public virtual IXObservable {
  RTL_INTERFACE(IXProgress, "{9629854F-687C-48C9-B834-011214A23A34}")
  virtual uint32_t GetPosition() = 0;
  virtual void SetPosition(uint32_t position) = 0;
  // The number of steps (or units) of the current range.
  virtual void SetMax(uint32_t count) = 0;
  virtual void SetPercent(uint32_t percent) = 0;
  // A nested range covering the percentage of the current one.
  virtual void BeginSection(uint32_t percent) = 0;
  // A nested range covering the next single step of the current one.
  virtual void BeginStep() = 0;
  // Completes the innermost open range.
  virtual void EndSection() = 0;
};

struct IXWorker : public virtual IXObservable {
  RTL_INTERFACE(IXWorker, "{F8750091-49E0-49BC-B3F6-CE3BACF87C85}")
  virtual String GetName() = 0;
  virtual void SetName(const String& value) = 0;
  virtual bool GetTerminated() = 0;
  // Ended with code 1 (finished without error).
  virtual bool GetSucceeded() = 0;
  virtual TXErrorData GetError() = 0;
  // Borrowed: lives as long as the worker.
  virtual IXProgress* GetProgress() = 0;
  // Makes the worker reusable: not terminated, no error.
  virtual void ClearError() = 0;
  virtual void Terminate(const TXErrorData& error) = 0;
  virtual void Finish() = 0;
};

// The range a routine was given: ended when the routine returns, however it returns.
class TXProgressRange {
 public:
  explicit TXProgressRange(IXProgress* progress) : progress_(progress) {}
  TXProgressRange(const TXProgressRange&) = delete;
  TXProgressRange& operator=(const TXProgressRange&) = delete;
  // A destructor cannot report: a failing progress object must not end the program.
  ~TXProgressRange() {
    if (progress_) rtl::IgnoreErrors([this] { progress_->EndSection(); });
  }
  IXProgress* Get() const { return progress_; }
  void SetMax(uint32_t count) {
    if (progress_) progress_->SetMax(count);
  }
  // A section for a callee; null without progress.
  IXProgress* Section(uint32_t percent) {
    if (progress_) progress_->BeginSection(percent);
    return progress_;
  }
  IXProgress* Step() {
    if (progress_) progress_->BeginStep();
    return progress_;
  }
  // Ends a section or step given to a callee that does not end its own range.
  void Close() {
    if (progress_) progress_->EndSection();
  }

 private:
  IXProgress* progress_;
};

// The next step of the current range, ended when the scope closes.
class TXProgressStep : public TXProgressRange {
 public:
  explicit TXProgressStep(IXProgress* progress) : TXProgressRange(progress) { Step(); }
};

// A nested section of the current range, ended when the scope closes.
class TXProgressSection : public TXProgressRange {
 public:
  TXProgressSection(IXProgress* progress, uint32_t percent) : TXProgressRange(progress) { Section(percent); }
};

// The sink that discards everything. Its operations are virtual, so a test or a caller can take over the ones
// it wants.
class TXEmptyProgress : public TXObservable, public virtual IXProgress {
  RTL_CLASS(TXEmptyProgress, TXObservable)
 public:
  explicit TXEmptyProgress(IXEngine* engine = nullptr) : TXObservable(engine) {}

  uint32_t GetPosition() override { return 0; }
  void SetPosition(uint32_t) override {}
  void SetMax(uint32_t) override {}
  void SetPercent(uint32_t) override {}
  void BeginSection(uint32_t) override {}
  void BeginStep() override {}
  void EndSection() override {}
};

// An operation with a name, a terminated flag and an error record. It ends once, through Terminate or
// Finish, whichever comes first; ClearError makes it reusable. Every notification of its progress is passed
// on: posted through its engine when it has one, else to its own observers at once.
class TXCustomWorker : public TXObservable, public virtual IXWorker {
  RTL_CLASS(TXCustomWorker, TXObservable)
 public:
  explicit TXCustomWorker(IXEngine* engine = nullptr) : TXObservable(engine) {}
  ~TXCustomWorker() override;

  String GetName() override;
  void SetName(const String& value) override;
  bool GetTerminated() override { return terminated_.load(std::memory_order_acquire); }
  bool GetSucceeded() override;
  TXErrorData GetError() override;
  IXProgress* GetProgress() override { return progress_.Get(); }
  void ClearError() override;
  // The first end only: Terminated, the error stored, the terminated hook, then an operation-terminated
  // notification (posted) carrying the name and a copy of the error.
  void Terminate(const TXErrorData& error) override;
  // Ends with code 1 and the terminated hook; no notification.
  void Finish() override;

  void BeforeDestruction() override;

 protected:
  void Init() override;
  // Runs on the thread that ended the worker.
  virtual void DoTerminated() {}

 private:
  // Marks the end; false when the worker had already ended.
  bool End(const TXErrorData& error);
  void ProgressNotified(IXNotification* notification);
  void LeaveProgress();

  String name_;
  TXErrorData error_;
  std::atomic<bool> terminated_{false};
  IPtr<IXProgress> progress_;
};

// One range of nested progress. Position counts from 0 to Max on the range's own scale; the range covers
// [Base, Base + Range] of the total scale 0..1000. A range owns its one child; an ended range stays with its
// parent until the parent's next BeginSection or BeginStep (or the parent's end), so ending it twice is safe.
class TXProgress : public TXObject {
  RTL_CLASS(TXProgress, TXObject)
 public:
  // A root range (Base 0, Range 1000, Max 1000) reporting to the manager (may be null: reports nowhere).
  explicit TXProgress(TXProgressManager* manager = nullptr);
  ~TXProgress() override;

  uint32_t Position() const { return position_; }
  uint32_t Max() const { return max_; }
  uint32_t Base() const { return base_; }
  uint32_t Range() const { return range_; }
  uint32_t ParentEnd() const { return parentEnd_; }
  TXProgress* Parent() const { return parent_; }
  TXProgress* Child() const { return child_.get(); }
  TXProgressManager* Manager() const { return manager_; }
  bool Ended() const { return ended_; }

  // Position becomes the smaller of p and Max; the manager moves to this range's point at it.
  void SetPosition(uint32_t p);
  // 0 is ignored; the position is cut to the new maximum.
  void SetMax(uint32_t n);
  // SetPosition(p x Max / 100), p taken modulo 256.
  void SetPercent(uint32_t p);
  // Ends the open child, then opens a child covering percent (modulo 128) of this range from the current
  // point; the manager's current range becomes the child.
  TXProgress* BeginSection(uint32_t percent);
  // As BeginSection for the next single step: from the point at Position to the point at Position + 1.
  TXProgress* BeginStep();
  // Goes to Max, moves the parent to ParentEnd (a root puts the manager at 1000), frees the child and makes
  // the parent the manager's current range. Only the first call has an effect.
  void EndSection();

  // Where a position of this range lies on the total scale (rounded, halves to even).
  uint32_t PointAt(uint32_t position) const;

  // A child range; made by BeginSection and BeginStep.
  TXProgress(TXProgressManager* manager, TXProgress* parent, uint32_t base, uint32_t range,
             uint32_t parentEnd);

 private:
  TXProgress* OpenChild(uint32_t base, uint32_t range, uint32_t parentEnd);
  void EndChild();
  void FreeChild();

  uint32_t position_ = 0;
  uint32_t max_ = 1000;
  uint32_t base_ = 0;
  uint32_t range_ = 1000;
  uint32_t parentEnd_ = 0;
  TXProgress* parent_ = nullptr;
  rtl::Owned<TXProgress> child_;
  TXProgressManager* manager_ = nullptr;
  bool ended_ = false;
};

// A worker that reports the total of its nested ranges: position (0..1000, forward only), section text and
// style, each posted as a progress aspect through its Target (itself when there is none) when it changes.
class TXProgressManager : public TXCustomWorker {
  RTL_CLASS(TXProgressManager, TXCustomWorker)
 public:
  explicit TXProgressManager(IXEngine* engine = nullptr) : TXCustomWorker(engine) {}
  ~TXProgressManager() override;

  // A new run: the old root is freed, Running, not terminated, no error; a new root range becomes current.
  // The section is announced (also when unchanged), then the style, then the position 0 when the last one
  // announced differs.
  TXProgress* Start(const String& section);

  const String& Section() const { return section_; }
  void SetSection(const String& value);
  uint8_t Style() const { return style_; }
  void SetStyle(uint8_t value);
  bool Running() const { return running_; }
  uint32_t Position() const { return position_; }
  // A p that is neither 0 nor above the current position is ignored; values above 1000 count as 1000.
  void SetPosition(uint32_t p);
  uint32_t LastNotified() const { return lastNotified_; }
  TXProgress* Root() const { return root_.get(); }
  // The innermost open range (null once the root has ended).
  TXProgress* Current() const { return current_; }
  void SetCurrent(TXProgress* value) { current_ = value; }
  IXObservable* Target() const { return target_; }
  // Not owned; must outlive the manager or be cleared first.
  void SetTarget(IXObservable* value) { target_ = value; }

 protected:
  void DoTerminated() override;

 private:
  void Announce(IPtr<IXNotification> notification);
  void AnnouncePosition();

  String section_;
  uint8_t style_ = 0;
  bool running_ = false;
  uint32_t position_ = 0;
  uint32_t lastNotified_ = 0;
  rtl::Owned<TXProgress> root_;
  TXProgress* current_ = nullptr;
  IXObservable* target_ = nullptr;
};

// The engine's gear that carries one progress manager; the manager's notifications reach the gear's
// observers (through the gear's engine when it has one).
class TXProgressGear : public engine::TXGear {
  RTL_CLASS(TXProgressGear, engine::TXGear)
 public:
  explicit TXProgressGear(IXEngine* engine = nullptr) : engine::TXGear(engine) {}
  ~TXProgressGear() override;

  TXProgressManager* Manager() const { return manager_.get(); }
  // The manager follows the gear to its new engine.
  void SetEngine(IXEngine* engine) override;
  void BeforeDestruction() override;

 protected:
  void Init() override;

 private:
  rtl::Owned<TXProgressManager> manager_;
};

// Registers the classes of this unit with the class registry.
void RegisterWorkerClasses();

}  // namespace vl
