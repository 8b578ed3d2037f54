// Property proxies: members that read and assign like plain values while the
// owner's virtual accessors do the work. A caller writes `button->Left = 10`
// or `int w = form->Width`; the proxy calls the owner's SetProperty_Left or
// GetProperty_Width, so a subclass that overrides an accessor sees every use.
//
// Property is one template over the owner class, the value type and the
// accessor pair. It holds nothing but its owner pointer, which the owner sets
// to itself when it is built; assigning one property to another copies the
// value through the two owners' accessors, never the pointer. Without a
// setter a property is read-only. IndexedProperty is the same for accessors
// that take an index (list->Strings[i]). PropertyString, PropertyBool and
// PropertyInteger hold their value themselves, for settings that need no
// reaction.
//
// Accessor convention: getters return the value (strings as AnsiString
// const&); setters take it (strings as AnsiString const&) and return the value
// stored, except string setters, which return nothing. A class declares its
// accessors, then the proxy type and member, and names the type after the
// class:
//   virtual int GetProperty_Left();
//   virtual int SetProperty_Left(int left);
//   using PropertyLeft = Property<TControl, int, &TControl::GetProperty_Left, &TControl::SetProperty_Left>;
//   PropertyLeft Left{this};
//   ...
//   using PropertyLeft = TControl::PropertyLeft;  // after the class
#pragma once

#include <type_traits>
#include <utility>

#include "forms/ansi_string.h"

namespace zolt {

namespace property_detail {

template <class F>
struct member_result;
template <class R, class C, class... A>
struct member_result<R (C::*)(A...)> {
  using type = R;
};
template <class R, class C, class... A>
struct member_result<R (C::*)(A...) const> {
  using type = R;
};

template <auto Member>
inline constexpr bool is_set = !std::is_null_pointer_v<decltype(Member)>;

}  // namespace property_detail

template <class Owner, class T, auto Getter, auto Setter = nullptr, auto CStr = nullptr>
class Property {
 public:
  // What reading gives: the getter's result type.
  using Result = typename property_detail::member_result<decltype(Getter)>::type;
  static constexpr bool kWritable = property_detail::is_set<Setter>;

  explicit Property(Owner* owner) : owner_(owner) {}
  Property(const Property&) = delete;

  operator Result() const { return (owner_->*Getter)(); }
  // For pointer-valued properties: the member of the object read.
  Result operator->() const
    requires std::is_pointer_v<Result>
  {
    return (owner_->*Getter)();
  }

  decltype(auto) operator=(T value)
    requires kWritable
  {
    return (owner_->*Setter)(std::move(value));
  }
  // Copies the other owner's value into this owner.
  decltype(auto) operator=(const Property& other)
    requires kWritable
  {
    return (owner_->*Setter)((other.owner_->*Getter)());
  }

  // The text as NUL-terminated characters, without making an AnsiString.
  decltype(auto) c_str() const
    requires property_detail::is_set<CStr>
  {
    return (owner_->*CStr)();
  }

 private:
  Owner* owner_;
};

template <class Owner, class Index, class T, auto Getter, auto Setter = nullptr>
class IndexedProperty {
 public:
  using Result = typename property_detail::member_result<decltype(Getter)>::type;
  static constexpr bool kWritable = property_detail::is_set<Setter>;

  // One indexed value: the owner and the index, made afresh by each [].
  class Element {
   public:
    Element(const Element&) = delete;
    operator Result() const { return (owner_->*Getter)(index_); }
    decltype(auto) operator=(T value)
      requires kWritable
    {
      return (owner_->*Setter)(index_, std::move(value));
    }
    // Copies the other element's value (of this or another owner).
    decltype(auto) operator=(const Element& other)
      requires kWritable
    {
      return (owner_->*Setter)(index_, (other.owner_->*Getter)(other.index_));
    }
    decltype(auto) c_str() const
      requires requires(Result r) { r.c_str(); }
    {
      return (owner_->*Getter)(index_).c_str();
    }

   private:
    friend class IndexedProperty;
    Element(Owner* owner, Index index) : owner_(owner), index_(index) {}
    Owner* owner_;
    Index index_;
  };

  explicit IndexedProperty(Owner* owner) : owner_(owner) {}
  IndexedProperty(const IndexedProperty&) = delete;
  Element operator[](Index index) const { return Element(owner_, index); }

 private:
  Owner* owner_;
};

// A value held by the property itself.
template <class T>
class PropertyValue {
 public:
  PropertyValue() = default;
  explicit PropertyValue(T value) : value_(std::move(value)) {}
  operator const T&() const { return value_; }
  PropertyValue& operator=(T value) {
    value_ = std::move(value);
    return *this;
  }

 protected:
  T value_{};
};

using PropertyBool = PropertyValue<bool>;
using PropertyInteger = PropertyValue<int>;

class PropertyString : public PropertyValue<AnsiString> {
 public:
  using PropertyValue::PropertyValue;
  using PropertyValue::operator=;
  const char* c_str() const { return value_.c_str(); }
};

// The border style of the classes that have one (forms, labels, list boxes,
// tree views, rich edits, scroll boxes, draw grids); their BorderStyle member
// points at this part of them.
class BorderStyleOwner {
 public:
  virtual ~BorderStyleOwner() = default;
  virtual int GetProperty_BorderStyle() = 0;
  virtual int SetProperty_BorderStyle(int style) = 0;
};

using PropertyBorderStyle = Property<BorderStyleOwner, int, &BorderStyleOwner::GetProperty_BorderStyle,
                                     &BorderStyleOwner::SetProperty_BorderStyle>;

}  // namespace zolt
