// TCSpinEdit: an edit box for a whole number with a separate pair of little
// arrows (TCSpinEditArrows) that step it. The arrows own the number's range;
// the edit shows the value as text. A value the arrows reach (they carry the
// value message 'LARR') is shown and raises the edit's exit event, as if the
// user had typed it and left the field; a value the program sets does not.
#pragma once

#include <cstdint>

#include "forms/edit.h"
#include "platform/broadcaster.h"
#include "platform/controls.h"

namespace zolt {

inline constexpr MessageT msg_LittleArrowsValue = FourCharCode("LARR");

class TCSpinEdit;

// Value: assignment only (the value is read as the edit's Text).
class PropertySpinValue {
 public:
  explicit PropertySpinValue(TCSpinEdit* owner) : owner_(owner) {}
  PropertySpinValue(const PropertySpinValue&) = delete;
  int operator=(int value);

 private:
  TCSpinEdit* owner_;
};

// MinValue and MaxValue: the arrows' minimum and maximum (0 and 2147483647
// without arrows); assigning sets them while the edit ignores the arrows.
class PropertySpinMinValue {
 public:
  explicit PropertySpinMinValue(TCSpinEdit* owner) : owner_(owner) {}
  PropertySpinMinValue(const PropertySpinMinValue&) = delete;
  operator int() const;
  int operator=(int value);

 private:
  TCSpinEdit* owner_;
};

class PropertySpinMaxValue {
 public:
  explicit PropertySpinMaxValue(TCSpinEdit* owner) : owner_(owner) {}
  PropertySpinMaxValue(const PropertySpinMaxValue&) = delete;
  operator int() const;
  int operator=(int value);

 private:
  TCSpinEdit* owner_;
};

class TCSpinEdit : public LListener, public TEdit {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TCSP");
  // The edit box's data, then the Name.
  explicit TCSpinEdit(LStream* stream);
  ~TCSpinEdit() override;

  // Attaches the arrows (not owned) and listens to them; null detaches.
  void SetLittleArrows(LLittleArrows* arrows);
  LLittleArrows* GetLittleArrows() const { return mArrows; }
  // Shows v ("%d") and moves the arrows to it (they keep it in their range).
  int SetProperty_Value(int v);
  int GetProperty_MinValue();
  // Sets the arrows' minimum; nothing without arrows.
  int SetProperty_MinValue(int v);
  int GetProperty_MaxValue();
  int SetProperty_MaxValue(int v);
  // The arrows, when attached, then the edit.
  void Enable() override;
  void Disable() override;
  // 'LARR' from the arrows, unless the edit is setting them itself: shows the
  // arrows' new value and raises OnExit.
  void ListenToMessage(MessageT message, void* param) override;

  PropertySpinValue Value{this};
  PropertySpinMinValue MinValue{this};
  PropertySpinMaxValue MaxValue{this};

 private:
  friend class PropertySpinMinValue;
  friend class PropertySpinMaxValue;
  LLittleArrows* mArrows = nullptr;
  int32_t mSetting = 0;
};

class TCSpinEditArrows : public LLittleArrows {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TCSA");
  // The little arrows' data; the step is 1.
  explicit TCSpinEditArrows(LStream* stream);
  // Up (20) adds the step to the value, down (21) takes it away.
  void DoTrackAction(int16_t part, int32_t value) override;

  int32_t Step = 1;
};

}  // namespace zolt
