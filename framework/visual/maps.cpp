/*
 * Shows a picture map whose areas react to the mouse. Area 0 is the base and stands for the whole
 * map; the others are rectangles, each painted from the state picture that matches its current
 * state. Mouse handlers change the areas' states and invalidate what changed, and painting reads
 * those states back. Giving the map its data resolves the state pictures, drops the decoded ones
 * and hooks the area collection's events, through which hits reach the map's own handlers.
 */
#include "framework/visual/maps.h"

#include "platform/ui/graphics/graphics.h"

namespace vl {

namespace {

// Windows rectangles hold their left and top edges, not their right and bottom ones.
bool Holds(const ui::TRect& r, ui::TPoint p) {
  // An area from 0 to 10 holds 9 but not 10, so neighbours sharing an edge do not both claim a
  // point; an empty rectangle holds nothing.
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

bool Disabled(const TXHitAreaItem* area) {
  return area->HasState(xsnDisabled) || area->HasState(xsnDisabled2);
}

}  // namespace

// ---- TXMapDataObject -------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXMapDataObject) {
  b.Object(u"Areas", &TXMapDataObject::Areas, &TXMapDataObject::SetAreas);
  b.Object(u"Images", &TXMapDataObject::Images, &TXMapDataObject::SetImages);
}

TXMapDataObject::~TXMapDataObject() = default;

// Must run before the data is used, as the other methods follow both pointers without a check. A
// collection that already exists is kept.
void TXMapDataObject::Init() {
  TXPersistent::Init();
  if (!areas_) areas_ = rtl::MakeOwned<TXAreaCollection>(this);
  if (!images_) images_ = rtl::MakeOwned<TXImageCollection>(this);
}

void TXMapDataObject::SetAreas(TXAreaCollection* value) { areas_->Assign(value); }
void TXMapDataObject::SetImages(TXImageCollection* value) { images_->Assign(value); }

// Another map data object replaces both collections with copies of its items. A source of any
// other class leaves them alone, and the base class gives the result in both cases.
bool TXMapDataObject::DoAssign(rtl::TPersistent* source) {
  if (auto* other = dynamic_cast<TXMapDataObject*>(source)) {
    areas_->Clear();
    areas_->AddCopies(other->areas_.get());
    images_->Clear();
    images_->AddCopies(other->images_.get());
  }
  return TXPersistent::DoAssign(source);
}

// Width and height are those stored with image 0, read without decoding it; 0 when there is no
// image or it has no data.
int TXMapDataObject::GetImageWidth() const {
  return images_->Count() > 0 && images_->GetItem(0)->Data() ? images_->GetItem(0)->Data()->Width() : 0;
}

int TXMapDataObject::GetImageHeight() const {
  return images_->Count() > 0 && images_->GetItem(0)->Data() ? images_->GetItem(0)->Data()->Height() : 0;
}

// ---- TXMap -----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXMap) { b.Boolean(u"AutoSize", &TXMap::AutoSize, &TXMap::SetAutoSize, false); }

TXMap::TXMap(rtl::TComponent* owner) : TXCustomControl(owner) {}

// The data may be gone before the map: the map leaves it alone, and its hooks find the map gone.
TXMap::~TXMap() = default;

void TXMap::SetAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  ApplyAutoSize();
}

// Slot 2 is the picture that Paint draws as the base of an enabled map. Without that picture the
// bounds stay as they are.
void TXMap::ApplyAutoSize() {
  if (!autoSize_ || !data_) return;
  const ui::TBitmap* off = Picture(stateImages_[2]);
  if (off) SetBounds(Left(), Top(), off->Width(), off->Height());
}

// The order matters: the decoded pictures are kept by index, so they must go before the new data's
// image of the same index is asked for, and the sizing comes last because it needs the resolved
// slots.
void TXMap::ApplyMapData(TXMapDataObject* data) {
  data_ = data;
  pictures_.clear();
  stateImages_.fill(0);
  if (data_) ResolveStateImagesAuto(data_->Images(), stateImages_);
  ApplyAutoSize();
}

