// Item panels: a scrolling box shows items as panels under collapsible group panels, in columns or stacked
// at full width. Panels can be selected (one or several per group), tell their host of clicks and of mouse
// hits on their parts, and can ask to be removed from inside their own handlers: the host removes them later,
// from a posted message that names the panel by its number, never by its address.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "framework/visual/gears.h"
#include "framework/visual/grouppanels.h"
#include "framework/visual/panels.h"
#include "framework/visual/skinpanels.h"

namespace vl {

class TXIPanelList;
class TXICustomPanels;
class TXICustomPanelsBox;

// Asks an item-panel host to remove a panel: wParam is the panel's number.
constexpr ui::UINT WM_XIREMOVEPANEL = ui::WM_APP + 115;

using gears::TNotifyEvent;
using TXMouseHitEvent = std::function<void(rtl::TObject* sender, uint32_t hit, int x, int y)>;

class TXIPanel : public TXSkinPanel {
  RTL_CLASS(TXIPanel, TXSkinPanel)

 public:
  explicit TXIPanel(rtl::TComponent* owner);

  bool Selected() const { return selected_; }
  // Through the host when there is one (its selection rules and events), else only the colour.
  void SetSelected(bool value);
  TXIPanelList* Group() const { return group_; }
  TXICustomPanels* Host() const;
  // The object the panel shows; not owned. Keep holds whatever keeps it alive for as long as the panel lives
  // (a shared owner of the object or of its collection), so that a panel never outlives its data.
  rtl::TObject* Data() const { return data_; }
  const std::shared_ptr<void>& Keep() const { return keep_; }
  void Attach(TXIPanelList* group, rtl::TObject* data, std::shared_ptr<void> keep = {});
  // The panel's number: what a removal request carries.
  uint32_t Id() const { return id_; }

  // Fills the panel's controls from Data; nothing here.
  virtual void FillFromData() {}
  // Lays out the panel's controls and sets its height; nothing here.
  virtual void Arrange() {}
  // Codes of the panel's parts under the mouse (0: no special part).
  virtual uint32_t HitAtHot(int x, int y) { return 0; }
  virtual uint32_t HitAtLeft(int x, int y) { return 0; }
  virtual uint32_t HitAtRight(int x, int y) { return 0; }
  // Tells the host that the data changed.
  virtual void DataChanged();
  // A themed host's normal colour; otherwise its selected or normal colour.
  virtual void UpdateColor();
  // Posts the removal of this panel to the host.
  void RequestRemove();

 protected:
  void MouseMove(ui::TShiftState shift, int x, int y) override;
  void MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
  void DblClick() override;
  void Paint() override;

 private:
  friend class TXICustomPanels;
  bool selected_ = false;
  TXIPanelList* group_ = nullptr;
  rtl::TObject* data_ = nullptr;
  std::shared_ptr<void> keep_;
  uint32_t id_;
};

using TXIPanelClass = TXIPanel* (*)(rtl::TComponent* owner);
using TXIGroupPanelClass = TXCustomGroupPanel* (*)(rtl::TComponent* owner);

// One group: its panels (owned, in order) under its group panel (owned).
class TXIPanelList : public TXObject {
  RTL_CLASS(TXIPanelList, TXObject)

 public:
  explicit TXIPanelList(TXICustomPanels* host = nullptr);
  ~TXIPanelList() override;

  TXICustomPanels* Host() const { return host_; }
  TXCustomGroupPanel* GroupPanel() const { return groupPanel_; }
  int Count() const;
  TXIPanel* Panel(int index) const;
  int IndexOf(const TXIPanel* panel) const;
  // -1: none.
  int SelectedIndex() const { return selectedIndex_; }

 private:
  friend class TXICustomPanels;
  TXICustomPanels* host_;
  TXCustomGroupPanel* groupPanel_ = nullptr;  // owned; its panels are its components
  std::vector<TXIPanel*> panels_;
  int selectedIndex_ = -1;
};

// The host of the groups and panels, a gear with a window of its own for the removal requests.
class TXICustomPanels : public gears::TXMessageGear {
  RTL_CLASS(TXICustomPanels, gears::TXMessageGear)

 public:
  explicit TXICustomPanels(rtl::TComponent* owner);
  ~TXICustomPanels() override;
  void BeforeDestruction() override;

  // 0: as many as fit the box's width.
  int32_t Columns() const { return columns_; }
  void SetColumns(int32_t value);
  bool FullWidth() const { return fullWidth_; }
  void SetFullWidth(bool value);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool value) { multiSelect_ = value; }
  bool Themed() const { return themed_; }
  void SetThemed(bool value) { themed_ = value; }
  // The columns in use: Columns, or what fit when the first panel was laid out.
  int EffectiveColumns() const { return effectiveColumns_; }

