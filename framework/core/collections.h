// The framework's own containers: lists with in-place element access, locked queues and key/value lists,
// typed owned collections that sort by name and copy under a duplicate rule, typed object and component
// lists.
#pragma once

#include "platform/rtl/enums.h"

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>

#include "framework/core/classes.h"
#include "framework/core/types.h"
#include "platform/rtl/generics.h"
#include "platform/rtl/sync.h"

namespace vl {

template <class T>
class TXList : public rtl::TList<T> {
 public:
  using rtl::TList<T>::TList;
  // Address of the element in place; valid until the list next grows or shrinks.
  T* GetPItem(int index) { return &this->items_[this->Checked(index)]; }
};

template <class T>
class TXQueue : public rtl::TQueue<T> {
 public:
  void Lock() { monitor_.Enter(); }
  void Unlock() { monitor_.Leave(); }

 private:
  rtl::TMonitor monitor_;
};

// Ordered key/value pairs with a linear key search and a re-entrant monitor of their own.
template <class K, class V>
class TXPairs : public TXList<TXPair<K, V>> {
 public:
  using Pair = TXPair<K, V>;
  explicit TXPairs(rtl::TComparison<K> keyComparer = nullptr, rtl::TComparison<V> valueComparer = nullptr)
      : TXList<Pair>(nullptr),
        keyComparer_(keyComparer ? std::move(keyComparer) : rtl::TComparison<K>(&rtl::DefaultCompare<K>)),
        valueComparer_(valueComparer ? std::move(valueComparer)
                                     : rtl::TComparison<V>(&rtl::DefaultCompare<V>)) {
    // Pairs compare by key first, then by value.
    this->comparer_ = [this](const Pair& a, const Pair& b) {
      int c = keyComparer_(a.Key, b.Key);
      return c != 0 ? c : valueComparer_(a.Value, b.Value);
    };
  }
  TXPairs(const TXPairs&) = delete;
  TXPairs& operator=(const TXPairs&) = delete;

  const rtl::TComparison<K>& KeyComparer() const { return keyComparer_; }
  const rtl::TComparison<V>& ValueComparer() const { return valueComparer_; }

  int IndexOfKey(const K& key) const {
    for (int i = 0; i < this->Count(); ++i)
      if (keyComparer_(this->items_[static_cast<size_t>(i)].Key, key) == 0) return i;
    return -1;
  }
  V GetValue(const K& key) const {
    int i = IndexOfKey(key);
    return i < 0 ? V{} : this->items_[static_cast<size_t>(i)].Value;
  }
  int Add(K key, V value) { return TXList<Pair>::Add(Pair(std::move(key), std::move(value))); }
  using TXList<Pair>::Add;

  void Lock() const { monitor_.Enter(); }
  void Unlock() const { monitor_.Leave(); }

 private:
  rtl::TComparison<K> keyComparer_;
  rtl::TComparison<V> valueComparer_;
  mutable rtl::TMonitor monitor_;
};

using TXUInt32UTF8StringPairs = TXPairs<uint32_t, rtl::UTF8String>;

class TXAnyProcedureList : public TXList<TXAnyProcedure> {
 public:
  TXAnyProcedureList() : TXList<TXAnyProcedure>(TXAnyProcedureComparer{}) {}
};

// Copy modes of TXCustomCollection::CopyItems.
RTL_ENUM(TXCopyMode, int, cmSkip, cmAppend, cmRefuse, cmMerge, cmUpdate)

class TXCustomCollection : public rtl::TCollection {
  RTL_CLASS(TXCustomCollection, rtl::TCollection)

 public:
  TXCustomCollection(TClass itemClass, rtl::TPersistent* owner) : rtl::TCollection(itemClass, owner) {}

  virtual void AddCopies(rtl::TCollection* source);
  virtual void CopyItems(rtl::TCollection* source, TXCopyMode mode);
  int IndexOfName(StringView name) const;
  rtl::TCollectionItem* FindByName(StringView name) const;
  rtl::TCollectionItem* GetFirstOrAdd();
  rtl::TCollectionItem* ItemOrFirst(int index);

 protected:
  // The hook of the typed collections; runs once the collection exists.
  virtual void InitCollection() {}
  void Construct() override { InitCollection(); }
};

// Compares two items by display name without regard to case, ascending.
template <class T>
struct TXCollectionNameAscComparer {
  int operator()(T* a, T* b) const { return rtl::CompareText(a->GetDisplayName(), b->GetDisplayName()); }
};

void SortCollectionItems(rtl::TCollection& c,
                         const std::function<int(rtl::TCollectionItem*, rtl::TCollectionItem*)>& cmp);

// Typed owned collection of items of class T (or of a descendant given at creation).
template <class T>
class TXCollection : public TXCustomCollection {
  RTL_TEMPLATE_CLASS(TXCollection<T>, TXCustomCollection,
                     rtl::TemplateClassName("TXCollection", &T::StaticClass()), nullptr)

 public:
  using Comparison = std::function<int(T*, T*)>;

  explicit TXCollection(rtl::TPersistent* owner) : TXCustomCollection(&T::StaticClass(), owner) {}
  TXCollection(rtl::TPersistent* owner, TClass itemClass)
      : TXCustomCollection(
            itemClass && itemClass->InheritsFrom(&T::StaticClass()) ? itemClass : &T::StaticClass(), owner) {}

