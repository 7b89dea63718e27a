/*
 * Builds a scrolling view of grouped panels: the host keeps the groups, a group keeps its group
 * panel and item panels, and the panels pass mouse input up to the host. The host applies the
 * selection rules and raises the events. Selection lives in three places, the panel's flag, the
 * group's index and the host's group index, which SetSelected, SelectGroup and SelectPanel keep in
 * step. Adding or deleting a panel ends in LayoutGroup, which does nothing between BeginUpdate and
 * EndUpdate; the outermost EndUpdate lays everything out. A removal asked for by a panel comes
 * back through WndProc as a posted message.
 */
#include "catalogue/ui/itempanels.h"

#include <algorithm>
#include <atomic>

#include "catalogue/ui/glyphgroup.h"
#include "platform/ui/loop.h"

namespace vl {

namespace {

// The counter is incremented before it is returned, so the first panel gets 1. Being atomic, it
// gives different numbers to panels created on different threads.
uint32_t NextPanelId() {
  static std::atomic<uint32_t> last{0};
  return ++last;
}

}  // namespace

// Whole panels only, and at least one column: 500 / 160 gives 3, while 100 / 160 gives 0 and is
// raised to 1. A panel width of 0 also gives 1 instead of a division by zero.
int FitColumns(int clientWidth, int panelWidth) {
  return panelWidth > 0 ? std::max(1, clientWidth / panelWidth) : 1;
}

// Fills row by row. With 3 columns, panels of 100 by 40 and a header of 20, index 5 lands in
// column 2 of row 1: left 200, top 40 + 20 = 60. Raising columns to 1 keeps the remainder and the
// division defined.
TXIPanelPlace PlacePanel(int index, int columns, int panelWidth, int panelHeight, int header) {
  columns = std::max(1, columns);
  return {panelWidth * (index % columns), panelHeight * (index / columns) + header};
}

// ---- Panels ----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXIPanel) {}

TXIPanel::TXIPanel(rtl::TComponent* owner) : TXSkinPanel(owner), id_(NextPanelId()) {
  SetTransparent(false);
  SetParentBackground(false);
  SetParentColor(false);
}

TXICustomPanels* TXIPanel::Host() const { return group_ ? group_->Host() : nullptr; }

// Only stores the links; AddPanel puts the panel in the group's list. It has to run before
// FillFromData and UpdateColor, which depend on the data and the host.
void TXIPanel::Attach(TXIPanelList* group, rtl::TObject* data, std::shared_ptr<void> keep) {
  group_ = group;
  data_ = data;
  keep_ = std::move(keep);
}

// The host writes selected_ itself and does not call back here, so the two methods of this name do
// not recurse.
void TXIPanel::SetSelected(bool value) {
  if (TXICustomPanels* host = Host()) {
    host->SetSelected(this, value);
  } else if (value != selected_) {
    selected_ = value;
    UpdateColor();
  }
}

void TXIPanel::DataChanged() {
  if (TXICustomPanels* host = Host(); host && host->OnItemDataChanged) host->OnItemDataChanged(this);
}

// Without a host there is no colour to take, so the panel keeps its own.
void TXIPanel::UpdateColor() {
  TXICustomPanels* host = Host();
  if (!host) return;
  SetColor(host->Themed() || !selected_ ? host->PanelColor : host->PanelSelectedColor);
  // A themed panel keeps the same colour when its selection changes, so the repaint has to be
  // asked for here to make Paint add or drop the frame.
  Invalidate();
}

void TXIPanel::RequestRemove() {
  if (TXICustomPanels* host = Host()) host->RequestRemove(this);
}

void TXIPanel::MouseMove(ui::TShiftState shift, int x, int y) {
  TXSkinPanel::MouseMove(shift, x, y);
  if (TXICustomPanels* host = Host()) host->PanelMouseMove(this, x, y);
}

void TXIPanel::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
  TXSkinPanel::MouseDown(button, shift, x, y);
  // The second press of a double click is the double click's.
  if (shift.Contains(ui::ssDouble)) return;
  if (TXICustomPanels* host = Host()) host->PanelMouseDown(this, button, x, y);
}

void TXIPanel::DblClick() {
  TXSkinPanel::DblClick();
  if (TXICustomPanels* host = Host()) host->PanelDblClick(this);
}