void TXMap::SetMapData(TXMapDataObject* data) {
  // The old hooks come off first, while GetAreas still answers for the old data. Null data is
  // allowed and leaves the map empty.
  if (TXAreaCollection* old = GetAreas()) {
    old->OnHit = nullptr;
    old->OnAreaSelected = nullptr;
    old->OnAreaDeselected = nullptr;
  }
  ApplyMapData(data);
  if (TXAreaCollection* areas = GetAreas()) {
    // The hooks sit in the data's collection and may outlive the map, so they hold a weak pointer
    // instead of this; once the map is gone, lock gives null and the event is dropped.
    std::weak_ptr<TXMap*> map = self_;
    areas->OnHit = [map](rtl::TObject* sender, TXHitItem* hit) {
      if (auto m = map.lock()) (*m)->HitHandler(sender, hit);
    };
    areas->OnAreaSelected = [map](rtl::TObject* sender, TXHitAreaItem* area) {
      if (auto m = map.lock(); m && (*m)->OnAreaSelected) (*m)->OnAreaSelected(sender, area);
    };
    areas->OnAreaDeselected = [map](rtl::TObject* sender, TXHitAreaItem* area) {
      if (auto m = map.lock(); m && (*m)->OnAreaDeselected) (*m)->OnAreaDeselected(sender, area);
    };
  }
  Invalidate();
}

void TXMap::HitHandler(rtl::TObject*, TXHitItem* hit) {
  // The map names itself as the sender, in place of the sender it was called with.
  if (OnHitCommand) OnHitCommand(this, 0, hit->Hit(), hit->GetDisplayName(), hit->Command(), hit->Args());
}

TXHitAreaItem* TXMap::BaseArea() const {
  TXAreaCollection* areas = GetAreas();
  return areas && areas->Count() > 0 ? areas->GetItem(0) : nullptr;
}

// Starts at 1 because the base has no rectangle test of its own. Where areas 1 and 2 overlap this
// gives 1, and hit tests and clicks use it.
TXHitAreaItem* TXMap::FirstAreaAt(ui::TPoint p) const {
  TXAreaCollection* areas = GetAreas();
  for (int i = 1; areas && i < areas->Count(); ++i)
    if (Holds(areas->GetItem(i)->AreaRect(), p)) return areas->GetItem(i);
  return nullptr;
}

// Where areas 1 and 2 overlap this gives 2, the one painted last and so on top; hovering uses it.
// With no areas, or only the base, the loop does not run.
TXHitAreaItem* TXMap::LastAreaAt(ui::TPoint p) const {
  TXAreaCollection* areas = GetAreas();
  for (int i = areas ? areas->Count() - 1 : 0; areas && i >= 1; --i)
    if (Holds(areas->GetItem(i)->AreaRect(), p)) return areas->GetItem(i);
  return nullptr;
}

// An area answers before the base. Without data the point is nowhere; with data but no areas at
// all it is plain client area.
ui::LRESULT TXMap::HitTest(ui::TPoint point) {
  if (!data_) return ui::HTNOWHERE;
  if (TXHitAreaItem* area = FirstAreaAt(point)) return HitTypeToHitTest(area->Hit());
  TXHitAreaItem* base = BaseArea();
  return base ? HitTypeToHitTest(base->Hit()) : ui::HTCLIENT;
}

// The pointer belongs to the cache and is good until ApplyMapData clears it. Null means an index
// out of range or a picture that came out empty.
const ui::TBitmap* TXMap::Picture(int index) {
  TXImageCollection* images = GetImages();
  if (!images || index < 0 || index >= images->Count()) return nullptr;
  auto it = pictures_.find(index);
  if (it == pictures_.end()) {
    // Decoded once: every paint of every area draws from it.
    auto bitmap = rtl::MakeOwned<ui::TBitmap>();
    // An image without data leaves the bitmap empty, and the empty bitmap is cached too, so it is
    // not tried again at each paint.
    if (TXImageObject* data = images->GetItem(index)->Data()) ImageObjectToBitmap(data)->Convert(*bitmap);
    it = pictures_.emplace(index, std::move(bitmap)).first;
  }
  return it->second->Empty() ? nullptr : it->second.get();
}

void TXMap::Paint() {
  TXCustomControl::Paint();
  if (!data_) return;
  ui::TCanvas& canvas = *Canvas();
  if (const ui::TBitmap* base = Picture(stateImages_[Enabled() ? 2 : 0])) canvas.Draw(0, 0, *base);
  TXAreaCollection* areas = GetAreas();
  // Areas are drawn in rising order over the base. The source and target rectangles are the same,
  // so each state picture must be laid out like the whole map: an area at (10, 10, 50, 30) with
  // slot 5 copies that rectangle from the picture in stateImages_[4].
  for (int i = 1; i < areas->Count(); ++i) {
    TXHitAreaItem* area = areas->GetItem(i);
    const int slot = area->StateSlot();
    if (slot < 1 || slot > 12) continue;
    if (const ui::TBitmap* picture = Picture(stateImages_[static_cast<size_t>(slot - 1)]))
      canvas.CopyRect(area->AreaRect(), *picture, area->AreaRect());
  }
}

void TXMap::RedrawArea(TXHitAreaItem* area) { InvalidateRect(area->AreaRect()); }

