// A task's window-interface requests as the task serves them (on the main
// thread here, where the hand-off runs at once): new and create, events
// set as callbacks, reads and writes, missing objects, user-defined
// properties, and the fetch of a method's result.
#include <algorithm>

#include "host/arg_helpers.h"
#include "task/apl_task.h"
#include "wi/qwi_support.h"

namespace zolt::test {
namespace {

class Requests : public WiFixture {
 protected:
  APLTaskLocal task{[](uint32_t) { return std::unique_ptr<WsBlock>(); }};
  QwiSystem tsys{&task};

  void SetUp() override {
    WiFixture::SetUp();
    task.system_object = &tsys;
  }
  void TearDown() override {
    task.system_object = nullptr;
    WiFixture::TearDown();
  }
  // A name as the request channel gives it: typed, then reduced to 7 bits.
  static std::string seven_bits(const std::string& as_typed) {
    std::string out;
    for (uint8_t c : typed(as_typed)) out.push_back(char(c & 0x7f));
    return out;
  }
  void name(const std::string& dotted) {
    const Text n = typed(dotted);
    const size_t dot = n.find(kQwiSeparator);
    task.qwi.top = n.substr(0, dot);
    task.qwi.path = dot == Text::npos ? Text() : n.substr(dot + 1);
  }
  int set(const std::string& dotted, const std::string& property, const Image& value) {
    name(dotted);
    task.qwi.has_property = true;
    task.qwi.property = seven_bits(property);
    task.qwi.value = value.data();
    task.result_code = -1;
    task.QwiSetProperty();
    return task.result_code;
  }
  int get(const std::string& dotted, const std::string& property, int32_t size = 4096) {
    name(dotted);
    task.qwi.has_property = !property.empty();
    task.qwi.property = seven_bits(property);
    task.qwi.result = buffer.data();
    task.qwi.size = size;
    return_empty_matrix(buffer.data());
    task.result_code = -1;
    task.QwiGetProperty();
    return task.result_code;
  }
};

TEST_F(Requests, NewCreateAndMissingObjects) {
  EXPECT_EQ(set("W", "new", text("Form")), 0);
  EXPECT_EQ(set("W", "new", text("Form")), kQwiDomain);
  EXPECT_EQ(set("W.B", "new", text("Button")), 0);
  QwiObj* before = find_qwi_object(&tsys, typed("W"), typed("B"));
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(set("W", "onDestroy", text("GONE")), 0);
  // create replaces the object, with everything below it.
  EXPECT_EQ(set("W", "create", text("Form")), 0);
  EXPECT_EQ(find_qwi_object(&tsys, typed("W"), typed("B")), nullptr);
  EXPECT_EQ(tsys.Count(), 1);
  EXPECT_EQ(set("#", "create", text("Form")), kQwiDomain);
  // Missing objects: 88, but delete does nothing and self is empty.
  EXPECT_EQ(get("X", "caption"), kQwiNoObject);
  EXPECT_EQ(set("X", "tie", integer_image({1}, true)), kQwiNoObject);
  EXPECT_EQ(set("X", "onClick", text("A")), kQwiNoObject);
  EXPECT_EQ(get("X", "delete"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(get("X", "self"), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0}));
  EXPECT_EQ(set("X", "∆p", integer_image({1})), kQwiDomain);
  EXPECT_EQ(get("X", "∆p"), kQwiNoObject);
  // Names outside the table: 12 for a class that has no named properties.
  EXPECT_EQ(get("W", "nosuch"), kQwiDomain);
  EXPECT_EQ(set("W", "nosuch", integer_image({1})), kQwiDomain);
  // A new request made for the calling thread's task: none here.
  EXPECT_EQ(qwi_new(typed("Z"), Text(), text("Form").data()), kQwiNoObject);
  // delete on an object removes it.
  EXPECT_EQ(get("W", "delete"), 0);
  EXPECT_EQ(tsys.first_child, nullptr);
}

TEST_F(Requests, EventsAreCallbacksAndSetNoPropertyFlag) {
  ASSERT_EQ(set("W", "new", text("Form")), 0);
  ASSERT_EQ(set("W", "onclick", text("HIT")), 0);
  QwiObj* w = find_qwi_object(&tsys, typed("W"), Text());
  EXPECT_NE(w->FindCallback(24), nullptr);
  EXPECT_FALSE(std::any_of(w->property_set.begin(), w->property_set.end(), [](bool b) { return b; }));
  ASSERT_EQ(get("W", "onselection"), 0);
  EXPECT_EQ(chars(buffer.data()), "hit");
  EXPECT_EQ(set("W", "onclick", integer_image({1})), kQwiDomain);
  EXPECT_EQ(w->FindCallback(24)->text.size(), 3u);
  // A write that succeeds sets the property's flag.
  ASSERT_EQ(set("W", "scale", integer_image({3}, true)), 0);
  EXPECT_TRUE(w->property_set[17]);
  EXPECT_EQ(set("W", "scale", integer_image({7}, true)), kQwiDomain);
  // set: pairs, applied in turn until one fails.
  const Image pairs = nested_image({text("tie"), integer_image({5}, true), text("scale"), integer_image({9}, true)}, {4});
  EXPECT_EQ(set("W", "set", pairs), kQwiDomain);
  EXPECT_EQ(w->event_handle, 5);
  EXPECT_EQ(set("W", "set", nested_image({text("tie")}, {1})), kQwiLength);
  EXPECT_EQ(set("W", "set", text("tie")), kQwiDomain);
}

TEST_F(Requests, UserPropertiesAndTheirRoom) {
  ASSERT_EQ(set("#", "∆big", integer_image({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})), 0);
  EXPECT_EQ(get("#", "∆big"), 0);
  EXPECT_EQ(ints(buffer.data()).size(), 10u);
  EXPECT_EQ(get("#", "∆none"), kQwiValue);
  task.qwi.too_big = false;
  EXPECT_EQ(tsys.GetDeltaProperty("{big", buffer.data(), 40), kQwiTooSmall);
  EXPECT_TRUE(task.qwi.too_big);
  EXPECT_EQ(task.qwi.needed_size, 56);
}

TEST_F(Requests, APendingResultMustBeSmallerThanTheRoom) {
  tsys.SetQwiResult(integer_image({1, 2, 3}));  // 28 bytes
  EXPECT_EQ(get("", "", 28), kQwiTooSmall);
  EXPECT_TRUE(task.qwi.too_big);
  EXPECT_EQ(task.qwi.needed_size, 28);
  EXPECT_EQ(get("", "", 29), 0);
  EXPECT_EQ(ints(buffer.data()), (std::vector<int32_t>{1, 2, 3}));
  // Collected once; then the empty matrix.
  EXPECT_EQ(get("", "", 29), 0);
  EXPECT_EQ(shape(buffer.data()), (std::vector<uint32_t>{0, 0}));
  // A request that names a property frees an uncollected result.
  tsys.SetQwiResult(integer_image({1}));
  EXPECT_EQ(get("#", "class"), 0);
  EXPECT_TRUE(tsys.pending_result.empty());
}

}  // namespace
}  // namespace zolt::test

