// TStrings: the form layer's ordered list of text entries (list-box items,
// INI sections and keys, recent files, attachment lists). Each entry keeps its
// text, the name and value parts of that text split at its first '=' (both
// empty when it has none) and an object pointer the list never owns. Every
// operation takes 0-based indexes; the framework array below counts from 1.
// ListChanged, which does nothing here, tells subclasses to redraw.
//
// Names and texts compare as AnsiString does: same length, same bytes. The
// indexed accessors throw LException(-1) for an index out of range.
#pragma once

#include <cstdint>

#include "forms/ansi_string.h"
#include "forms/objects.h"
#include "forms/property.h"
#include "platform/array.h"

namespace zolt {

// One entry; the three strings belong to it.
struct StringItem {
  AnsiString* text = nullptr;
  AnsiString* name = nullptr;   // the text before the first '='
  AnsiString* value = nullptr;  // the text after it
  TObject* object = nullptr;
};

class TStrings : public LArray, public TPersistent {
 public:
  TStrings();
  ~TStrings() override;

  // Append at the end; the new entry's index.
  virtual int Add(const AnsiString& s);
  virtual int AddObject(const AnsiString& s, TObject* obj);
  // Not supported: throws LException(-1).
  virtual void AddStrings(TStrings* other);
  virtual void Append(const AnsiString& s);
  // This list becomes a copy of the source's texts and objects.
  virtual void Assign(const TStrings& src);
  virtual void Clear();
  // Nothing for an index out of range.
  virtual void Delete(int i);
  // Swaps two entries (nothing for an index out of range), then
  // ListChanged.
  virtual void Exchange(int a, int b);
  // The first entry whose text, object or name is the one given; -1 when
  // none.
  virtual int IndexOf(const AnsiString& s) const;
  virtual int IndexOfObject(TObject* obj) const;
  virtual int IndexOfName(const AnsiString& name) const;
  virtual void Insert(int i, const AnsiString& s);
  virtual void InsertObject(int i, const AnsiString& s, TObject* obj);
  // Takes entry `from` out and puts it back at `to` (nothing for an index
  // out of range), then ListChanged.
  virtual void Move(int from, int to);
  // Inserts an entry at index i: an index at or above the count appends, -1
  // inserts at the front, one below -1 appends. The index where it landed.
  virtual int InsertItem(int i, const AnsiString& s, TObject* obj);
  // Gives an entry its text (split into name and value) and object, then
  // ListChanged.
  virtual void SetItemContents(StringItem& entry, const AnsiString& s, TObject* obj);
  virtual void ListChanged() {}
  virtual int GetProperty_Count() const { return GetCount(); }
  virtual const AnsiString& GetProperty_StringByIndex(int i) const;
  virtual void SetProperty_StringByIndex(int i, const AnsiString& s);
  virtual TObject* GetProperty_ObjectByIndex(int i) const;
  // Stores the object without ListChanged.
  virtual TObject* SetProperty_ObjectByIndex(int i, TObject* obj);
  virtual const AnsiString& GetProperty_NameByIndex(int i) const;
  // The text becomes name=value with the entry's value.
  virtual void SetProperty_NameByIndex(int i, const AnsiString& name);
  virtual const AnsiString& GetProperty_ValueByIndex(int i) const;
  // The text becomes name=value with the entry's name.
  virtual void SetProperty_ValueByIndex(int i, const AnsiString& value);

  // Frees the strings of the entries removed (1-based positions, as the
  // array counts); nothing while the array is locked. ListChanged when an
  // entry went.
  void RemoveItemsAt(uint32_t count, ArrayIndexT position) override;

  using PropertyTStringsCount = Property<TStrings, int, &TStrings::GetProperty_Count>;
  using PropertyTStringsStrings = IndexedProperty<TStrings, int, AnsiString, &TStrings::GetProperty_StringByIndex,
                                                  &TStrings::SetProperty_StringByIndex>;
  using PropertyTStringsNames = IndexedProperty<TStrings, int, AnsiString, &TStrings::GetProperty_NameByIndex,
                                                &TStrings::SetProperty_NameByIndex>;
  using PropertyTStringsObjects = IndexedProperty<TStrings, int, TObject*, &TStrings::GetProperty_ObjectByIndex,
                                                  &TStrings::SetProperty_ObjectByIndex>;

  // Values[name]: the value part of the first entry with that name. An
  // absent name reads as the empty text; assigning to it appends name=value.
  class PropertyTStringsValues {
   public:
    class Element {
     public:
      Element(const Element&) = delete;
      operator const AnsiString&() const;
      Element& operator=(const AnsiString& value);
      const char* c_str() const { return static_cast<const AnsiString&>(*this).c_str(); }

     private:
      friend class PropertyTStringsValues;
      Element(TStrings* list, const AnsiString& name) : list_(list), name_(name), index_(list->IndexOfName(name)) {}
      TStrings* list_;
      AnsiString name_;
      int index_;
    };

    explicit PropertyTStringsValues(TStrings* list) : list_(list) {}
    PropertyTStringsValues(const PropertyTStringsValues&) = delete;
    Element operator[](const AnsiString& name) const { return Element(list_, name); }

   private:
    TStrings* list_;
  };

  PropertyTStringsCount Count{this};
  PropertyTStringsStrings Strings{this};
  PropertyTStringsNames Names{this};
  PropertyTStringsValues Values{this};
  PropertyTStringsObjects Objects{this};

 private:
  // Entry i; throws LException(-1) when there is none.
  StringItem& entry(int i) const;
};

using PropertyTStringsCount = TStrings::PropertyTStringsCount;
using PropertyTStringsStrings = TStrings::PropertyTStringsStrings;
using PropertyTStringsNames = TStrings::PropertyTStringsNames;
using PropertyTStringsValues = TStrings::PropertyTStringsValues;
using PropertyTStringsObjects = TStrings::PropertyTStringsObjects;

}  // namespace zolt