void TXMap::Dispatch(ui::TMessage& m) {
  switch (m.Msg) {
    case ui::WM_ERASEBKGND: m.Result = 1; return;  // the map covers all of itself
    case ui::CM_MOUSELEAVE:
      TXCustomControl::Dispatch(m);
      MouseLeft();
      return;
    default: TXCustomControl::Dispatch(m); return;
  }
}

void TXMap::MouseMove(ui::TShiftState shift, int x, int y) {
  TXCustomControl::MouseMove(shift, x, y);
  if (!data_) return;
  const ui::TPoint p{x, y};
  TXAreaCollection* areas = GetAreas();
  // Areas the pointer has left are cooled first. ExcludeState tells whether the state was set, so
  // only areas that really change are redrawn.
  for (int i = 1; i < areas->Count(); ++i) {
    TXHitAreaItem* other = areas->GetItem(i);
    if (!Holds(other->AreaRect(), p) && other->ExcludeState(xsnHot)) RedrawArea(other);
  }
  TXHitAreaItem* base = BaseArea();
  TXHitAreaItem* area = LastAreaAt(p);
  if (!area) {
    if (!base) return;
    if (base->IncludeState(xsnHot)) Invalidate();
    SetCursor(base->Cursor());
    SetHint(base->Hint());
    return;
  }
  // Heat passes from the base to the area. The base's look covers the whole map, so redrawing the
  // area's rectangle would not be enough.
  if (base && base->HasState(xsnHot)) {
    base->ExcludeState(xsnHot);
    area->IncludeState(xsnHot);
    Invalidate();
  } else if (area->IncludeState(xsnHot)) {
    RedrawArea(area);
  }
  SetCursor(area->Cursor());
  if (area->Hint() != Hint()) SetHint(area->Hint());
}

void TXMap::MouseLeft() {
  if (!data_) return;
  TXAreaCollection* areas = GetAreas();
  TXHitAreaItem* base = BaseArea();
  const bool baseHot = base && base->HasState(xsnHot);
  for (int i = 1; i < areas->Count(); ++i) {
    TXHitAreaItem* area = areas->GetItem(i);
    // ExcludeState stands first in the test so that each area is cooled even when the base was
    // hot; only the single redraws are spared then, as the whole map is repainted below.
    if (area->ExcludeState(xsnHot) && !baseHot) RedrawArea(area);
  }
  if (baseHot) Invalidate();
}

void TXMap::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
  TXCustomControl::MouseDown(button, shift, x, y);
  if (button != ui::mbLeft || !data_) return;
  // A disabled area still takes the press: nothing changes, and the base beneath it is not pressed
  // instead.
  if (TXHitAreaItem* area = FirstAreaAt({x, y})) {
    if (!Disabled(area) && area->IncludeState(xsnPressed)) RedrawArea(area);
  } else if (TXHitAreaItem* base = BaseArea(); base && base->Hit() != xhtNone) {
    if (base->IncludeState(xsnPressed)) Invalidate();
  }
}

void TXMap::MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
  TXCustomControl::MouseUp(button, shift, x, y);
  if (button != ui::mbLeft || !data_) return;
  // Remembered before any area is switched on, because that can run a handler which calls
  // SetMapData.
  TXMapDataObject* const data = data_;
  TXHitAreaItem* base = BaseArea();
  bool changed = false;
  if (TXHitAreaItem* area = FirstAreaAt({x, y})) {
    if (!Disabled(area)) {
      const bool released = area->ExcludeState(xsnPressed);
      // Switching on runs the area's hit, on every click.
      const bool on = area->IncludeState(xsnOn);
      // Both calls were made separately above; joined in one || expression, a released press would
      // skip the switching on.
      changed = released || on;
      if (changed) RedrawArea(area);
    }
  } else if (base) {
    changed = base->IncludeState(xsnOn);
  }
  // A hit's handler may have given the map other data: the old areas are not touched again.
  if (data_ != data) {
    Invalidate();
    return;
  }
  const bool baseReleased = base && base->ExcludeState(xsnPressed);
  TXAreaCollection* areas = GetAreas();
  const bool whole = changed || baseReleased;
  // Clears presses left elsewhere: pressing on area 1 and releasing over area 2 ends here for area
  // 1. Single redraws are skipped when the whole map is repainted anyway.
  for (int i = 1; i < areas->Count(); ++i) {
    TXHitAreaItem* other = areas->GetItem(i);
    if (other->ExcludeState(xsnPressed) && !whole) RedrawArea(other);
  }
  if (whole) Invalidate();
}

void RegisterMapClasses() { rtl::RegisterClasses({&TXMapDataObject::StaticClass(), &TXMap::StaticClass()}); }

}  // namespace vl
