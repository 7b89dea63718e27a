// The message icons: for information, question, error and warning a set of four pictures of 64, 48, 32
// and 16 pixels (the smaller ones resampled from the 64-pixel one), and the application's icon.
#pragma once

#include "uninstaller/base/images.h"

namespace xu {

// The icon ids of the message box.
constexpr int32_t kIconApplication = 32512, kIconError = 32513, kIconQuestion = 32514, kIconWarning = 32515,
                  kIconInformation = 32516;

class TXWinData : public rtl::TComponent {
  RTL_CLASS(TXWinData, rtl::TComponent)
 public:
  explicit TXWinData(rtl::TComponent* owner);

  TXStoredSkinImages* InfoImages() const { return info_; }
  TXStoredSkinImages* QuestionImages() const { return question_; }
  TXStoredSkinImages* ErrorImages() const { return error_; }
  TXStoredSkinImages* WarningImages() const { return warning_; }
  TXStoredSkinImages* AppImages() const { return app_; }
  // The set of a message-box icon id; null for 0 and for ids outside 32512 to 32516.
  TXStoredSkinImages* ImagesOfIcon(int32_t iconID) const;
  // The program's icon, as item "Application" of AppImages (empty until the program gives it).
  void SetAppIcon(const ui::TGraphic& icon);

 private:
  TXStoredSkinImages* info_;  // owned as components
  TXStoredSkinImages* question_;
  TXStoredSkinImages* error_;
  TXStoredSkinImages* warning_;
  TXStoredSkinImages* app_;
};

// The one instance, made on first use; freed by FinalizeWinData.
TXWinData& WinData();
void FinalizeWinData();

}  // namespace xu