namespace zolt::test {
namespace {

// A class that takes any property name (as the browser does).
struct Named : StandIn {
  Named(APLTask* t, QwiObj* p) : StandIn(t, p, 53) {}
  bool TakesAnyName() const override { return true; }
  int SetNamedProperty(_QwiProperty number, const uint8_t*, std::string_view name) override {
    heard.push_back(std::string(name) + " " + std::to_string(number));
    return 0;
  }
  int GetNamedProperty(_QwiProperty number, uint8_t* result, int32_t space, std::string_view name) override {
    heard.push_back(std::string(name) + " " + std::to_string(number));
    return put_image(raw_text_image(name), result, space);
  }
  static inline std::vector<std::string> heard;
};

TEST_F(Requests, AClassTakingAnyNameGetsEveryRequestWithItsName) {
  RegisterQwiClass(53, [](APLTask* t, const Text&, QwiObj* p) -> QwiObj* { return new Named(t, p); });
  Named::heard.clear();
  ASSERT_EQ(set("W", "new", text("Form")), 0);
  const Image pairs = nested_image({text("Browser"), text("zoom"), integer_image({2}, true)}, {3});
  ASSERT_EQ(set("W.Web", "new", pairs), 0);
  EXPECT_EQ(set("W.Web", "url", text("x")), 0);
  EXPECT_EQ(set("W.Web", "nosuch", integer_image({1})), 0);
  EXPECT_EQ(get("W.Web", "other"), 0);
  EXPECT_EQ(chars(buffer.data()), "other");
  EXPECT_EQ(Named::heard, (std::vector<std::string>{"zoom -1", "url 256", "nosuch -1", "other -1"}));
  // Its property-set flags follow the table's numbers only.
  QwiObj* web = find_qwi_object(&tsys, typed("W"), typed("Web"));
  ASSERT_NE(web, nullptr);
  EXPECT_TRUE(web->property_set[256]);
  RegisterQwiClass(53, nullptr);
}

}  // namespace
}  // namespace zolt::test
