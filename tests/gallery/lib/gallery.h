// A form with every skinned control of the library in its states, for people to look at and for the
// gallery test to photograph. Not part of any program.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/widgets/forms.h"

namespace zt::gallery {

struct TGalleryItem {
  std::string Name;  // "button.normal", "checkbox.checked", ...
  ui::TControl* Control;
};

class TGallery {
 public:
  TGallery();
  ~TGallery();
  ui::TForm* Form() const { return form_; }
  const std::vector<TGalleryItem>& Items() const { return items_; }
  // The control shown under that name; null when there is none.
  ui::TControl* Find(const std::string& name) const;

 private:
  template <class T>
  T* Add(const std::string& name, ui::TWinControl* parent, int left, int top, int width, int height);
  void AddSection(const char16_t* title, int top);
  void AddButtons(int top);
  void AddCheckBoxes(int top);
  void AddPanels(int top);
  void AddLabels(int top);
  void AddGroupBoxes(int top);
  void AddSkinPanels(int top);
  void AddGroupPanels(int top);
  void AddProgressAndImages(int top);
  void AddCommandFrame();

  rtl::TComponent* wizard_;  // the program's texts
  ui::TForm* form_;
  std::vector<TGalleryItem> items_;
};

}  // namespace zt::gallery