// On a themed host the selection shows as a frame instead of a colour. It is drawn after the base
// painting, which would otherwise cover it.
void TXIPanel::Paint() {
  TXSkinPanel::Paint();
  TXICustomPanels* host = Host();
  if (!selected_ || !host || !host->Themed()) return;
  ui::TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(ui::clHighlight);
  canvas->FrameRect(ClientRect());
}

// ---- Groups ----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXIPanelList) {}

TXIPanelList::TXIPanelList(TXICustomPanels* host) : host_(host) {}

TXIPanelList::~TXIPanelList() {
  // The panels are the group panel's components and go with it.
  panels_.clear();
  // The field is emptied before the panel is freed, so anything that asks for GroupPanel during
  // the free gets null and not a half-destroyed panel.
  if (TXCustomGroupPanel* panel = std::exchange(groupPanel_, nullptr)) {
    panel->Hide();
    rtl::Free(panel);
  }
}

int TXIPanelList::Count() const { return static_cast<int>(panels_.size()); }

// Null outside the range. LayoutGroup counts on this when it asks for the panel above the first
// one, index -1.
TXIPanel* TXIPanelList::Panel(int index) const {
  return index >= 0 && index < Count() ? panels_[static_cast<size_t>(index)] : nullptr;
}

int TXIPanelList::IndexOf(const TXIPanel* panel) const {
  auto it = std::find(panels_.begin(), panels_.end(), panel);
  return it == panels_.end() ? -1 : static_cast<int>(it - panels_.begin());
}

// ---- The host --------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXICustomPanels) {
  b.Integer(u"Columns", &TXICustomPanels::Columns, &TXICustomPanels::SetColumns, 0);
  b.Boolean(u"FullWidth", &TXICustomPanels::FullWidth, &TXICustomPanels::SetFullWidth, false);
  b.Boolean(u"MultiSelect", &TXICustomPanels::MultiSelect, &TXICustomPanels::SetMultiSelect, false);
  b.Boolean(u"Themed", &TXICustomPanels::Themed, &TXICustomPanels::SetThemed, false);
}

TXICustomPanels::TXICustomPanels(rtl::TComponent* owner) : gears::TXMessageGear(owner) {}

TXICustomPanels::~TXICustomPanels() = default;

// The groups go while the host is still whole, because the handlers on their group panels hold a
// pointer to it.
void TXICustomPanels::BeforeDestruction() {
  Clear();
  gears::TXMessageGear::BeforeDestruction();
}

void TXICustomPanels::SetColumns(int32_t value) {
  if (value == columns_) return;
  columns_ = std::max<int32_t>(0, value);
  Relayout();
}

void TXICustomPanels::SetFullWidth(bool value) {
  if (value == fullWidth_) return;
  fullWidth_ = value;
  Relayout();
}

// Compares addresses without reading the group, so AddPanel can use it to turn down a group that
// is null or belongs to another host.
int TXICustomPanels::IndexOfGroup(const TXIPanelList* group) const {
  for (int i = 0; i < GroupCount(); ++i)
    if (Group(i) == group) return i;
  return -1;
}

int TXICustomPanels::ClientWidth() const { return box_ ? box_->ClientWidth() : 0; }

TXIPanelList* TXICustomPanels::AddGroup() {
  auto group = rtl::MakeOwned<TXIPanelList>(this);
  TXIPanelList* list = group.get();
  // Created without an owner, since the list frees the group panel in its destructor. The handlers
  // below can therefore hold the bare list pointer: the panel that calls them goes with the list.
  TXCustomGroupPanel* panel = GroupPanelClass ? GroupPanelClass(nullptr) : rtl::New<TXIGroupPanel>(nullptr);
  list->groupPanel_ = panel;
  if (box_) {
    panel->SetColor(box_->Color());
    // Below the last group: the top alignment keeps the order of the tops.
    int top = 0;
    // The lowest bottom edge wins: groups ending at 120 and 180 put the new one at 180.
    for (const auto& g : groups_) top = std::max(top, g->groupPanel_->Top() + g->groupPanel_->Height());
    panel->SetTop(top);
    panel->SetWidth(ClientWidth());
    panel->SetParent(box_);
  }
  if (TXCustomGroupToolPanel* header = panel->Header()) header->SetAlignment(ui::taLeftJustify);
  panel->SetAlign(ui::alTop);
  panel->SetShowCheckBox(true);
  panel->SetOnSelect([this, list](rtl::TObject*) { GroupSelected(list); });
  panel->SetOnDeselect([this, list](rtl::TObject*) { GroupDeselected(list); });
  panel->SetOnCheckChanged([this, list](rtl::TObject*) { Fire(OnCheckChanged, list); });
  groups_.push_back(std::move(group));
  ArrangeHeader(list);
  LayoutGroup(list);
  return list;
}

