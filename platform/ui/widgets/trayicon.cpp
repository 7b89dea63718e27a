/*
 * Puts an icon in the desktop's system tray through a QSystemTrayIcon and passes its activations
 * on to the OnClick and OnDblClick handlers. The setters of icon, hint and visibility store their
 * value and call Update, which makes the Qt object when first needed and brings it in step. The
 * popup menu takes its own path: SetPopupMenu hands it to an existing Qt object, and Update to a
 * new one.
 */
#include "platform/ui/widgets/trayicon.h"

#include <QGuiApplication>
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
// Shared by all tray icons, so the message about a missing tray appears once per process.
std::atomic<bool> g_noTrayLogged{false};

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
  // The Qt icon goes first, so no activation can arrive while the rest is taken down; then the
  // menu's free notification is withdrawn.
  tray_.reset();
  SetPopupMenu(nullptr);
  rtl::TComponent::BeforeDestruction();
}

bool TXTrayIcon::TrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool TXTrayIcon::Shown() const { return tray_ && tray_->isVisible() && TrayAvailable(); }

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
  // The old menu must be released before the pointer changes, or it would go on notifying this
  // component.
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
  // The menu is being destroyed by someone else, so both the pointer and Qt's use of its menu are
  // dropped.
  if (operation == rtl::TOperation::opRemove && component == popupMenu_) {
    popupMenu_ = nullptr;
    if (tray_) tray_->setContextMenu(nullptr);
  }
}

void TXTrayIcon::Click() {
  if (TNotifyEvent handler = onClick_) handler(this);
}

void TXTrayIcon::DblClick() {
  if (TNotifyEvent handler = onDblClick_) handler(this);
}

void TXTrayIcon::Update() {
  if (!visible_) {
    // Hidden but kept, so a later show reuses the object and its connection.
    if (tray_) tray_->hide();
    return;
  }
  // On X the icon is made even without a tray: Qt puts it there as soon as a tray appears (a panel that
  // starts after the program, as at log-in). Other platforms never get one later.
  const bool available = TrayAvailable();
  const bool mayAppear = QGuiApplication::platformName() == u"xcb";
  if (!available && !g_noTrayLogged.exchange(true))
    std::fprintf(stderr, mayAppear
                             ? "No system tray on this desktop yet: the tray icon shows when one appears\n"
                             : "No system tray on this desktop: the tray icon is not shown\n");
  if (!available && !mayAppear) return;
  if (!tray_) {
    tray_ = std::make_unique<QSystemTrayIcon>();
    // Capturing this is sound because tray_ is owned here and its connection ends with it.
    // Exceptions are caught since they must not travel through Qt's signal delivery.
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
    // A menu set before the Qt object existed was only stored, so it is handed over now.
    if (popupMenu_) tray_->setContextMenu(popupMenu_->QtMenu());
  }
  tray_->setToolTip(ToQString(hint_));
  // Nothing to show before the icon is set.
  if (icon_->Empty()) return;
  tray_->setIcon(QIcon(QPixmap::fromImage(icon_->Pixels())));
  tray_->show();
}

}  // namespace ui
