// ⎕NA declarations read once, and each task's plans found by their text.
#include "host/na_plan.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "host/task_vars.h"
#include "host/translate.h"

namespace zolt {

namespace {

// Plans a task keeps at most; past that it starts again (a program that
// makes declarations without end must not grow without end).
constexpr size_t kMaxPlans = 4096;

// Reads the declaration as a call would: the head, then each argument, a
// structure's members after it, up to the end or the first read that fails.
void read_plan(const uint8_t* declaration, NaPlan& plan) {
  plan.head_error = read_declaration_head(declaration, plan.text, plan.head);
  if (plan.head_error != NA_OK) return;
  const int mode = plan.head.align;
  const char* p = plan.head.args;
  for (;;) {
    NaPlan::Step s;
    const char* q = p;
    while (*q == ' ') ++q;
    s.more = *q != 0;
    s.rc = read_argument(p, false, s.arg);
    if (s.rc == kArgRead && s.arg.type == PT_STRUCT) s.struct_size = calc_struct_size(s.arg.brace, s.members, mode);
    plan.steps.push_back(s);
    if (s.rc != kArgRead) return;
    if (s.arg.type != PT_STRUCT) continue;
    for (;;) {
      NaPlan::Step m;
      m.rc = read_argument(p, true, m.arg);
      plan.steps.push_back(m);
      if (m.rc == kArgClose || m.rc == kArgEnd) break;
      if (m.rc != kArgRead) return;
    }
  }
}

std::string_view text_of(const uint8_t* declaration) {
  return std::string_view(reinterpret_cast<const char*>(declaration));
}

}  // namespace

struct NaPlans {
  // The font table the plans were read through (chosen once at start-up).
  const uint8_t* font = nullptr;
  std::unordered_map<std::string, std::unique_ptr<NaPlan>> by_text;
  // The latest plan found and its text: a loop calls one function.
  const std::string* last_text = nullptr;
  NaPlan* last = nullptr;
};

NaPlan& na_plan_for(const uint8_t* declaration) {
  std::shared_ptr<NaPlans>& slot = get_server_side_task_vars().na_plans;
  if (!slot) slot = std::make_shared<NaPlans>();
  NaPlans& plans = *slot;
  const std::string_view text = text_of(declaration);
  if (plans.font != internal_to_font) {
    plans.by_text.clear();
    plans.last = nullptr;
    plans.font = internal_to_font;
  }
  if (plans.last != nullptr && *plans.last_text == text) return *plans.last;
  auto it = plans.by_text.find(std::string(text));
  if (it == plans.by_text.end()) {
    if (plans.by_text.size() >= kMaxPlans) {
      plans.by_text.clear();
      plans.last = nullptr;
    }
    auto plan = std::make_unique<NaPlan>();
    read_plan(declaration, *plan);
    it = plans.by_text.emplace(std::string(text), std::move(plan)).first;
  }
  plans.last_text = &it->first;
  plans.last = it->second.get();
  return *plans.last;
}

void na_prepare(const uint8_t* declaration) { na_plan_for(declaration); }

void na_forget_plans() { get_server_side_task_vars().na_plans.reset(); }

}  // namespace zolt
