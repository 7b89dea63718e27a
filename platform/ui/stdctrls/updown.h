// The up-down control of the class library: two arrow buttons that step a position between Min and Max and
// show it as the text of an associated edit.
#pragma once

#include "platform/rtl/objects.h"
#include "platform/ui/widgets/controls.h"

namespace ui {

RTL_ENUM(TUDBtnType, uint8_t, btNext, btPrev)

class TUpDown : public TWinControl {
  RTL_CLASS(TUpDown, TWinControl)

 public:
  explicit TUpDown(rtl::TComponent* owner);
  ~TUpDown() override;

  // The edit that shows the position: the up-down moves to its right edge (the edit narrows by the up-down's
  // width) and writes the position into its text; a click steps from the number the edit holds then.
  TWinControl* Associate() const { return associate_.Get(); }
  void SetAssociate(TWinControl* value);
  int Min() const { return min_; }
  void SetMin(int value) { min_ = value; }
  int Max() const { return max_; }
  void SetMax(int value) { max_ = value; }
  // Kept within Min and Max.
  int Position() const { return position_; }
  void SetPosition(int value);
  int Increment() const { return increment_; }
  void SetIncrement(int value) { increment_ = value; }
  // Stepping past one end goes on from the other.
  bool Wrap() const { return wrap_; }
  void SetWrap(bool value) { wrap_ = value; }

  // What a click on an arrow does.
  void Step(TUDBtnType button);

 protected:
  QWidget* CreateNativeWidget() override;

 private:
  void ShowInAssociate();

  rtl::Weak<TWinControl> associate_;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int increment_ = 1;
  bool wrap_ = false;
};

}  // namespace ui
