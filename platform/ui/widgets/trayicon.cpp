#include "platform/ui/widgets/trayicon.h"

#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <atomic>
#include <cstdio>

#include "platform/ui/widgets/menus.h"
#include "platform/ui/widgets/peer.h"

namespace ui {

namespace {
std::atomic<bool> g_noTrayLogged{false};

QString ToQt(const rtl::String& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

RTL_DEFINE_CLASS(TXTrayIcon) {
  b.Text(u"Hint", &TXTrayIcon::Hint, &TXTrayIcon::SetHint);
  b.Object(u"PopupMenu", &TXTrayIcon::PopupMenu, &TXTrayIcon::SetPopupMenu);
  b.Boolean(u"Visible", &TXTrayIcon::Visible, &TXTrayIcon::SetVisible, false);
  b.Event(u"OnClick", &TXTrayIcon::OnClick, &TXTrayIcon::SetOnClick);
  b.Event(u"OnDblClick", &TXTrayIcon::OnDblClick, &TXTrayIcon::SetOnDblClick);
}

TXTrayIcon::TXTrayIcon(rtl::TComponent* owner) : rtl::TComponent(owner), icon_(rtl::MakeOwned<TIcon>()) {}

TXTrayIcon::~TXTrayIcon() = default;

void TXTrayIcon::BeforeDestruction() {
  tray_.reset();
  SetPopupMenu(nullptr);
  rtl::TComponent::BeforeDestruction();
}

bool TXTrayIcon::TrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool TXTrayIcon::Shown() const { return tray_ && tray_->isVisible(); }

void TXTrayIcon::SetIcon(TIcon* value) {
  if (value)
    icon_->Assign(value);
  else
    icon_ = rtl::MakeOwned<TIcon>();
  Update();
}

void TXTrayIcon::SetHint(const rtl::String& value) {
  hint_ = value;
  Update();
}

void TXTrayIcon::SetPopupMenu(TPopupMenu* value) {
  if (value == popupMenu_) return;
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = value;
  if (popupMenu_) popupMenu_->FreeNotification(this);
  if (tray_) tray_->setContextMenu(popupMenu_ ? popupMenu_->QtMenu() : nullptr);
}

void TXTrayIcon::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  Update();
}

void TXTrayIcon::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  rtl::TComponent::Notification(component, operation);
  if (operation == rtl::TOperation::opRemove && component == popupMenu_) {
    popupMenu_ = nullptr;
    if (tray_) tray_->setContextMenu(nullptr);
  }
}

void TXTrayIcon::Click() {
  if (onClick_) onClick_(this);
}

void TXTrayIcon::DblClick() {
  if (onDblClick_) onDblClick_(this);
}

void TXTrayIcon::Update() {
  if (!visible_) {
    if (tray_) tray_->hide();
    return;
  }
  if (!TrayAvailable()) {
    if (!g_noTrayLogged.exchange(true))
      std::fprintf(stderr, "No system tray on this desktop: the tray icon is not shown\n");
    return;
  }
  if (!tray_) {
    tray_ = std::make_unique<QSystemTrayIcon>();
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason r) {
      try {
        if (r == QSystemTrayIcon::Trigger)
          Click();
        else if (r == QSystemTrayIcon::DoubleClick)
          DblClick();
      } catch (...) {
        HandleHandlerException(std::current_exception());
      }
    });
    if (popupMenu_) tray_->setContextMenu(popupMenu_->QtMenu());
  }
  const QImage pixels = icon_->Empty() ? QImage() : icon_->Pixels();
  tray_->setIcon(QIcon(QPixmap::fromImage(pixels)));
  tray_->setToolTip(ToQt(hint_));
  tray_->show();
}

}  // namespace ui