TXIPanel* TXICustomPanels::AddPanel(TXIPanelList* group, rtl::TObject* data, std::shared_ptr<void> keep) {
  if (IndexOfGroup(group) < 0) return nullptr;
  TXCustomGroupPanel* owner = group->groupPanel_;
  TXIPanel* panel = PanelClass ? PanelClass(owner) : rtl::New<TXIPanel>(owner);
  panel->Attach(group, data, std::move(keep));
  panel->FillFromData();
  // A count of 0 means that nothing is laid out yet and is treated like one column. With Columns
  // at 0 the first panel then takes the full width, and the later fit finds 600 / 600 = 1 column.
  if (fullWidth_ && EffectiveColumns() <= 1) panel->SetWidth(ClientWidth());
  panel->UpdateColor();
  group->panels_.push_back(panel);
  panel->SetParent(owner);
  panel->Arrange();
  // The earlier panels do not move when one is appended, so placing starts at the new one.
  LayoutGroup(group, group->Count() - 1);
  return panel;
}

// The panel leaves the list before it is freed, so lookups made meanwhile do not find it. The
// selected index follows its panel: with 3 selected, deleting 1 makes it 2, and deleting 3 makes
// it -1. The panels from the freed place on then move up.
void TXICustomPanels::DeletePanel(TXIPanelList* group, int index) {
  TXIPanel* panel = group ? group->Panel(index) : nullptr;
  if (!panel) return;
  group->panels_.erase(group->panels_.begin() + index);
  if (group->selectedIndex_ == index)
    group->selectedIndex_ = -1;
  else if (group->selectedIndex_ > index)
    --group->selectedIndex_;
  rtl::Free(panel);
  LayoutGroup(group, index);
}

void TXICustomPanels::Clear() {
  BeginUpdate();
  groups_.clear();
  selectedGroup_ = -1;
  // The next panel added may have another width, so the column count must be worked out afresh.
  effectiveColumns_ = 0;
  --updateCount_;  // nothing is left to lay out
}

// Calls nest: after two BeginUpdate calls the first EndUpdate only lowers the count and the second
// lays out. A call without a matching BeginUpdate is ignored.
void TXICustomPanels::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) Relayout();
}

void TXICustomPanels::SelectGroup(int index) {
  if (index == selectedGroup_ || index < 0 || index >= GroupCount()) return;
  // Stored before any group panel is touched. A nested SelectGroup for the same index then returns
  // at once, and GroupDeselected for the former group sees that it is no longer the current one
  // and leaves the new index alone.
  selectedGroup_ = index;
  for (int i = 0; i < GroupCount(); ++i) {
    if (i == index) continue;
    TXIPanelList* other = Group(i);
    other->groupPanel_->SetSelected(false);
    // Works on a copy because OnItemDeselected handlers run inside the loop, and adding a panel
    // there could reallocate the group's own vector. MultiSelect makes no difference here:
    // selected panels stay within one group.
    for (TXIPanel* panel : std::vector<TXIPanel*>(other->panels_))
      if (panel->Selected()) SetSelected(panel, false);
    ArrangeHeader(other);
  }
  Group(index)->groupPanel_->SetSelected(true);
  ArrangeHeader(Group(index));
}

// An index outside the range clears the group's index and, without MultiSelect, deselects its
// panels. Index -1 passes the first test even when nothing is current, so panels can still be
// deselected.
void TXICustomPanels::SelectPanel(TXIPanelList* group, int index) {
  if (!group || (index >= 0 && index == group->selectedIndex_)) return;
  if (!multiSelect_)
    for (TXIPanel* panel : std::vector<TXIPanel*>(group->panels_))
      if (panel->Selected() && group->IndexOf(panel) != index) SetSelected(panel, false);
  if (index < 0 || index >= group->Count()) {
    group->selectedIndex_ = -1;
    return;
  }
  TXIPanel* panel = group->Panel(index);
  group->selectedIndex_ = index;
  // Already set when the call comes from SetSelected. The event below is raised on both routes,
  // which is why SetSelected does not raise it itself.
  if (!panel->selected_) {
    panel->selected_ = true;
    panel->UpdateColor();
  }
  Fire(OnItemSelected, panel);
}

