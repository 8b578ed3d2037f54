// The system's modal dialogs as window-interface objects: the message box
// ("MsgBox", class 39), the open and save file dialogs ("OpenFile" 40,
// "SaveFile" 41), the folder chooser ("ChooseDir" 44) and the colour picker
// ("ChooseColour" 46). APL sets their properties, reads "show" to run the
// dialog, and reads the outcome from the answer of "show" and from the
// properties, which stay for the next "show".
#pragma once

#include <memory>
#include <string>

#include "wi/core/qwi_obj.h"

namespace zolt {

class TColorDialog;
class TOpenDialog;
class TSaveDialog;

class QwiMsgBox : public QwiObj {
 public:
  QwiMsgBox(APLTask* task, const Text& name, QwiObj* parent);
  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  // The message box's flag word: buttons, icon and default button.
  int32_t Flags() const { return style_ | icon_ | default_; }

 private:
  std::string text_, caption_;  // UTF-8
  int32_t style_ = 1, icon_ = 0, default_ = 0;
};

class QwiDlgOpen : public QwiObj {
 public:
  QwiDlgOpen(APLTask* task, const Text& name, QwiObj* parent);
  ~QwiDlgOpen() override;
  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  TOpenDialog* dialog() const { return dialog_.get(); }

 private:
  std::unique_ptr<TOpenDialog> dialog_;
  int32_t style_ = 0;  // the six low bits as set
};

class QwiDlgSave : public QwiObj {
 public:
  QwiDlgSave(APLTask* task, const Text& name, QwiObj* parent);
  ~QwiDlgSave() override;
  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  TSaveDialog* dialog() const { return dialog_.get(); }

 private:
  std::unique_ptr<TSaveDialog> dialog_;
  int32_t style_ = 0;  // bits 2, 4, 8 and 16 as set
};

class QwiDlgDirectory : public QwiObj {
 public:
  // Folder paths of this many characters or more are not taken.
  static constexpr size_t kDirectorySize = 255;
  QwiDlgDirectory(APLTask* task, const Text& name, QwiObj* parent);
  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

 private:
  std::string caption_, directory_;  // UTF-8
};

class QwiDlgColour : public QwiObj {
 public:
  QwiDlgColour(APLTask* task, const Text& name, QwiObj* parent);
  ~QwiDlgColour() override;
  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  TColorDialog* dialog() const { return dialog_.get(); }

 private:
  std::unique_ptr<TColorDialog> dialog_;
};

}  // namespace zolt
