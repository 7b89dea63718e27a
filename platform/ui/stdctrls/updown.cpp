/*
 * Steps a number by two arrow buttons and shows it as the text of another control. An arrow's
 * click calls Step, which reads the number back from that control's text, adds or subtracts the
 * increment and hands the result to SetPosition; SetPosition clamps it, stores it and writes it
 * out through ShowInAssociate. The associate is held weakly, so the text is skipped once that
 * control is gone.
 */
#include "platform/ui/stdctrls/updown.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <charconv>

#include "platform/ui/widgets/peer.h"

namespace ui {

namespace {
// The whole text as a decimal integer.
bool ParseInt(const rtl::String& text, int& value) {
  const std::string s = rtl::StringToUtf8(text);
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Text left over after the digits makes the parse fail, so "12a" is no number.
  return ec == std::errc() && end == s.data() + s.size();
}
}  // namespace

RTL_DEFINE_CLASS(TUpDown) {
  b.Object(u"Associate", &TUpDown::Associate, &TUpDown::SetAssociate);
  b.Integer(u"Min", &TUpDown::Min, &TUpDown::SetMin, 0);
  b.Integer(u"Max", &TUpDown::Max, &TUpDown::SetMax, 100);
  b.Integer(u"Increment", &TUpDown::Increment, &TUpDown::SetIncrement, 1);
  b.Integer(u"Position", &TUpDown::Position, &TUpDown::SetPosition, 0);
  b.Boolean(u"Wrap", &TUpDown::Wrap, &TUpDown::SetWrap, false);
}

TUpDown::TUpDown(rtl::TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 17, 21); }

TUpDown::~TUpDown() = default;

void TUpDown::SetAssociate(TWinControl* value) {
  if (value == this) value = nullptr;
  associate_ = value;
  if (!value) return;
  if (value->Parent() && Parent() != value->Parent()) SetParent(value->Parent());
  // Narrowing comes first, as the next line reads the new width: with 17 for the arrows, an edit
  // at Left 10 and 100 wide shrinks to 83 and the arrows start at 93.
  value->SetWidth(value->Width() - Width());
  SetBounds(value->Left() + value->Width(), value->Top(), Width(), value->Height());
  ShowInAssociate();
}

void TUpDown::SetPosition(int value) {
  // Min may exceed Max, and std::clamp needs its bounds in order.
  position_ = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
  ShowInAssociate();
}

void TUpDown::ShowInAssociate() {
  if (TWinControl* a = associate_.Get()) a->SetText(rtl::Utf8ToString(std::to_string(position_)));
}

void TUpDown::Step(TUDBtnType button) {
  int from = position_;
  // The edit may hold a number the user typed.
  const int lo = std::min(min_, max_), hi = std::max(min_, max_);
  if (TWinControl* a = associate_.Get(); a && ParseInt(a->Text(), from)) from = std::clamp(from, lo, hi);
  // Summed in 64 bits, so a step near the ends of int does not overflow. With Max 100 and
  // increment 1, a step up from 100 gives 101, which becomes 100, or Min when wrapping.
  const int64_t next = static_cast<int64_t>(from) + (button == btNext ? increment_ : -increment_);
  int value;
  if (next > hi)
    value = wrap_ ? lo : hi;
  else if (next < lo)
    value = wrap_ ? hi : lo;
  else
    value = static_cast<int>(next);
  SetPosition(value);
}

QWidget* TUpDown::CreateNativeWidget() {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (TUDBtnType type : {btNext, btPrev}) {
    auto* arrow = new QToolButton(box);
    arrow->setArrowType(type == btNext ? Qt::UpArrow : Qt::DownArrow);
    arrow->setAutoRepeat(true);
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(arrow);
    // The arrows are children of the widget: the kernel's clean-up does not reach their signals.
    QObject::connect(arrow, &QToolButton::clicked, [self = rtl::Weak<TUpDown>(this), type] {
      try {
        if (TUpDown* control = self.Get()) control->Step(type);
      } catch (...) {
        HandleHandlerException(std::current_exception());
      }
    });
  }
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

}  // namespace ui