void TXICustomPanels::SetSelected(TXIPanel* panel, bool value) {
  if (!panel || panel->selected_ == value) return;
  TXIPanelList* group = panel->group_;
  // Set first, so that a nested call with the same value stops at the test above. Selecting then
  // handles the group before the panel, so other panels report their deselection before this one
  // reports its selection.
  panel->selected_ = value;
  panel->UpdateColor();
  if (!group) return;
  const int index = group->IndexOf(panel);
  if (value) {
    group->groupPanel_->SetSelected(true);
    SelectGroup(IndexOfGroup(group));
    SelectPanel(group, index);
  } else {
    // The index names the panel selected last. With MultiSelect and panels 1 and 4 selected in
    // that order, deselecting 1 leaves 4, while deselecting 4 gives -1 although 1 is still
    // selected.
    if (group->selectedIndex_ == index) group->selectedIndex_ = -1;
    Fire(OnItemDeselected, panel);
  }
}

void TXICustomPanels::GroupSelected(TXIPanelList* group) {
  ArrangeHeader(group);
  Fire(OnSelected, group);
  SelectGroup(IndexOfGroup(group));
}

void TXICustomPanels::GroupDeselected(TXIPanelList* group) {
  if (!multiSelect_)
    for (TXIPanel* panel : std::vector<TXIPanel*>(group->panels_))
      if (panel->Selected()) SetSelected(panel, false);
  if (IndexOfGroup(group) == selectedGroup_) selectedGroup_ = -1;
  ArrangeHeader(group);
  Fire(OnDeselected, group);
}

void TXICustomPanels::ArrangeHeader(TXIPanelList* group) {
  TXCustomGroupToolPanel* header = group->groupPanel_->Header();
  if (!header) return;
  if (group->groupPanel_->Selected())
    header->SetColors(HeaderSelectedColor, HeaderSelectedTextColor);
  else
    header->SetColors(HeaderColor, HeaderTextColor);
}

// Panels before from are taken as correctly placed. In several columns the first panel's size sets
// the grid for the whole group, while each panel keeps its own size; in one column each panel
// starts where the one above ends.
void TXICustomPanels::LayoutGroup(TXIPanelList* group, int from) {
  if (!group || Updating()) return;
  TXCustomGroupPanel* groupPanel = group->groupPanel_;
  const int header = groupPanel->HeaderHeight();
  const int count = group->Count();
  if (count == 0) {
    groupPanel->SetFullHeight(header);
    return;
  }
  TXIPanel* first = group->Panel(0);
  // The count is kept for the groups laid out later, so they share one number of columns.
  if (effectiveColumns_ == 0)
    effectiveColumns_ = columns_ > 0 ? columns_ : FitColumns(ClientWidth(), first->Width());
  // After the last panel is deleted, from equals the count and is pulled back to the new last
  // panel.
  from = std::clamp(from, 0, count - 1);
  if (effectiveColumns_ > 1) {
    for (int i = from; i < count; ++i) {
      const TXIPanelPlace place = PlacePanel(i, effectiveColumns_, first->Width(), first->Height(), header);
      TXIPanel* panel = group->Panel(i);
      panel->SetBounds(place.Left, place.Top, panel->Width(), panel->Height());
    }
  } else {
    for (int i = from; i < count; ++i) {
      TXIPanel* panel = group->Panel(i);
      TXIPanel* above = group->Panel(i - 1);
      const int top = above ? above->Top() + above->Height() : header;
      panel->SetBounds(0, top, fullWidth_ ? ClientWidth() : panel->Width(), panel->Height());
    }
  }
  // Looks at every panel, since in a grid the lowest edge need not be the last panel's. Five
  // panels 40 high in 3 columns under a header of 20 give 100.
  int bottom = header;
  for (int i = 0; i < count; ++i)
    bottom = std::max(bottom, group->Panel(i)->Top() + group->Panel(i)->Height());
  groupPanel->SetFullHeight(bottom);
}

void TXICustomPanels::Relayout() {
  if (Updating()) return;
  if (columns_ == 0) effectiveColumns_ = 0;
  for (const auto& group : groups_) LayoutGroup(group.get(), 0);
}

TXIPanel* TXICustomPanels::FindPanel(uint32_t id) const {
  for (const auto& group : groups_)
    for (TXIPanel* panel : group->panels_)
      if (panel->Id() == id) return panel;
  return nullptr;
}

