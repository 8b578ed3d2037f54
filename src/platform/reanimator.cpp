// The class registrar, the layout reanimator, and the resource store.
#include "platform/reanimator.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/commander.h"

namespace zolt {

namespace {

// Builds pane trees from compiled layouts, and holds the class registry and resource store they
// depend on. ReadObjects gets a layout's text from the store, compiles it and passes the stream to
// ObjectsFromStream, which reads tagged records and has the registry's creator build each object.
// Nesting travels through two shared settings, the default view and default commander, which are
// changed during the walk and put back after it. Classes must be registered before a layout that
// needs them is read. LoadKeyMap parses keyboard tables from the same store.
struct Registry {
  std::vector<std::pair<ClassIDT, ClassCreatorFunc>> entries;
};
// The static inside the function is made on first use, so classes can be registered even while
// other globals are still being initialised.
Registry& registry() {
  static Registry r;
  return r;
}

struct Store {
  std::vector<std::filesystem::path> folders;
  std::map<std::pair<int, int16_t>, std::string> texts;
};
Store& store() {
  static Store s;
  return s;
}

const char* folder_of(ResKind k) {
  switch (k) {
    case ResKind::kLayout: return "layouts";
    case ResKind::kMenu: return "menus";
    case ResKind::kMenuBar: return "menubars";
    case ResKind::kKeyMap: return "keymaps";
    case ResKind::kTextTraits: return "texttraits";
    case ResKind::kPattern: return "patterns";
    case ResKind::kCursor: return "cursors";
    case ResKind::kColourIcon: return "coloricons";
    case ResKind::kPicture: return "pictures";
  }
  return "";
}

}  // namespace

void URegistrar::RegisterClass(ClassIDT id, ClassCreatorFunc creator) {
  auto& e = registry().entries;
  for (auto& [k, f] : e)
    if (k == id) {
      // Replacing in place keeps the id's position in the order RegisteredIDs reports.
      f = creator;
      return;
    }
  e.emplace_back(id, creator);
}

bool URegistrar::IsRegistered(ClassIDT id) {
  for (auto& [k, f] : registry().entries)
    if (k == id) return true;
  return false;
}

LPane* URegistrar::CreateObject(ClassIDT id, LStream* stream) {
  for (auto& [k, f] : registry().entries)
    if (k == id) return f(stream);
  return nullptr;
}

void URegistrar::UnregisterAll() { registry().entries.clear(); }

std::vector<ClassIDT> URegistrar::RegisteredIDs() {
  std::vector<ClassIDT> ids;
  for (auto& [k, f] : registry().entries) ids.push_back(k);
  return ids;
}

LPane* UReanimator::ObjectsFromStream(LStream* stream) {
  LView* saved_view = LPane::sDefaultView;
  LCommander* saved_commander = LCommander::GetDefaultCommander();
  std::vector<std::pair<LView*, LCommander*>> views;
  LPane* first = nullptr;
  LPane* last = nullptr;
  ClassIDT substitute = 0, superClass = 0;
  try {
    while (!stream->AtEnd()) {
      uint32_t tag = stream->ReadUInt32();
      if (tag == FourCharCode("objd")) {
        int32_t length = stream->ReadInt32();
        // The length counts the four-byte class id, so a length of 20 leaves 16 bytes of object
        // data. A smaller value than 4 would turn into a huge size in the subtraction below.
        if (length < 4) throw LException(err_NilPointer);
        ClassIDT id = stream->ReadUInt32();
        // The object reads from its own block, so the outer stream stands at the next tag however
        // much of the data the creator uses.
        LStream data(stream->ReadBlock(std::size_t(length - 4)));
        // A substitute class stands in when it is registered; a user class
        // not registered is built as the class it derives from.
        if (substitute != 0 && URegistrar::IsRegistered(substitute)) id = substitute;
        if (!URegistrar::IsRegistered(id) && superClass != 0) id = superClass;
        // Both records apply to the next object only and are spent here, whether or not they were
        // used.
        substitute = superClass = 0;
        if (!URegistrar::IsRegistered(id)) throw LException(err_NilPointer);
        LPane* obj = URegistrar::CreateObject(id, &data);
        if (obj) {
          if (!first) first = obj;
          last = obj;
        }
      } else if (tag == FourCharCode("dopl")) {
        substitute = stream->ReadUInt32();
      } else if (tag == FourCharCode("user")) {
        superClass = stream->ReadUInt32();
      } else if (tag == FourCharCode("comm")) {
        int32_t length = stream->ReadInt32();
        if (length < 0) throw LException(err_NilPointer);
        // Read only to move past it to the next tag.
        stream->ReadBlock(std::size_t(length));
      } else if (tag == FourCharCode("begs")) {
        // Inside a view, the objects go into it and commanders made there
        // (after a tab group, into the group) end with it.
        views.emplace_back(LPane::sDefaultView, LCommander::GetDefaultCommander());
        if (auto* v = dynamic_cast<LView*>(last)) LPane::sDefaultView = v;
      } else if (tag == FourCharCode("ends")) {
        // An "ends" without its "begs" has nothing to restore and fails the layout.
        if (views.empty()) throw LException(err_NilPointer);
        LPane::sDefaultView = views.back().first;
        LCommander::SetDefaultCommander(views.back().second);
        views.pop_back();
      } else if (tag == FourCharCode("end.")) {
        break;
      } else {
        throw LException(err_NilPointer);
      }
    }
  } catch (...) {
    // The defaults go back before anything is deleted, so they do not point into the objects about
    // to go. A first object that already has a superview is left to that view.
    LPane::sDefaultView = saved_view;
    LCommander::SetDefaultCommander(saved_commander);
    // A half-built window goes, with whatever was built inside it.
    if (first && !first->GetSuperView()) delete first;
    throw;
  }
  // Needed on the normal path too: the walk may stop at "end." or at the end of the stream with
  // views still open.
  LPane::sDefaultView = saved_view;
  LCommander::SetDefaultCommander(saved_commander);
  return first;
}

LPane* UReanimator::ReadObjects(int16_t layoutID) {
  auto text = ResourceStore::GetText(ResKind::kLayout, layoutID);
  if (!text) throw LException(err_NilPointer);
  LStream stream(CompileLayout(*text));
  return ObjectsFromStream(&stream);
}

void ResourceStore::AddFolder(const std::filesystem::path& folder) { store().folders.push_back(folder); }
bool ResourceStore::HasFolder(const std::filesystem::path& folder) {
  auto& folders = store().folders;
  return std::find(folders.begin(), folders.end(), folder) != folders.end();
}
// Texts given through SetText are forgotten as well, not just the folders.
void ResourceStore::ClearFolders() {
  store().folders.clear();
  store().texts.clear();
}
void ResourceStore::SetText(ResKind kind, int16_t id, std::string text) {
  store().texts[{int(kind), id}] = std::move(text);
}

std::optional<std::string> ResourceStore::GetText(ResKind kind, int16_t id) {
  // A text set directly wins over files; after that the first folder in order of adding whose file
  // opens wins. Menu 128, for example, is looked for as menus/128.txt in each.
  auto it = store().texts.find({int(kind), id});
  if (it != store().texts.end()) return it->second;
  for (auto& folder : store().folders) {
    std::ifstream f(folder / folder_of(kind) / (std::to_string(id) + ".txt"), std::ios::binary);
    if (!f) continue;
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  return std::nullopt;
}

std::vector<uint8_t> LoadKeyMap(int16_t id) {
  auto text = ResourceStore::GetText(ResKind::kKeyMap, id);
  if (!text) throw LException(err_NilPointer);
  std::vector<uint8_t> table(kKeyMapKeys * kKeyMapColumns, 0);
  std::istringstream in(*text);
  std::string line;
  // Reads a decimal or 0x number and accepts it only if the whole word is used: "0x1F" gives 31,
  // "12a" is refused. The prefix is skipped by hand because from_chars does not take it. A minus
  // sign does pass, so callers check the range.
  auto num = [](const std::string& w, int& out) {
    int base = 10;
    std::size_t skip = 0;
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
      base = 16;
      skip = 2;
    }
    auto r = std::from_chars(w.data() + skip, w.data() + w.size(), out, base);
    return r.ec == std::errc() && r.ptr == w.data() + w.size() && w.size() > skip;
  };
  while (std::getline(in, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    // Blank lines, lines holding only a comment, and the heading are passed over. Splitting at
    // white space also drops the carriage returns that reading files in binary leaves in.
    if (w.empty() || w[0] == "keymap") continue;
    int code = 0;
    // A key line has exactly eight words: "key", the code and six bytes.
    if (w[0] != "key" || w.size() != 2 + kKeyMapColumns || !num(w[1], code) || code < 0 || code >= kKeyMapKeys)
      throw LException(err_NilPointer);
    for (int c = 0; c < kKeyMapColumns; ++c) {
      int b = 0;
      if (!num(w[2 + c], b) || b < 0 || b > 255) throw LException(err_NilPointer);
      // Keys lie one after another, six bytes each, so column 3 of key 2 is byte 15. If a key is
      // named twice, the later line wins.
      table[std::size_t(code) * kKeyMapColumns + c] = uint8_t(b);
    }
  }
  return table;
}

}  // namespace zolt
