// TStrings: entries with their name and value parts over the framework's
// array.
#include "forms/string_list.h"

#include <new>

#include "platform/exception.h"

namespace zolt {

namespace {

// A single static object, so references to it stay valid after the call returns.
const AnsiString& empty_string() {
  static const AnsiString empty;
  return empty;
}

// Turns a failed allocation into the framework's exception, so callers don't have to test for
// null.
AnsiString* new_string(std::string_view text) {
  auto* s = new (std::nothrow) AnsiString(text);
  if (s == nullptr) throw LException(err_NilPointer);
  return s;
}

const AnsiString& text_of(const AnsiString* s) { return s ? *s : empty_string(); }

// Clearing the pointers makes a second call harmless. The object is left alone because the list
// does not own it.
void free_strings(StringItem& e) {
  delete e.text;
  delete e.name;
  delete e.value;
  e.text = e.name = e.value = nullptr;
}

}  // namespace

TStrings::TStrings() : LArray(sizeof(StringItem)) {}

// Frees the strings directly instead of through RemoveItemsAt, which would do nothing on a locked
// array and would call ListChanged.
TStrings::~TStrings() {
  for (ArrayIndexT k = 1; k <= GetCount(); ++k) free_strings(*static_cast<StringItem*>(GetItemPtr(k)));
}

// The reference points at the array's own storage, so don't hold it across an insertion or
// removal.
StringItem& TStrings::entry(int i) const {
  if (i < 0 || i >= GetCount()) throw LException(-1);
  return *static_cast<StringItem*>(const_cast<TStrings*>(this)->GetItemPtr(i + 1));
}

int TStrings::Add(const AnsiString& s) { return InsertItem(GetCount(), s, nullptr); }

int TStrings::AddObject(const AnsiString& s, TObject* obj) { return InsertItem(GetCount(), s, obj); }

void TStrings::AddStrings(TStrings*) { throw LException(-1); }

void TStrings::Append(const AnsiString& s) { Add(s); }

void TStrings::Assign(const TStrings& src) {
  // Clearing first would destroy the source when a list is assigned to itself; that case only
  // calls ListChanged.
  if (&src != this) {
    Clear();
    for (int i = 0; i < src.GetProperty_Count(); ++i)
      AddObject(src.GetProperty_StringByIndex(i), src.GetProperty_ObjectByIndex(i));
  }
  ListChanged();
}

// On an empty list position 1 is not valid, so RemoveItemsAt returns without calling ListChanged.
void TStrings::Clear() { RemoveItemsAt(uint32_t(GetCount()), 1); }

void TStrings::Delete(int i) {
  if (i >= 0 && i < GetCount()) RemoveItemsAt(1, i + 1);
}

void TStrings::Exchange(int a, int b) {
  if (a >= 0 && a < GetCount() && b >= 0 && b < GetCount()) SwapItems(a + 1, b + 1);
  ListChanged();
}

int TStrings::IndexOf(const AnsiString& s) const {
  for (int i = 0; i < GetCount(); ++i)
    if (text_of(entry(i).text) == s) return i;
  return -1;
}

int TStrings::IndexOfObject(TObject* obj) const {
  for (int i = 0; i < GetCount(); ++i)
    if (entry(i).object == obj) return i;
  return -1;
}

// An entry without '=' has an empty name, so searching for the empty text finds the first such
// entry, or one that starts with '='.
int TStrings::IndexOfName(const AnsiString& name) const {
  for (int i = 0; i < GetCount(); ++i)
    if (text_of(entry(i).name) == name) return i;
  return -1;
}

void TStrings::Insert(int i, const AnsiString& s) { InsertItem(i, s, nullptr); }

void TStrings::InsertObject(int i, const AnsiString& s, TObject* obj) { InsertItem(i, s, obj); }

void TStrings::Move(int from, int to) {
  if (from >= 0 && from < GetCount() && to >= 0 && to < GetCount()) MoveItem(from + 1, to + 1);
  ListChanged();
}

// Add, AddObject, Insert and InsertObject all come through here. With three entries, i = 1 becomes
// position 2 and 1 is returned; i = 7 appends and 3 is returned.
int TStrings::InsertItem(int i, const AnsiString& s, TObject* obj) {
  StringItem e;
  try {
    SetItemContents(e, s, obj);
    // Index i is array position i + 1; the array appends for a position
    // beyond its end or a negative one and puts position 0 first.
    const ArrayIndexT position = i >= GetCount() ? index_Last : ArrayIndexT(i + 1);
    return InsertItemsAt(1, position, &e) - 1;
  } catch (...) {
    // Once inserted, the array's record owns the strings. Until then only this local one does, so
    // a failure has to free them here.
    free_strings(e);
    throw;
  }
}

// Splits at the first '=' only: "a=b=c" gives name "a" and value "b=c", "a=" gives an empty value,
// and "abc" leaves both empty.
void TStrings::SetItemContents(StringItem& e, const AnsiString& s, TObject* obj) {
  // The pointers are null from here on, so if a later allocation throws, the entry holds only
  // nulls and finished strings, which can still be read and freed.
  free_strings(e);
  e.text = new_string(s.view());
  e.object = obj;
  const std::string_view text = s.view();
  const std::size_t eq = text.find('=');
  e.name = new_string(eq == std::string_view::npos ? std::string_view() : text.substr(0, eq));
  e.value = new_string(eq == std::string_view::npos ? std::string_view() : text.substr(eq + 1));
  ListChanged();
}

const AnsiString& TStrings::GetProperty_StringByIndex(int i) const { return text_of(entry(i).text); }

void TStrings::SetProperty_StringByIndex(int i, const AnsiString& s) {
  StringItem& e = entry(i);
  // Passing the entry's own object back keeps it while the text is replaced.
  SetItemContents(e, s, e.object);
}

TObject* TStrings::GetProperty_ObjectByIndex(int i) const { return entry(i).object; }

TObject* TStrings::SetProperty_ObjectByIndex(int i, TObject* obj) { return entry(i).object = obj; }

const AnsiString& TStrings::GetProperty_NameByIndex(int i) const { return text_of(entry(i).name); }

void TStrings::SetProperty_NameByIndex(int i, const AnsiString& name) {
  StringItem& e = entry(i);
  // The joined text is a temporary built before the call, so freeing e.value inside it does no
  // harm. The text is split again: name "a=b" with value "c" ends up as name "a", value "b=c".
  SetItemContents(e, name + "=" + text_of(e.value), e.object);
}

const AnsiString& TStrings::GetProperty_ValueByIndex(int i) const { return text_of(entry(i).value); }

// An entry without '=' has an empty name, so giving it the value "x" makes its whole text "=x".
void TStrings::SetProperty_ValueByIndex(int i, const AnsiString& value) {
  StringItem& e = entry(i);
  SetItemContents(e, text_of(e.name) + "=" + value, e.object);
}

void TStrings::RemoveItemsAt(uint32_t count, ArrayIndexT position) {
  // The array removes nothing for a first position outside the list, so
  // only a range that starts inside it frees anything.
  if (IsLocked() || !ValidIndex(position)) return;
  bool found = false;
  // Comparing the distance from the start, not an end position, avoids overflow for a huge count.
  // In a list of 5, position 3 with count 10 frees 3, 4 and 5.
  for (ArrayIndexT k = position; k <= GetCount() && uint32_t(k - position) < count; ++k) {
    free_strings(*static_cast<StringItem*>(GetItemPtr(k)));
    found = true;
  }
  // The strings go first, because their pointers are lost once the array drops the records.
  LArray::RemoveItemsAt(count, position);
  if (found) ListChanged();
}

TStrings::PropertyTStringsValues::Element::operator const AnsiString&() const {
  // The index was looked up when the Element was made, so changing the list in between can leave
  // it pointing at another entry.
  return index_ < 0 ? empty_string() : list_->GetProperty_ValueByIndex(index_);
}

TStrings::PropertyTStringsValues::Element& TStrings::PropertyTStringsValues::Element::operator=(
    const AnsiString& value) {
  if (index_ < 0)
    index_ = list_->Add(name_ + "=" + value);
  else
    list_->SetProperty_ValueByIndex(index_, value);
  return *this;
}

}  // namespace zolt