  T* GetItem(int index) const { return static_cast<T*>(rtl::TCollection::GetItem(index)); }
  T* operator[](int index) const { return GetItem(index); }
  T* Add() { return static_cast<T*>(rtl::TCollection::Add()); }

  bool Sorted() const { return sorted_; }
  void SetSorted(bool v) { sorted_ = v; }
  const Comparison& Comparer() const { return comparer_; }
  void SetComparer(Comparison c) { comparer_ = std::move(c); }

  void Sort() {
    if (!comparer_) comparer_ = TXCollectionNameAscComparer<T>{};
    if (Count() < 2) return;
    SortCollectionItems(*this, [this](rtl::TCollectionItem* a, rtl::TCollectionItem* b) {
      return comparer_(static_cast<T*>(a), static_cast<T*>(b));
    });
  }
  void AddCopies(rtl::TCollection* source) override {
    TXCustomCollection::AddCopies(source);
    if (sorted_) Sort();
  }
  void CopyItems(rtl::TCollection* source, TXCopyMode mode) override {
    TXCustomCollection::CopyItems(source, mode);
    if (sorted_) Sort();
  }

 private:
  bool sorted_ = false;
  Comparison comparer_;
};

class TXCustomObjectList : public rtl::TObjectList {
  RTL_CLASS(TXCustomObjectList, rtl::TObjectList)
 public:
  explicit TXCustomObjectList(bool ownsObjects = true) : rtl::TObjectList(ownsObjects) {}
};

template <class T>
class TXObjectList : public TXCustomObjectList {
 public:
  using TXCustomObjectList::TXCustomObjectList;
  T* GetItem(int index) const { return static_cast<T*>(TXCustomObjectList::GetItem(index)); }
  T* operator[](int index) const { return GetItem(index); }
  int Add(T* obj) { return TXCustomObjectList::Add(obj); }
};

template <class T>
class TXComponentList : public rtl::TComponentList {
 public:
  using rtl::TComponentList::TComponentList;
  T* GetItem(int index) const { return static_cast<T*>(rtl::TComponentList::GetItem(index)); }
  T* operator[](int index) const { return GetItem(index); }
  // Appends only when the component is not in the list yet; returns its index.
  int Add(T* component) {
    int i = IndexOf(component);
    return i >= 0 ? i : rtl::TComponentList::Add(component);
  }
};

// Triples (first key, second key, value) with one comparer per part.
template <class K1, class K2, class V>
class TXDoublePairs : public TXList<std::tuple<K1, K2, V>> {
 public:
  using Triple = std::tuple<K1, K2, V>;
  explicit TXDoublePairs(rtl::TComparison<K1> c1 = nullptr, rtl::TComparison<K2> c2 = nullptr,
                         rtl::TComparison<V> cv = nullptr)
      : c1_(c1 ? std::move(c1) : rtl::TComparison<K1>(&rtl::DefaultCompare<K1>)),
        c2_(c2 ? std::move(c2) : rtl::TComparison<K2>(&rtl::DefaultCompare<K2>)),
        cv_(cv ? std::move(cv) : rtl::TComparison<V>(&rtl::DefaultCompare<V>)) {
    this->comparer_ = [this](const Triple& a, const Triple& b) {
      int c = c1_(std::get<0>(a), std::get<0>(b));
      if (c == 0) c = c2_(std::get<1>(a), std::get<1>(b));
      return c != 0 ? c : cv_(std::get<2>(a), std::get<2>(b));
    };
  }
  TXDoublePairs(const TXDoublePairs&) = delete;
  TXDoublePairs& operator=(const TXDoublePairs&) = delete;

  int IndexOfFirstKey(const K1& key) const {
    for (int i = 0; i < this->Count(); ++i)
      if (c1_(std::get<0>(this->items_[static_cast<size_t>(i)]), key) == 0) return i;
    return -1;
  }

 private:
  rtl::TComparison<K1> c1_;
  rtl::TComparison<K2> c2_;
  rtl::TComparison<V> cv_;
};

template <class T>
struct IXManagedContainer : public virtual IInterface {
  RTL_INTERFACE(IXManagedContainer, "{8E2B4C6A-5F13-4D7E-9A21-3C4B5D6E7F80}")
  virtual T* GetItem() = 0;
};

// A counted (interlocked) holder of one object, freed with the holder.
template <class T>
class TXManagedContainer : public TXManagedObject, public virtual IXManagedContainer<T> {
 public:
  explicit TXManagedContainer(T* item) : item_(item) {}
  T* GetItem() override { return item_.get(); }
  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    if (iid == IXManagedContainer<T>::IID) {
      *obj = static_cast<IXManagedContainer<T>*>(this);
      _AddRef();
      return rtl::S_OK;
    }
    return TXManagedObject::QueryInterface(iid, obj);
  }
  static IPtr<TXManagedContainer> Create(T* item) {
    return CreateCounted<TXManagedContainer>(cmInterlocked, item);
  }

 private:
  // Objects of the run-time library go as they must (Free); anything else by delete.
  std::conditional_t<std::is_base_of_v<rtl::TObject, T>, rtl::Owned<T>, std::unique_ptr<T>> item_;
};

void RegisterCollectionClasses();

}  // namespace vl
