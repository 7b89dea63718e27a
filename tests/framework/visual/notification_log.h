// An observer for the visual tests: records each notification's aspect class (with the code of request and
// action aspects) and sender, and refuses the requests whose codes it is given.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/engine.h"

namespace vl::test {

struct NotificationLog : rtl::TObject {
  std::vector<std::string> lines;
  std::vector<rtl::TObject*> senders;
  std::vector<int32_t> refuse;
  std::function<void(rtl::TObject* aspect)> onAspect;

  void Handle(IXNotification* n) {
    rtl::TObject* a = n->GetAspect();
    std::string line = rtl::StringToUtf8(a->ClassName());
    if (auto* r = dynamic_cast<TXRequestActionAspect*>(a)) {
      line += " " + std::to_string(r->Code());
      if (std::find(refuse.begin(), refuse.end(), r->Code()) != refuse.end()) r->SetHandled(true);
    }
    if (auto* x = dynamic_cast<TXActionAspect*>(a)) line += " " + std::to_string(x->Code());
    if (onAspect) onAspect(a);
    lines.push_back(line);
    senders.push_back(n->GetSender());
  }
  TXNotificationMethod Method() { return TXNotificationMethod::Of<&NotificationLog::Handle>(this); }
};

}  // namespace vl::test
