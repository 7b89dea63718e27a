// The notification-area (tray) icon: a picture, a hint, a popup menu on the context click, and click and
// double-click events. A desktop without a tray is told once in the log; the icon then shows as soon as a
// tray appears, and meanwhile the program stays reachable through its own windows.
#pragma once

#include <functional>
#include <memory>

#include "platform/rtl/objects.h"
#include "platform/ui/graphics/pictures.h"

class QSystemTrayIcon;

namespace ui {

class TPopupMenu;

class TXTrayIcon : public rtl::TComponent {
  RTL_CLASS(TXTrayIcon, rtl::TComponent)

 public:
  using TNotifyEvent = std::function<void(rtl::TObject* sender)>;

  explicit TXTrayIcon(rtl::TComponent* owner);
  ~TXTrayIcon() override;
  void BeforeDestruction() override;

  // The icon shown; SetIcon copies the picture.
  TIcon* Icon() const { return icon_.get(); }
  void SetIcon(TIcon* value);
  const rtl::String& Hint() const { return hint_; }
  void SetHint(const rtl::String& value);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);

  const TNotifyEvent& OnClick() const { return onClick_; }
  void SetOnClick(TNotifyEvent value) { onClick_ = std::move(value); }
  const TNotifyEvent& OnDblClick() const { return onDblClick_; }
  void SetOnDblClick(TNotifyEvent value) { onDblClick_ = std::move(value); }

  // Whether the desktop has a tray to show the icon in.
  static bool TrayAvailable();
  // Whether the icon is on the desktop's tray now.
  bool Shown() const;

 protected:
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;
  // What a click and a double click on the icon run.
  virtual void Click();
  virtual void DblClick();

 private:
  void Update();

  rtl::Owned<TIcon> icon_;
  rtl::String hint_;
  TPopupMenu* popupMenu_ = nullptr;
  bool visible_ = false;
  TNotifyEvent onClick_, onDblClick_;
  std::unique_ptr<QSystemTrayIcon> tray_;
};

}  // namespace ui