// Posting lets the panel's running handler return before the panel is freed. Without a window
// handle the request is dropped.
void TXICustomPanels::RequestRemove(TXIPanel* panel) {
  if (panel && Handle()) ui::PostMessage(Handle(), WM_XIREMOVEPANEL, panel->Id(), 0);
}

void TXICustomPanels::WndProc(ui::TMessage& message) {
  if (message.Msg != WM_XIREMOVEPANEL) {
    gears::TXMessageGear::WndProc(message);
    return;
  }
  message.Result = 1;
  // A number that no longer matches a panel has no effect, so a second request for the same panel
  // does nothing.
  const auto id = static_cast<uint32_t>(message.WParam);
  std::vector<TXIPanelList*> groups;
  for (const auto& group : groups_) groups.push_back(group.get());
  for (TXIPanelList* group : groups) {
    if (IndexOfGroup(group) < 0) continue;  // a handler cleared the host
    for (int i = group->Count() - 1; i >= 0; --i) {
      TXIPanel* panel = group->Panel(i);
      if (!panel || panel->Id() != id) continue;
      // The handler gets the data object as its sender, where OnItemClick gets the panel, and it
      // runs before the panel is freed.
      if (OnItemHide) OnItemHide(panel->Data());
      if (IndexOfGroup(group) >= 0 && group->Panel(i) == panel) DeletePanel(group, i);
    }
  }
}

void TXICustomPanels::PanelMouseMove(TXIPanel* panel, int x, int y) {
  if (const uint32_t hit = panel->HitAtHot(x, y); hit != 0 && OnItemMouseHot)
    OnItemMouseHot(panel, hit, x, y);
}

// A left press on a special part is reported without selecting the panel; elsewhere it selects and
// then clicks. The panel is used again after the selection handlers, so a handler that wants it
// gone must use RequestRemove and not DeletePanel.
void TXICustomPanels::PanelMouseDown(TXIPanel* panel, ui::TMouseButton button, int x, int y) {
  if (button == ui::mbLeft) {
    const uint32_t hit = panel->HitAtLeft(x, y);
    if (hit == 0) {
      SetSelected(panel, true);
      Fire(OnItemClick, panel);
    } else if (OnItemMouseBtnLeft) {
      OnItemMouseBtnLeft(panel, hit, x, y);
    }
  } else if (button == ui::mbRight) {
    if (const uint32_t hit = panel->HitAtRight(x, y); hit != 0 && OnItemMouseBtnRight)
      OnItemMouseBtnRight(panel, hit, x, y);
  }
}

// The second press never reaches PanelMouseDown, so a double click raises OnItemClick at most
// once. Parts are not tested here.
void TXICustomPanels::PanelDblClick(TXIPanel* panel) {
  SetSelected(panel, true);
  Fire(OnItemDblClick, panel);
}

// ---- The box ---------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXICustomPanelsBox) {}

TXICustomPanelsBox::TXICustomPanelsBox(rtl::TComponent* owner)
    : TXICustomPanelsBox(owner, [](rtl::TComponent* o) { return rtl::New<TXICustomPanels>(o); }) {}

// The box owns the host. Until SetBox runs, the host has no box and takes the client width as 0.
TXICustomPanelsBox::TXICustomPanelsBox(rtl::TComponent* owner,
                                       TXICustomPanels* (*makeGroups)(rtl::TComponent* owner))
    : TXScrollBox(owner), groups_(makeGroups(this)) {
  groups_->SetName(u"Groups");
  groups_->SetBox(this);
}

void TXICustomPanelsBox::Loaded() {
  TXScrollBox::Loaded();
  Rearrange();
}

void TXICustomPanelsBox::Resized() {
  TXScrollBox::Resized();
  // During destruction the host, a component of the box, may already be gone.
  if (!ComponentState().Contains(rtl::csDestroying)) Rearrange();
}

RTL_DEFINE_CLASS(TXIPanelsBox) {}

void TXIPanelsBox::Rearrange() {
  if (Groups()) Groups()->Relayout();
}

// TXICustomPanelsBox is left out because it is abstract. The glyph group's classes are registered
// here too.
void RegisterItemPanelClasses() {
  rtl::RegisterClasses({&TXIPanel::StaticClass(), &TXIPanelList::StaticClass(),
                        &TXICustomPanels::StaticClass(), &TXIPanelsBox::StaticClass(),
                        &TXCustomGlyphGroupSkinData::StaticClass(), &TXGlyphGroup::StaticClass()});
}

}  // namespace vl
