// The five help keyword tables: each row a key, a short title and the name of
// the row's help page. Page names are "ch_" and three groups of digits; the
// page file is the name with ".htm" in the help folder.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zolt {

// A row keyed by a name: a control keyword (upper case), a system command
// (upper case), a system name without ⎕ (in its own case) or a
// window-interface object, property, method or callback name.
struct HelpRow {
  std::string_view key;
  std::string_view title;
  std::string_view page;
};

// A row keyed by one character in the internal code. A symbol with a monadic
// and a dyadic meaning has two rows, the monadic first.
struct HelpPrimitiveRow {
  uint32_t code;
  std::string_view title;
  std::string_view page;
};

inline constexpr int kHelpPrimitivesRows = 94;
inline constexpr int kHelpSCRows = 23;
inline constexpr int kHelpSysCmdsRows = 44;
inline constexpr int kHelpQuadsRows = 136;
// Window-interface names: objects, then properties, methods and callbacks.
inline constexpr int kHelpQwiObjects = 54, kHelpQwiProperties = 261, kHelpQwiMethods = 91, kHelpQwiCallbacks = 55;
inline constexpr int kHelpQwiRows = kHelpQwiObjects + kHelpQwiProperties + kHelpQwiMethods + kHelpQwiCallbacks;

extern const std::array<HelpPrimitiveRow, kHelpPrimitivesRows> HelpPrimitives;
extern const std::array<HelpRow, kHelpSCRows> HelpSC;
extern const std::array<HelpRow, kHelpSysCmdsRows> HelpSysCmds;
extern const std::array<HelpRow, kHelpQuadsRows> HelpQuads;
extern const std::array<HelpRow, kHelpQwiRows> HelpQwi;

// The window-interface names that HelpQwi lacks: synonyms of its names, and
// classes, properties, methods and events that have no row there. Looked up
// after HelpQwi, so that a name of both keeps HelpQwi's row; in the same four
// groups. Together the two tables name everything the window interface's
// class, property and event tables name.
inline constexpr int kHelpQwiOtherObjects = 2, kHelpQwiOtherProperties = 12, kHelpQwiOtherMethods = 2,
                     kHelpQwiOtherCallbacks = 3;
inline constexpr int kHelpQwiOtherRows =
    kHelpQwiOtherObjects + kHelpQwiOtherProperties + kHelpQwiOtherMethods + kHelpQwiOtherCallbacks;
extern const std::array<HelpRow, kHelpQwiOtherRows> HelpQwiOther;

}  // namespace zolt
