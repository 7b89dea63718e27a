/*
 * Publishes the skin's colour sets as named properties and defines how one set is copied into
 * another. A copy first checks the source's run-time type and returns whether it was accepted; the
 * twelve-state set reaches its array through accessors generated from the state index.
 */
#include "uninstaller/ui/colordata.h"

#include <utility>

namespace xu {

namespace {
// The published names, in state-index order.
constexpr const char16_t* kStateNames[12] = {u"colDis",   u"colHot",     u"colOff",    u"colOn",
                                             u"colMix",   u"colPress",   u"colFocus",  u"colDisOn",
                                             u"colHotOn", u"colFocusOn", u"colDisMix", u"colHotMix"};

// The pack counts from 0 but states count from 1, hence I + 1: I = 5 pairs colPress with
// StateColor<6>, which reads colors_[5].
template <int... I>
void RegisterStates(rtl::ClassBuilder<TXColorData>& b, std::integer_sequence<int, I...>) {
  (b.Integer(kStateNames[I], &TXColorData::StateColor<I + 1>, &TXColorData::SetStateColor<I + 1>,
             ui::clBtnFace),
   ...);
}
}  // namespace

RTL_DEFINE_CLASS(TXColorData) { RegisterStates(b, std::make_integer_sequence<int, 12>{}); }

bool TXColorData::DoAssign(rtl::TPersistent* source) {
  auto* s = dynamic_cast<TXColorData*>(source);
  if (!s) return false;
  colors_ = s->colors_;
  return true;
}

RTL_DEFINE_CLASS(TXuActiveColorData) {
  b.Integer(u"colOff", &TXuActiveColorData::colOff, &TXuActiveColorData::SetcolOff, ui::clBtnFace);
  b.Integer(u"colOn", &TXuActiveColorData::colOn, &TXuActiveColorData::SetcolOn, ui::clBtnFace);
}

bool TXuActiveColorData::DoAssign(rtl::TPersistent* source) {
  auto* s = dynamic_cast<TXuActiveColorData*>(source);
  if (!s) return false;
  colOff_ = s->colOff_;
  colOn_ = s->colOn_;
  return true;
}

RTL_DEFINE_CLASS(TXuFormColorData) {
  b.Integer(u"Alpha", &TXuFormColorData::Alpha, &TXuFormColorData::SetAlpha, 255);
}

// Alpha comes only from another form set. The base then takes the colour pair from either kind, so
// a plain active set is accepted and leaves alpha_ as it was.
bool TXuFormColorData::DoAssign(rtl::TPersistent* source) {
  if (auto* s = dynamic_cast<TXuFormColorData*>(source)) alpha_ = s->alpha_;
  return TXuActiveColorData::DoAssign(source);
}

}  // namespace xu
