// The lines that name what was wrong with a failed window-interface request.
#include "wi/core/qwi_request_errors.h"

#include <array>

#include "host/host_text.h"
#include "ide/help/qwi_names.h"
#include "forms/application.h"
#include "wi/core/qwi_system.h"

namespace zolt {

namespace {

// What the common properties take, whatever the class.
struct Takes {
  int32_t number;
  std::string_view what;
};
// The texts are appended to the name and a colon. A property without a row here gets the general
// "refused by" line instead.
constexpr std::array<Takes, 14> kTakes = {{
    {0, "a text"},
    {1, "2 or 4 numbers in range: top, left, and height, width"},
    {3, "2 numbers in range: height, width"},
    {4, "2 numbers in range: height, width"},
    {5, "0 or 1"},
    {8, "a text"},
    {14, "1, 2, 3 or 6 numbers: colours, or red, green, blue from 0 to 255"},
    {16, "a text of at most 35 characters"},
    {17, "one of 1 2 3 4 5 6"},
    {21, "a font name, or (name size style)"},
    {24, "one integer"},
    {33, "one integer, milliseconds"},
    {259, "a text"},
    {260, "0 or 1"},
}};

bool is_method(int32_t number) { return number >= kQwiFirstMethod; }

}  // namespace

// Prefers the name stored in the object, then the class table's first name for its number, then
// the word "object". Null gives an empty text.
std::string QwiClassText(const QwiObj* obj) {
  if (!obj) return {};
  if (!obj->class_name.empty()) return std::string(obj->class_name);
  const std::string_view listed = qwi_first_name(_class_table, obj->class_number);
  return listed.empty() ? std::string("object") : std::string(listed);
}

// The separator goes in only when there is a path, so a top-level name stands alone. The whole is
// converted from internal code in one step.
std::string QwiDottedName(const Text& top, const Text& path) {
  Text whole = top;
  if (!path.empty()) {
    whole.push_back(kQwiSeparator);
    whole += path;
  }
  return utf8_from_internal(whole);
}

std::string_view QwiValueDescription(int32_t number) {
  for (const Takes& t : kTakes)
    if (t.number == number) return t.what;
  return {};
}

// Goes from the most exact reason to the most general: unknown name, name foreign to the class,
// value of the wrong kind, and last a plain refusal by the object.
std::string PropertyErrorLine(const QwiObj& obj, std::string_view name, int32_t number, bool event, bool with_value,
                              int rc) {
  const std::string cls = " (" + QwiClassText(&obj) + ")";
  const std::string n(name);
  if (event) {
    if (number == kQwiNoEvent) return "unknown event: " + n + cls;
    return rc == kQwiDomain ? n + ": a callback is a text" : std::string();
  }
  if (number < 0) {
    // No number was found, so the spelling decides: a name that starts with "on" is reported as an
    // event.
    if (name.starts_with("on")) return "unknown event: " + n + cls;
    return "unknown property: " + n + cls;
  }
  if (rc != kQwiDomain && rc != kQwiRank && rc != kQwiLength) return {};
  // User properties belong to no class, so the test against the class's flags is passed over for
  // them.
  if (number != kQwiUserProperty) {
    std::array<bool, kQwiLastMethod + 1> props{};
    std::array<bool, kQwiLastEvent + 1> events{};
    // ValidForClass is not declared const, hence the cast; it is called here just to fill the two
    // arrays.
    const_cast<QwiObj&>(obj).ValidForClass(props.data(), events.data());
    if (!props[size_t(number)])
      return n + ": not a " + (is_method(number) ? "method" : "property") + " of " + QwiClassText(&obj);
  }
  if (with_value && !is_method(number)) {
    const std::string_view takes = QwiValueDescription(number);
    if (!takes.empty()) return n + ": " + std::string(takes);
  }
  return n + " refused by " + utf8_from_internal(obj.FullName(360)) + cls;
}

void QwiObj::Explain(std::string line) const {
  // The first line stays. Code near the failure speaks before ExplainFailure does, so its more
  // exact words win. QwiSystem empties the line at the start of a request.
  if (QwiSystem* s = System(); s && s->error_line.empty()) s->error_line = std::move(line);
}

std::string NeedsEnvironmentLine(std::string_view what) { return std::string(what) + " the environment (zolt)"; }

std::string NobodyToAnswerLine(std::string_view what) {
  return std::string(what) + " has no OK alone or Cancel, and nobody is there to answer it";
}

bool WithoutEnvironment() { return Application == nullptr; }

}  // namespace zolt
