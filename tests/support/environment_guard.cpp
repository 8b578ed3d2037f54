// Every test leaves the process's environment as it found it. A test that
// sets or unsets a variable (TMPDIR, XDG_DOCUMENTS_DIR, ...) and does not
// put it back changes where the tests after it, and every program they
// start, keep their files: the system's shared temporary folder, a folder
// already removed. Linked into every unit-test program: the environment is
// taken before each test and compared after it; a test that changed it is
// named, the environment is put back for the tests that follow, and the
// program fails at its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

using EnvironmentVariables = std::map<std::string, std::string>;

EnvironmentVariables environment_now() {
  EnvironmentVariables vars;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    vars.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return vars;
}

// What changed, as "NAME: before -> after" ("(unset)" for a variable that
// was not there).
std::string environment_changes(const EnvironmentVariables& before, const EnvironmentVariables& after) {
  std::string text;
  auto shown = [](const EnvironmentVariables& vars, const std::string& name) {
    const auto it = vars.find(name);
    return it == vars.end() ? std::string("(unset)") : "\"" + it->second + "\"";
  };
  EnvironmentVariables names = before;
  names.insert(after.begin(), after.end());
  for (const auto& [name, value] : names) {
    const auto b = before.find(name), a = after.find(name);
    if (b != before.end() && a != after.end() && b->second == a->second) continue;
    text += "  " + name + ": " + shown(before, name) + " -> " + shown(after, name) + "\n";
  }
  return text;
}

void put_back(const EnvironmentVariables& before) {
  const EnvironmentVariables now = environment_now();
  for (const auto& [name, value] : now)
    if (!before.count(name)) ::unsetenv(name.c_str());
  for (const auto& [name, value] : before) ::setenv(name.c_str(), value.c_str(), 1);
}

std::vector<std::string>& environment_offenders() {
  static std::vector<std::string> offenders;
  return offenders;
}

class EnvironmentWatch : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { before_ = environment_now(); }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    const EnvironmentVariables after = environment_now();
    if (after == before_) return;
    environment_offenders().push_back(std::string(test.test_suite_name()) + "." + test.name() +
                                      " changed the environment and did not put it back:\n" +
                                      environment_changes(before_, after));
    put_back(before_);
  }

 private:
  EnvironmentVariables before_;
};

class EnvironmentReport : public ::testing::Environment {
 public:
  void TearDown() override {
    for (const std::string& offender : environment_offenders()) ADD_FAILURE() << offender;
  }
};

const bool environment_guard_installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new EnvironmentWatch);
  ::testing::AddGlobalTestEnvironment(new EnvironmentReport);
  return true;
}();

}  // namespace
