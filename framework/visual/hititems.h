// Hit items: named actions that a click can run (a program, a mail address, a web address, or a hit kind that
// the owner of the item's collection handles), hit areas that add a rectangle and a state for image maps, and
// the collections that let their owner intercept or observe every hit.
//
// Items come from skins and catalogue entries, which are outside data, so an item never runs anything
// unasked: a web item opens only http, https and mailto addresses; a program item asks the user first,
// showing the program and each argument, with No as the default, and starts it with an argument vector, never
// through a shell. What is refused is written to standard error.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/core/collections.h"
#include "framework/visual/hittypes.h"
#include "platform/ui/types.h"

namespace vl {

class TXHitItem;
class TXHitAreaItem;

using TXHitEvent = std::function<void(rtl::TObject* sender, TXHitItem* hit)>;
using TXHandleHitEvent = std::function<void(rtl::TObject* sender, TXHitItem* hit, bool& handled)>;
using TXAreaChangeEvent = std::function<void(rtl::TObject* sender, TXHitAreaItem* area, bool& allowChange)>;
using TXAreaEvent = std::function<void(rtl::TObject* sender, TXHitAreaItem* area)>;

// What an item's collection does for it: the collection kinds below implement it.
class IXHitCollection {
 public:
  virtual bool HandleHit(TXHitItem* item) = 0;
  virtual void DoHit(TXHitItem* item) = 0;

 protected:
  ~IXHitCollection() = default;
};

class IXAreaCollection {
 public:
  virtual void AreaSelected(TXHitAreaItem* area) = 0;
  virtual void AreaDeselected(TXHitAreaItem* area) = 0;

 protected:
  ~IXAreaCollection() = default;
};

// Asks whether a program that outside data names may run: Program as it will be started, Args one by one.
using TXLaunchConfirmation = std::function<bool(const String& program, const std::vector<String>& args)>;

// Puts a confirmation in place of the user's message box until destroyed (tests answer for the user).
class ScopedLaunchConfirmation {
 public:
  explicit ScopedLaunchConfirmation(TXLaunchConfirmation confirm);
  ~ScopedLaunchConfirmation();
  ScopedLaunchConfirmation(const ScopedLaunchConfirmation&) = delete;
  ScopedLaunchConfirmation& operator=(const ScopedLaunchConfirmation&) = delete;

 private:
  TXLaunchConfirmation previous_;
};

class TXHitItem : public TXCollectionItem {
  RTL_CLASS(TXHitItem, TXCollectionItem)

 public:
  explicit TXHitItem(rtl::TCollection* collection) : TXCollectionItem(collection) {}

  TXHitType Hit() const { return hit_; }
  // Also sets Cursor to the kind's cursor.
  void SetHit(TXHitType value);
  int16_t Cursor() const { return cursor_; }
  void SetCursor(int16_t value) { cursor_ = value; }
  const String& Caption() const { return caption_; }
  void SetCaption(const String& value) { caption_ = value; }
  const String& Command() const { return command_; }
  void SetCommand(const String& value) { command_ = value; }
  const String& Args() const { return args_; }
  void SetArgs(const String& value) { args_ = value; }
  const String& Hint() const { return hint_; }
  void SetHint(const String& value) { hint_ = value; }

  // The collection's interception first, then the item's own action, then the collection's hit event;
  // answers whether the hit was handled.
  virtual bool Execute();
  // Execute, and when that left the hit unhandled, the handler's answer.
  virtual bool ExecuteOr(const std::function<bool(TXHitItem* item, TXHitItem* same)>& handler);

 protected:
  bool DoAssign(rtl::TPersistent* source) override;
  IXHitCollection* HitCollection() const;

 private:
  bool RunOwnAction();

  TXHitType hit_ = xhtNone;
  int16_t cursor_ = 0;
  String caption_, command_, args_, hint_;
};

class TXHitAreaItem : public TXHitItem {
  RTL_CLASS(TXHitAreaItem, TXHitItem)

 public:
  explicit TXHitAreaItem(rtl::TCollection* collection) : TXHitItem(collection) {}

  const ui::TRect& AreaRect() const { return area_; }
  void SetAreaRect(const ui::TRect& value) { area_ = value; }
  // The rectangle as text: "Left,Top,Right,Bottom" in decimal. Reading takes the first four parts between
  // ","s; a part that is missing or no integer (as the platform reads integers) is 0.
  String Area() const;
  void SetArea(const String& value);
  // The state-image slot (1 to 12) of the state bits.
  uint8_t StateSlot() const { return slot_; }
  uint8_t StateBits() const { return bits_; }
  bool HasState(int bit) const { return bit >= 0 && bit < 8 && (bits_ & (1u << bit)) != 0; }

  // Sets or clears one state bit (0 to 7; others change nothing) and recomputes the slot; answers whether the
  // slot changed. Setting "on" (bit 4) runs Execute and then the collection's AreaSelected, whether or not
  // anything changed; clearing it runs AreaDeselected.
  bool IncludeState(int bit);
  bool ExcludeState(int bit);

 protected:
  void Init() override;
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  bool ChangeState(int bit, bool set);

  ui::TRect area_{};
  uint8_t slot_ = 3;
  uint8_t bits_ = 0;
};

// State bit numbers of an area (the bits of a state byte).
constexpr int xsnDisabled = 0, xsnDisabled2 = 1, xsnHot = 2, xsnOn = 4, xsnMixed = 5, xsnPressed = 6,
              xsnFocused = 7;

// A collection of hit items that lets its owner intercept (OnHandleHit) and observe (OnHit) each hit; the
// events get the collection's owner as sender.
template <class T>
class TXHitCollection : public TXCollection<T>, public IXHitCollection {
  RTL_TEMPLATE_CLASS(TXHitCollection<T>, TXCollection<T>,
                     rtl::TemplateClassName("TXHitCollection", &T::StaticClass()), nullptr)

 public:
  explicit TXHitCollection(rtl::TPersistent* owner) : TXCollection<T>(owner) {}

  TXHitEvent OnHit;
  TXHandleHitEvent OnHandleHit;

  bool HandleHit(TXHitItem* item) override {
    bool handled = false;
    if (OnHandleHit) OnHandleHit(this->GetOwner(), item, handled);
    return handled;
  }
  void DoHit(TXHitItem* item) override {
    if (OnHit) OnHit(this->GetOwner(), item);
  }
};

// The areas of an image map.
class TXAreaCollection : public TXHitCollection<TXHitAreaItem>, public IXAreaCollection {
  RTL_CLASS(TXAreaCollection, TXHitCollection<TXHitAreaItem>)

 public:
  explicit TXAreaCollection(rtl::TPersistent* owner) : TXHitCollection<TXHitAreaItem>(owner) {}

  TXAreaChangeEvent OnAreaChanging, OnAreaStateChanging;
  TXAreaEvent OnAreaChanged, OnAreaSelected, OnAreaDeselected;

  virtual void AreaChanging(TXHitAreaItem* area, bool& allowChange);
  virtual void AreaStateChanging(TXHitAreaItem* area, bool& allowChange);
  virtual void AreaChanged(TXHitAreaItem* area);
  void AreaSelected(TXHitAreaItem* area) override;
  void AreaDeselected(TXHitAreaItem* area) override;
};

void RegisterHitClasses();

}  // namespace vl
