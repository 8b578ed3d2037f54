// What each window-interface class answers to, as data: one row per level of
// the class chain (the bases QwiObj, QwiVisbase, QwiVisctrl, QwiWindow,
// QwiShape ... and every concrete class), naming the level it builds on and
// the property, method and event names it adds or takes away. A class's
// validity tables (one flag per property and method number 0 to 352, one
// per event number 0 to 52) are its base's with its own row applied on top.
// They serve the "properties", "methods" and "events" lists only: requests
// are never tested against them.
//
// A new class adds its level to QwiLevel and its row to the table in
// qwi_validity.cpp, and its ValidAtThisLevel is one call:
//   static void ValidAtThisLevel(bool* p, bool* e) { QwiValidAtLevel(QwiLevel::Button, p, e); }
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zolt {

enum class QwiLevel : uint8_t {
  // The bases.
  Obj, System, Visbase, Visctrl, Window, APLTask, Shape,
  // Window kinds (they keep class number 0 in the object).
  Dialog, Document,
  // Controls and dialogs.
  Button, Label, Icon, ListBox, Edit, RadioButton, CheckBox, Movie, Line, Rectangle, RoundRect, Arc, Timer,
  ScrollBar, Combo, Picture, Printer, Menu, Frame, Page, Selector, ProgressBar, RichEdit, Spinner, TrackBar,
  TreeView, Grid, Bevel, Splitter, MsgBox, DlgOpen, DlgSave, DlgDirectory, DlgColour, ToolButton,
  // Charts.
  Chart, Series,
  // Objects beyond the screen.
  Browser, Image, Socket, GetMail, SendMail, HTTPClient,
  Count
};

// One level: names separated by blanks; "a..b" stands for every number
// from a's to b's. Property and method names as the property table spells
// them, event names as the event table does ("onClick").
struct QwiValidityRow {
  QwiLevel level;
  QwiLevel base;          // the level below (Obj for Obj itself)
  int32_t class_number;   // the class table's number; -1 for a base
  std::string_view adds;  // properties and methods
  std::string_view events;
  std::string_view removes = {};
  std::string_view removes_events = {};
};

// The rows, in QwiLevel order.
std::span<const QwiValidityRow> qwi_validity_rows();
// Sets the flags of the level's chain, base first, on the caller's tables
// (kQwiProperties and kQwiEvents entries).
void QwiValidAtLevel(QwiLevel level, bool* props, bool* events);

}  // namespace zolt
