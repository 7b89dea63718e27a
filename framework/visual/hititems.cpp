/*
 * Carries out what a clicked item stands for: starting a program, writing a mail or opening a web
 * address. Execute offers the item first to its collection, then to the item's own action and at
 * last to the collection's DoHit. A program starts only after a confirmation, asked by a
 * replaceable function shared by the whole process. Area items add a rectangle and state bits that
 * choose an image slot; switching the xsnOn bit on executes the item, and the area collection
 * forwards its notifications to assigned handlers.
 */
#include "framework/visual/hititems.h"

#include <cstdio>

#include "framework/core/io.h"
#include "framework/core/system.h"
#include "framework/visual/skindata.h"
#include "platform/os/shell.h"
#include "platform/ui/widgets/confirm.h"

namespace vl {

namespace {

// Made on first use. While it holds no function, AskUser shows its own dialog.
TXLaunchConfirmation& Confirmation() {
  static TXLaunchConfirmation confirm;
  return confirm;
}

// An installed confirmation replaces the dialog entirely. In the dialog each argument has its own
// line, so one that contains spaces can be told from two.
bool AskUser(const String& program, const std::vector<String>& args) {
  if (Confirmation()) return Confirmation()(program, args);
  String text = u"A skin or catalogue entry asks to run this program:\n\n" + program;
  if (!args.empty()) text += u"\n\nwith the arguments:";
  for (const String& a : args) text += u"\n  " + a;
  text += u"\n\nRun it?";
  return ui::AskYesNoDefaultNo(u"Run a program?", text);
}

void Log(const TXHitItem& item, const char* what, const String& target) {
  std::fprintf(stderr, "Hit item \"%s\": %s \"%s\"\n", rtl::StringToUtf8(item.Name()).c_str(), what,
               rtl::StringToUtf8(target).c_str());
}

}  // namespace

// Scopes must end in the reverse order of their start: with A and then B installed, the end of B
// brings back A and the end of A what was there before.
ScopedLaunchConfirmation::ScopedLaunchConfirmation(TXLaunchConfirmation confirm)
    : previous_(std::move(Confirmation())) {
  Confirmation() = std::move(confirm);
}

ScopedLaunchConfirmation::~ScopedLaunchConfirmation() { Confirmation() = std::move(previous_); }

// ---- TXHitItem -------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXHitItem) {
  b.Text(u"Name", &TXHitItem::Name, &TXHitItem::SetName);
  b.Enum(u"Hit", &TXHitItem::Hit, &TXHitItem::SetHit, rtl::EnumTypeOf<TXHitType>());
  b.Integer(u"Cursor", &TXHitItem::Cursor, &TXHitItem::SetCursor);
  b.Text(u"Caption", &TXHitItem::Caption, &TXHitItem::SetCaption);
  b.Text(u"Command", &TXHitItem::Command, &TXHitItem::SetCommand);
  b.Text(u"Args", &TXHitItem::Args, &TXHitItem::SetArgs);
  b.Text(u"Hint", &TXHitItem::Hint, &TXHitItem::SetHint);
}

// Replaces the cursor too, so a cursor that differs from the hit type's must be set after Hit.
void TXHitItem::SetHit(TXHitType value) {
  hit_ = value;
  cursor_ = static_cast<int16_t>(HitTypeCursor(value));
}

// Copies the fields directly, because going through SetHit would reset a cursor that was set by
// itself.
bool TXHitItem::DoAssign(rtl::TPersistent* source) {
  if (auto* other = dynamic_cast<TXHitItem*>(source)) {
    hit_ = other->hit_;
    cursor_ = other->cursor_;
    caption_ = other->caption_;
    command_ = other->command_;
    args_ = other->args_;
    hint_ = other->hint_;
  }
  return TXCollectionItem::DoAssign(source);
}

IXHitCollection* TXHitItem::HitCollection() const { return dynamic_cast<IXHitCollection*>(Collection()); }

// True means that the click is used up, not that something opened: a refused program or a failed
// start also returns true, so Execute does not go on to DoHit. False is left for an empty command
// or address and for the other hit types.
bool TXHitItem::RunOwnAction() {
  switch (hit_) {
    case xhtExe: {
      if (command_.empty()) return false;
      // Expanded before the question, so that the user is shown the same program and arguments
      // that are launched.
      const String program = ExpandPathMacros(command_), params = ExpandPathMacros(args_);
      // The user sees the arguments as the launch splits them.
      if (!AskUser(program, os::CommandLineToArgs(params))) {
        Log(*this, "the user did not let it run", program);
        return true;
      }
      if (!ShellExecuteFile(u"", program, params, u"")) Log(*this, "could not start", program);
      return true;
    }
    case xhtMail: {
      if (args_.empty()) return false;
      const String address = ExpandPathMacros(args_);
      if (!OpenMailTo(address)) Log(*this, "could not write to", address);
      return true;
    }
    case xhtWeb: {
      if (args_.empty()) return false;
      const String address = ExpandPathMacros(args_);
      // The test takes the expanded address, the same text that is then opened.
      if (!os::IsOpenableAddress(address))
        Log(*this, "only http, https and mailto addresses are opened, not", address);
      else if (!os::OpenAddress(address))
        Log(*this, "could not open", address);
      return true;
    }
    default: return false;
  }
}

