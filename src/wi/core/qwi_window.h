// The window object (classes Form and Window; the Dialog and Document kinds,
// registered with the controls, derive from it and keep class number 0): a
// form built in code on which the window's controls live and its drawing
// recorder draws. It opens when the program has had the chance to fill it,
// can be made modal by `wait`, and turns the user's close box, moves,
// resizes and zooms into events.
#pragma once

#include <memory>

#include "platform/periodical.h"
#include "wi/core/qwi_visbase.h"

namespace zolt {

class TForm;
class TMainMenu;

class QwiWindow : public QwiVisbase {
 public:
  QwiWindow(APLTask* task, const Text& name, QwiObj* parent);
  ~QwiWindow() override;

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override;
  void HookCallback(int32_t event) override;
  void CloseYourself(bool force) override;
  void OnPaintHandler(TObject*) override;
  void ValidAtThisLevel(bool* props, bool* events);

  void OnShowHandler(TObject*);
  void OnHideHandler(TObject*);
  void OnResizeHandler(TObject*);
  void OnMoveHandler(TObject*);
  void OnCloseQueryHandler(TObject*, bool& can_close);
  void OnCloseHandler(TObject*, int& action);
  void OnZoomHandler(TObject*, bool to_standard, bool& allow);

  void GoModal();
  void StopModal() override;

  TForm* form() const { return form_; }
  // The form's menu bar, made by the first Menu put on it and kept, with
  // the window, until the window goes (null without a form).
  TMainMenu* menu_bar();
  QwiWindow* previous_modal() const { return previous_modal_; }
  // Whether the object is to be deleted once the form's close processing
  // has returned.
  bool deletion_pending() const { return deleter_ != nullptr; }

 private:
  // Deletes the window object at the next pass of the event loop, after
  // the form's close processing has returned.
  class Deleter : public LPeriodical {
   public:
    explicit Deleter(QwiWindow* w) : window_(w) { StartRepeating(); }
    void SpendTime(const EventRecord&) override;

   private:
    QwiWindow* window_;
  };

  void EnableOtherWindows(bool enable);

  TForm* form_ = nullptr;
  std::unique_ptr<TMainMenu> menu_bar_;
  QwiWindow* previous_modal_ = nullptr;
  std::unique_ptr<Deleter> deleter_;
};

// Registers the Form's constructor.
void RegisterQwiWindowClasses();

}  // namespace zolt
