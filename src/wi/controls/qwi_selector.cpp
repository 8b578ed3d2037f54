// The Selector and Page objects: the active page, page order, tab
// visibility and captions, and their onChange, onShow and onHide.
#include "wi/controls/qwi_selector.h"

#include <algorithm>
#include <cmath>

#include "forms/page_control.h"
#include "host/arg_helpers.h"
#include "platform/exception.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

// --- Selector ----------------------------------------------------------------------

QwiSelector::QwiSelector(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 27;
  MakeQwiControl<TPageControl>(this, p, false);
}

void QwiSelector::ValidAtThisLevel(bool* props, bool* events) {
  QwiValidAtLevel(QwiLevel::Selector, props, events);
}

TPageControl* QwiSelector::pages() const { return static_cast<TPageControl*>(control); }

void QwiSelector::HookCallback(int32_t event) {
  if (event == 23)
    pages()->OnChange = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnChangeHandler);
  else
    QwiVisctrl::HookCallback(event);
}

int QwiSelector::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    case 2: {
      // Pages count from 1 for APL and from 0 in the control, which leaves 0 free to mean that no
      // page is active. An empty Selector answers it without asking for the active page.
      int32_t active = 0;
      if (pages()->PageCount > 0) {
        // An LException while finding the active page or its index is answered as no active page,
        // not passed on to the caller.
        try {
          active = pages()->GetProperty_ActivePage()->GetProperty_PageIndex() + 1;
        } catch (const LException&) {
          active = 0;
        }
      }
      return put_integer(result, space, active);
    }
    case 13: return put_integer(result, space, 0);
    case 88:
    case 131: return kQwiDomain;
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiSelector::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 2: {
      int32_t n;
      if (int rc = get_one_integer(value, n)) return rc;
      // The check comes before n - 1 is used as an index: with three pages 1 to 3 pass and become
      // 0 to 2. An empty Selector refuses every number.
      if (n < 1 || n > pages()->PageCount) return kQwiDomain;
      pages()->SetProperty_ActivePage(pages()->GetProperty_PageFromIndex(n - 1));
      return kQwiOk;
    }
    // The value must be one integer but is then dropped; the style reads as 0 whatever was set.
    case 13: {
      int32_t style;
      return get_one_integer(value, style);
    }
    case 88:
    case 131: return kQwiDomain;
    default: return QwiVisctrl::SetProperty(number, value);
  }
}

// --- Page --------------------------------------------------------------------------

QwiPage::QwiPage(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 26;
  // Checked before any control is made, and needed by the cast to QwiSelector below, which relies
  // on class number 27. A Selector whose control is gone is refused too. The error leaves as a
  // plain int, which is what a catcher must expect.
  if (!p || p->class_number != 27 || !p->control) throw int(kQwiDomain);
  TTabSheet* s = MakeQwiControl<TTabSheet>(this, p, true);
  caption_with_name(s, name);
  s->PageControl = static_cast<QwiSelector*>(p)->pages();
}

void QwiPage::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Page, props, events); }

TTabSheet* QwiPage::sheet() const { return static_cast<TTabSheet*>(control); }

void QwiPage::HookCallback(int32_t event) {
  // The sheet's OnShow and OnHide are bound only when event 28 or 29 is hooked, and the handlers
  // below report those same numbers.
  if (event == 28)
    sheet()->OnShow = NotifyEventHandler(this, &QwiPage::OnShowHandler);
  else if (event == 29)
    sheet()->OnHide = NotifyEventHandler(this, &QwiPage::OnHideHandler);
  else
    QwiVisctrl::HookCallback(event);
}

void QwiPage::OnShowHandler(TObject*) { CheckUserEvent(28, 0, 0, 0, 0); }
void QwiPage::OnHideHandler(TObject*) { CheckUserEvent(29, 0, 0, 0, 0); }

void QwiPage::ShowTab(bool show) {
  // The flag is kept even before the page is opened, when the sheet's TabVisible is left
  // untouched. Property 6 and the requests 270 and 278 all come through here, which keeps flag and
  // tab in step on an open page.
  visible = show;
  if (opened) sheet()->TabVisible = show;
}

int QwiPage::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  switch (number) {
    case 8: return return_caption(sheet(), result, space);
    case 60: return put_integer(result, space, sheet()->PageIndex + 1);
    case 129: return kQwiDomain;
    // 270 and 278 are actions made through a read: they hide or show the tab and answer an empty
    // matrix. The tab is changed before the answer is written, so the change stands whatever
    // put_empty_matrix returns.
    case 270:
      ShowTab(false);
      // Marks property 6 as set, since hiding the tab here has the effect of setting it to 0.
      property_set[6] = true;
      return put_empty_matrix(result, space);
    case 278:
      ShowTab(true);
      return put_empty_matrix(result, space);
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiPage::SetProperty(_QwiProperty number, const uint8_t* value) {
  switch (number) {
    case 6: {
      int32_t v;
      if (int rc = get_one_integer(value, v)) return rc;
      if (v < -1 || v > 1) return kQwiDomain;
      // Only 1 shows the tab; -1 is accepted and hides it just as 0 does.
      ShowTab(v == 1);
      return kQwiOk;
    }
    case 8: return set_caption(sheet(), value);
    case 60: {
      // Anything but one number is ignored.
      double x;
      if (get_exact_floats(value, &x, 1) != 0) return kQwiOk;
      // A fraction goes up to the next place, then into the range of pages: with three pages 1.2
      // gives 2 (index 1), 0 gives 1 (index 0) and 9 gives 3 (index 2). The clamp is done on the
      // double, before the cast, so a huge number cannot overflow int32_t.
      const double place = std::ceil(x);
      TPageControl* pc = sheet()->GetProperty_PageControl();
      // A sheet without a page control counts as having no pages; the request then changes nothing
      // and still succeeds.
      const int32_t count = pc ? pc->GetProperty_PageCount() : 0;
      if (count > 0) sheet()->PageIndex = int32_t(std::clamp(place, 1.0, double(count))) - 1;
      return kQwiOk;
    }
    case 129: return kQwiDomain;
    default: return QwiVisctrl::SetProperty(number, value);
  }
}

}  // namespace zolt