  ui::TColor PanelColor = ui::clBtnFace;
  ui::TColor PanelSelectedColor = 0xF5EFE3;
  ui::TColor HeaderSelectedColor = ui::clBtnFace;
  ui::TColor HeaderColor = 0xF5EFE3;
  ui::TColor HeaderSelectedTextColor = ui::clBtnText;
  ui::TColor HeaderTextColor = 0;

  TXIPanelClass PanelClass = nullptr;            // null: TXIPanel
  TXIGroupPanelClass GroupPanelClass = nullptr;  // null: TXIGroupPanel

  TXICustomPanelsBox* Box() const { return box_; }
  void SetBox(TXICustomPanelsBox* box) { box_ = box; }
  int GroupCount() const { return static_cast<int>(groups_.size()); }
  TXIPanelList* Group(int index) const { return groups_[static_cast<size_t>(index)].get(); }
  int IndexOfGroup(const TXIPanelList* group) const;
  int SelectedGroup() const { return selectedGroup_; }
  bool Updating() const { return updateCount_ > 0; }

  TXIPanelList* AddGroup();
  TXIPanel* AddPanel(TXIPanelList* group, rtl::TObject* data, std::shared_ptr<void> keep = {});
  void DeletePanel(TXIPanelList* group, int index);
  void Clear();
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  void SelectGroup(int index);
  void SelectPanel(TXIPanelList* group, int index);
  void SetSelected(TXIPanel* panel, bool value);
  void RequestRemove(TXIPanel* panel);
  // The group's panels placed from index from on, and the group panel's height after them.
  void LayoutGroup(TXIPanelList* group, int from = 0);
  // Every group laid out again (the columns recomputed when Columns is 0).
  void Relayout();
  // The panel of that number in any group, or null.
  TXIPanel* FindPanel(uint32_t id) const;

  TNotifyEvent OnItemSelected, OnItemDeselected, OnItemCheckChanged, OnItemDataChanged, OnItemClick,
      OnItemDblClick, OnItemHide;
  TXMouseHitEvent OnItemMouseHot, OnItemMouseBtnLeft, OnItemMouseBtnRight;
  TNotifyEvent OnSelected, OnDeselected, OnCheckChanged, OnClick, OnDblClick;

  // The panels' mouse, as the panels report it.
  void PanelMouseMove(TXIPanel* panel, int x, int y);
  void PanelMouseDown(TXIPanel* panel, ui::TMouseButton button, int x, int y);
  void PanelDblClick(TXIPanel* panel);

 protected:
  void WndProc(ui::TMessage& message) override;

 private:
  void GroupSelected(TXIPanelList* group);
  void GroupDeselected(TXIPanelList* group);
  void ArrangeHeader(TXIPanelList* group);
  int ClientWidth() const;
  void Fire(const TNotifyEvent& event, rtl::TObject* sender) {
    if (event) event(sender);
  }

  int32_t columns_ = 0;
  int effectiveColumns_ = 0;
  bool fullWidth_ = false;
  bool multiSelect_ = false;
  bool themed_ = false;
  int selectedGroup_ = -1;
  int updateCount_ = 0;
  TXICustomPanelsBox* box_ = nullptr;
  std::vector<rtl::Owned<TXIPanelList>> groups_;
};

// The scrolling box of item panels. Its host is its sub-component "Groups".
class TXICustomPanelsBox : public TXScrollBox {
  RTL_CLASS(TXICustomPanelsBox, TXScrollBox)

 public:
  explicit TXICustomPanelsBox(rtl::TComponent* owner);

  TXICustomPanels* Groups() const { return groups_; }
  // Lays the items out for the box's present size.
  virtual void Rearrange() = 0;

 protected:
  void Loaded() override;
  void Resized() override;
  // A box whose host is of a class of its own.
  TXICustomPanelsBox(rtl::TComponent* owner, TXICustomPanels* (*makeGroups)(rtl::TComponent* owner));

 private:
  TXICustomPanels* groups_;  // a component of the box
};

// The plain box: rearranging lays every group out again.
class TXIPanelsBox : public TXICustomPanelsBox {
  RTL_CLASS(TXIPanelsBox, TXICustomPanelsBox)

 public:
  explicit TXIPanelsBox(rtl::TComponent* owner) : TXICustomPanelsBox(owner) {}
  void Rearrange() override;
};

// Places n panels of one size: columns across (several columns) or stacked (one). The first `header` pixels
// belong to the group's header.
struct TXIPanelPlace {
  int Left, Top;
};
int FitColumns(int clientWidth, int panelWidth);
TXIPanelPlace PlacePanel(int index, int columns, int panelWidth, int panelHeight, int header);

void RegisterItemPanelClasses();

}  // namespace vl
