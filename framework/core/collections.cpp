/*
 * Copies, finds and sorts items of a collection through the base collection's own operations.
 * Copying in any mode but append looks each source item up by display name in the target and lets
 * the mode decide between adding, overwriting, passing over and raising. Sorting is a free
 * function that takes its comparison from the caller.
 */
#include "framework/core/collections.h"

namespace vl {

RTL_DEFINE_CLASS(TXCustomCollection) {}

void TXCustomCollection::AddCopies(rtl::TCollection* source) {
  if (!source) return;
  // The count is taken once: copying a collection into itself must not chase its own new items.
  const int count = source->Count();
  for (int i = 0; i < count; ++i) Add()->Assign(source->GetItem(i));
}

void TXCustomCollection::CopyItems(rtl::TCollection* source, TXCopyMode mode) {
  if (!source) return;
  // A mode outside the enum's range is treated as plain append.
  if (mode < cmSkip || mode > cmUpdate) mode = cmAppend;
  const int count = source->Count();  // taken once, as in AddCopies
  for (int i = 0; i < count; ++i) {
    rtl::TCollectionItem* src = source->GetItem(i);
    if (mode == cmAppend) {
      Add()->Assign(src);
      continue;
    }
    String name = src->GetDisplayName();
    // The search also sees items added earlier in this run, so two equal names inside the source
    // count as duplicates too.
    rtl::TCollectionItem* existing = FindByName(name);
    switch (mode) {
      case cmSkip:
        if (!existing) Add()->Assign(src);
        break;
      case cmRefuse:
        // Items copied before the duplicate stay in the collection.
        if (existing) throw rtl::EListError(u"Duplicate: " + name);
        Add()->Assign(src);
        break;
      case cmMerge: (existing ? existing : Add())->Assign(src); break;
      case cmUpdate:
        if (existing) existing->Assign(src);
        break;
      case cmAppend: break;  // handled above
    }
  }
}

int TXCustomCollection::IndexOfName(StringView name) const {
  for (int i = 0; i < Count(); ++i)
    if (rtl::SameText(Items()[static_cast<size_t>(i)]->GetDisplayName(), name)) return i;
  return -1;
}

rtl::TCollectionItem* TXCustomCollection::FindByName(StringView name) const {
  int i = IndexOfName(name);
  return i < 0 ? nullptr : Items()[static_cast<size_t>(i)];
}

rtl::TCollectionItem* TXCustomCollection::GetFirstOrAdd() { return Count() > 0 ? GetItem(0) : Add(); }

// An empty collection gets one item first, so index 0 exists for the fallback: index 7 of 3 items
// gives item 0.
rtl::TCollectionItem* TXCustomCollection::ItemOrFirst(int index) {
  if (Count() == 0) Add();
  return index >= 0 && index < Count() ? GetItem(index) : GetItem(0);
}

// Quicksort with a middle pivot; items are exchanged by changing their indexes, so identities move with them.
void SortCollectionItems(rtl::TCollection& c,
                         const std::function<int(rtl::TCollectionItem*, rtl::TCollectionItem*)>& cmp) {
  std::function<void(int, int)> sort = [&](int low, int high) {
    while (low < high) {
      int i = low, j = high;
      // The pivot is held by pointer, so it stays the same item while indexes change around it.
      rtl::TCollectionItem* pivot = c.GetItem(low + (high - low) / 2);
      while (i <= j) {
        while (cmp(c.GetItem(i), pivot) < 0) ++i;
        while (cmp(c.GetItem(j), pivot) > 0) --j;
        if (i <= j) {
          if (i != j) {
            // Taken before the first move, which changes what sits at index i.
            rtl::TCollectionItem* left = c.GetItem(i);
            c.GetItem(j)->SetIndex(i);
            left->SetIndex(j);
          }
          ++i;
          --j;
        }
      }
      // Recursion handles the left part, the loop goes on with the right one.
      if (low < j) sort(low, j);
      low = i;
    }
  };
  sort(0, c.Count() - 1);
}

RTL_DEFINE_CLASS(TXCustomObjectList) {}

void RegisterCollectionClasses() { rtl::RegisterClass(&TXCustomObjectList::StaticClass()); }

}  // namespace vl