// DoHit does not alter the result: an unhandled item still returns false, so ExecuteOr runs its
// handler after DoHit.
bool TXHitItem::Execute() {
  IXHitCollection* collection = HitCollection();
  bool handled = collection && collection->HandleHit(this);
  if (!handled) handled = RunOwnAction();
  if (!handled && collection) collection->DoHit(this);
  return handled;
}

bool TXHitItem::ExecuteOr(const std::function<bool(TXHitItem* item, TXHitItem* same)>& handler) {
  if (Execute()) return true;
  return handler ? handler(this, this) : false;
}

// ---- TXHitAreaItem ---------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXHitAreaItem) { b.Text(u"Area", &TXHitAreaItem::Area, &TXHitAreaItem::SetArea); }

void TXHitAreaItem::Init() {
  TXHitItem::Init();
  slot_ = 3;
  bits_ = 0;
}

String TXHitAreaItem::Area() const {
  return rtl::IntToStr(area_.Left) + u"," + rtl::IntToStr(area_.Top) + u"," + rtl::IntToStr(area_.Right) +
         u"," + rtl::IntToStr(area_.Bottom);
}

// Missing or unreadable parts become 0 and parts after the fourth are ignored: "5,,9" gives 5, 0,
// 9, 0. At the last part end is the length, so start moves past it and the loop stops.
void TXHitAreaItem::SetArea(const String& value) {
  int32_t parts[4] = {0, 0, 0, 0};
  size_t start = 0;
  for (int i = 0; i < 4 && start <= value.size(); ++i) {
    size_t end = value.find(u',', start);
    if (end == String::npos) end = value.size();
    parts[i] = rtl::StrToIntDef(StringView(value).substr(start, end - start), 0);
    start = end + 1;
  }
  area_ = ui::TRect{parts[0], parts[1], parts[2], parts[3]};
}

bool TXHitAreaItem::DoAssign(rtl::TPersistent* source) {
  if (auto* other = dynamic_cast<TXHitAreaItem*>(source)) {
    area_ = other->area_;
    slot_ = other->slot_;
    bits_ = other->bits_;
  }
  return TXHitItem::DoAssign(source);
}

// The bit is stored in any case, but the result is true only when the image slot differs. Setting
// bit 2 with bits_ at 1 gives 1 | 4 = 5; if 1 and 5 share a slot, the result is false. A bit
// outside 0 to 7 changes nothing.
bool TXHitAreaItem::ChangeState(int bit, bool set) {
  if (bit < 0 || bit >= 8) return false;
  const uint8_t before = slot_;
  const auto mask = static_cast<uint8_t>(1u << bit);
  bits_ = set ? static_cast<uint8_t>(bits_ | mask) : static_cast<uint8_t>(bits_ & ~mask);
  slot_ = static_cast<uint8_t>(StateImageSlot(bits_));
  return slot_ != before;
}

// Switching xsnOn on executes the item on each call, even if the bit was already set. The item is
// used again after Execute, so a handler must not free it.
bool TXHitAreaItem::IncludeState(int bit) {
  const bool changed = ChangeState(bit, true);
  if (bit == xsnOn) {
    Execute();
    if (auto* areas = dynamic_cast<IXAreaCollection*>(Collection())) areas->AreaSelected(this);
  }
  return changed;
}

bool TXHitAreaItem::ExcludeState(int bit) {
  const bool changed = ChangeState(bit, false);
  if (bit == xsnOn)
    if (auto* areas = dynamic_cast<IXAreaCollection*>(Collection())) areas->AreaDeselected(this);
  return changed;
}

// ---- TXAreaCollection ------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXAreaCollection) {}

// The sender is the collection's owner, not the collection. With no handler assigned, allowChange
// keeps the caller's value.
void TXAreaCollection::AreaChanging(TXHitAreaItem* area, bool& allowChange) {
  if (OnAreaChanging) OnAreaChanging(GetOwner(), area, allowChange);
}

void TXAreaCollection::AreaStateChanging(TXHitAreaItem* area, bool& allowChange) {
  if (OnAreaStateChanging) OnAreaStateChanging(GetOwner(), area, allowChange);
}

void TXAreaCollection::AreaChanged(TXHitAreaItem* area) {
  if (OnAreaChanged) OnAreaChanged(GetOwner(), area);
}

void TXAreaCollection::AreaSelected(TXHitAreaItem* area) {
  if (OnAreaSelected) OnAreaSelected(GetOwner(), area);
}

void TXAreaCollection::AreaDeselected(TXHitAreaItem* area) {
  if (OnAreaDeselected) OnAreaDeselected(GetOwner(), area);
}

void RegisterHitClasses() {
  rtl::RegisterClasses(
      {&TXHitItem::StaticClass(), &TXHitAreaItem::StaticClass(), &TXAreaCollection::StaticClass()});
}

}  // namespace vl
