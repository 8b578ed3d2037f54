// Helpers of the editing tests: an engine that records its notifications
// (and can refuse changes), key and click events made as the host makes
// them, and a clipboard that records the order in which flavours are put.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/scrap.h"
#include "textengine/textkit.h"

namespace zolt::test {

class RecordingEdit : public TestTextEdit {
 public:
  using TestTextEdit::TestTextEdit;
  using MTextEdit::mIdealColumn;
  using MTextEdit::mLastBlinkTicks;
  using MTextEdit::mMaxLength;
  using MTextEdit::mStyledCopy;
  using MTextEdit::mStyledPaste;
  using MTextEdit::mUndoDeletedLength;
  using MTextEdit::mUndoStart;
  using MTextEdit::mUndoTypedLength;

  void ContentsAboutToChange(int start, int count, bool& allow) override {
    log.push_back("about " + std::to_string(start) + " " + std::to_string(count));
    allow = !refuse;
  }
  void ContentsChanged() override { log.push_back("changed"); }
  void UserChangedText() override { log.push_back("user"); }
  void CharacterCountLimitReached() override { log.push_back("limit"); }
  void SelectionChanged() override {
    ++selectionChanges;
    if (onSelection) onSelection();
  }
  std::vector<std::string> log;
  int selectionChanges = 0;
  std::function<void()> onSelection;
  bool refuse = false;
};

// The commander above the engine: records the keys passed to it.
class KeySink : public LCommander {
 public:
  bool HandleKeyPress(const EventRecord& e) override {
    keys.push_back(uint8_t(e.message & charCodeMask));
    return true;
  }
  std::vector<uint8_t> keys;
};

// A key event as the hosts make one.
inline EventRecord KeyEvent(uint8_t ch, uint16_t modifiers = 0, uint8_t vk = kVK_None, char32_t character = 0) {
  EventRecord e;
  e.what = keyDown;
  e.message = ch | (uint32_t(vk) << 8);
  e.modifiers = modifiers;
  e.character = character ? character : (ch >= 32 && ch < 127 ? char32_t(ch) : 0);
  return e;
}

// The host's clipboard, recording each put (flavour and whether it cleared).
class RecordingClipboard : public HostClipboard {
 public:
  void SetData(FlavorType type, std::span<const uint8_t> data, bool clear) override {
    if (fail) throw LException(-25);
    if (clear) items.clear();
    items[type].assign(data.begin(), data.end());
    puts.push_back({type, clear});
  }
  int32_t GetData(FlavorType type, std::vector<uint8_t>* out) override {
    auto it = items.find(type);
    if (it == items.end()) return 0;
    if (out) *out = it->second;
    return int32_t(it->second.size());
  }
  bool HasData(FlavorType type) override { return items.count(type) != 0; }
  void Clear() override { items.clear(); }

  struct Put {
    FlavorType type;
    bool clear;
    bool operator==(const Put&) const = default;
  };
  std::vector<Put> puts;
  std::map<FlavorType, std::vector<uint8_t>> items;
  bool fail = false;
};

class ClipboardHost : public OffscreenHost {
 public:
  HostClipboard* Clipboard() override { return &clipboard; }
  RecordingClipboard clipboard;
};

// The text engine fixture with a recording engine and a recording
// clipboard.
class EditFixture : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentHost(&host); }
  void TearDown() override {
    delete window;
    SetCurrentHost(nullptr);
  }
  RecordingEdit* MakeEdit(int width = 200, int height = 120,
                          uint16_t attributes = kTextEditable | kTextSelectable) {
    delete window;  // a test may make a second engine
    SWindowInfo info;
    info.bounds = MakeRect(50, 50, 50 + width + 40, 50 + height + 40);
    window = new LWindow(info, nullptr);
    window->Show();
    edit = new RecordingEdit(static_cast<TComponent*>(nullptr));
    edit->PutInside(window, false);
    edit->PlaceInSuperImageAt(10, 10, false);
    edit->ResizeFrameTo(int16_t(width + edit->GetBarWidth()), int16_t(height + edit->GetBarWidth()), false);
    edit->Show();
    window->Activate();
    edit->SetAttribute(0xFFFF, false);
    edit->SetAttribute(attributes, true);
    edit->SetAllTextToFont(TestTraits());
    edit->SetSuperCommander(&sink);
    return edit;
  }
  // Text put in through InsertText, the caret then at the offset.
  RecordingEdit* EditWith(std::string_view text, int caret = -1) {
    MakeEdit();
    edit->InsertText(text.data(), int(text.size()), -1);
    edit->SetInsertionPoint(caret < 0 ? int(text.size()) : caret, true);
    edit->log.clear();
    edit->selectionChanges = 0;
    return edit;
  }
  bool Key(uint8_t ch, uint16_t modifiers = 0, uint8_t vk = kVK_None) {
    return edit->HandleKeyPress(KeyEvent(ch, modifiers, vk));
  }
  void Type(std::string_view s) {
    for (char c : s) Key(uint8_t(c));
  }
  // A mouse down at a point of the frame (the image's point while it is not
  // scrolled); the button goes up at once, after the moves given.
  void ClickAt(int h, int v, uint16_t modifiers = 0, std::vector<Point> moves = {}) {
    ClickPane(host, window, edit, h, v, modifiers, moves);
  }

  ClipboardHost host;
  LWindow* window = nullptr;
  RecordingEdit* edit = nullptr;
  KeySink sink;
};

}  // namespace zolt::test
