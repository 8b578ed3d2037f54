// Building panes from layouts: the registrar maps class ids to the
// functions that build an object from its stream, the reanimator walks a
// compiled layout, and the resource store finds layouts, menus, menu bars
// and keyboard tables (one text file each) in the resource folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/pane.h"
#include "platform/stream.h"

namespace zolt {

using ClassCreatorFunc = LPane* (*)(LStream*);

class URegistrar {
 public:
  // Registering an id again replaces its creator.
  static void RegisterClass(ClassIDT id, ClassCreatorFunc creator);
  static bool IsRegistered(ClassIDT id);
  // The object built by the id's creator; null for an id nobody registered.
  static LPane* CreateObject(ClassIDT id, LStream* stream);
  static void UnregisterAll();
  // Ids in the order they were first registered.
  static std::vector<ClassIDT> RegisteredIDs();
};

template <class T>
struct TRegistrar {
  static LPane* CreateFromStream(LStream* stream) { return new T(stream); }
  static void Register() { URegistrar::RegisterClass(T::class_ID, &CreateFromStream); }
};

class UReanimator {
 public:
  // Builds the objects of a compiled layout: each object goes into the
  // default view, a "begin" makes the object before it the default view
  // until the matching "end". Returns the first object built. A class that
  // nobody registered (after a substitute or a user record's superclass)
  // fails the whole layout with LException('nilP').
  static LPane* ObjectsFromStream(LStream* stream);
  // The same for the layout of that id from the resource store.
  static LPane* ReadObjects(int16_t layoutID);
};

// Resource kinds and the folder names they live in.
enum class ResKind { kLayout, kMenu, kMenuBar, kKeyMap, kTextTraits, kPattern, kCursor, kColourIcon, kPicture };

class ResourceStore {
 public:
  // Folders searched in order; each holds layouts/, menus/, menubars/,
  // keymaps/, texttraits/, patterns/, cursors/, coloricons/ and pictures/ with files
  // named <id>.txt.
  static void AddFolder(const std::filesystem::path& folder);
  static bool HasFolder(const std::filesystem::path& folder);
  static void ClearFolders();
  // Text given directly (tests, built-in defaults), found before files.
  static void SetText(ResKind kind, int16_t id, std::string text);
  static std::optional<std::string> GetText(ResKind kind, int16_t id);
};

// A keyboard table: 79 keys of 6 bytes, indexed by virtual key code.
inline constexpr int kKeyMapKeys = 79;
inline constexpr int kKeyMapColumns = 6;
// Reads keyboard table id; the text holds lines "key <code> <b0> .. <b5>"
// (keys not named are zero). Throws LException when it is missing or bad.
std::vector<uint8_t> LoadKeyMap(int16_t id);

}  // namespace zolt
