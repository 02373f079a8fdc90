#pragma once
// Numeric entry fields: an edit that holds a 64-bit integer and shows it in
// decimal, hexadecimal, octal or binary (optionally as bytes), an edit that
// keeps its value within a range, and a small spin control that steps one.
// Typed characters are filtered by the number mode; a pasted text is not,
// and reads by the same rules as a typed one.
//
// A range edit left with a value out of range beeps, shows one error
// ("Range check error (1 .. 99)") and takes the focus back, unless the
// focus went to a Cancel button or the form is closing anyway; a dialog's
// OK checks again with CheckRangeEdits.
#include <windows.h>

#include <cstdint>
#include <string>

#include "archive/NumberUtils.h"
#include "platform/Controls.h"
#include "platform/Exceptions.h"
#include "platform/StdCtrls.h"

// The message of a value outside a range edit's bounds, in its number mode.
class EUserRangeError : public Exception {
public:
  EUserRangeError(int64_t Min, int64_t Max, TNumMode NumMode);
};

// The base of the number edits: the key filter and the spin control's step.
class TCustomNumEdit : public TCustomEdit {
public:
  // Steps the value (the spin control's arrows); nothing here.
  virtual void IncrementValue(int /*Delta*/) {}

protected:
  TCustomNumEdit(TWinControl* AParent, const TCreateArgs& Args);
  // Asked for every typed character; false drops it.
  virtual bool KeyFilter(wchar_t /*Key*/) { return true; }
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
};

class TNumberEdit : public TCustomNumEdit {
public:
  TNumberEdit(TWinControl* AParent, const TCreateArgs& Args);

  // Reading parses the text (a part that does not convert reads as 0, with
  // a beep and CheckError); writing shows the value in the current format.
  int64_t Value();
  virtual void SetValue(int64_t AValue);
  // The last reading of Value met a part that could not be converted.
  bool CheckError() const { return FCheckError; }
  void IncrementValue(int Delta) override;

  TNumMode NumMode() const { return FNumMode; }
  void SetNumMode(TNumMode AValue);
  // The value's width in bits (0 is taken as 32): the automatic number of
  // digits and the number of bytes.
  int Bits() const { return FBits; }
  void SetBits(int AValue);
  // The least number of digits; 0 outside nmDecimal: as many as Bits need.
  int Digits() const { return FDigits; }
  void SetDigits(int AValue);
  // "$", "%" and "!" before hexadecimal, octal and binary texts; the first
  // character of a text then chooses how it is read.
  bool Prefix() const { return FPrefix; }
  void SetPrefix(bool AValue);
  // The value as bytes joined by "_", the most significant first.
  bool Bytes() const { return FBytes; }
  void SetBytes(bool AValue);
  // A blank every GroupDigits digits from the right (0: none).
  int GroupDigits() const { return FGroupDigits; }
  void SetGroupDigits(int AValue);

protected:
  bool KeyFilter(wchar_t Key) override;
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
  // The stored value, the base of every step.
  int64_t FValue = 0;

private:
  std::wstring FormatNumber(int64_t N, int DigitCount) const;
  int AutoDigits() const;
  void Reformat();

  TNumMode FNumMode = nmDecimal;
  // Which characters may be typed: NumMode, unless a prefix chose another.
  TNumMode FInputMode = nmDecimal;
  int FDigits = 0;
  int FBits = 32;
  bool FPrefix = true;
  bool FBytes = false;
  int FGroupDigits = 0;
  bool FCheckError = false;
};

class TRangeEdit : public TNumberEdit {
public:
  TRangeEdit(TWinControl* AParent, const TCreateArgs& Args);

  // Clamps to MinValue..MaxValue (no range while they are equal).
  void SetValue(int64_t AValue) override;
  int64_t MinValue() const { return FMinValue; }
  void SetMinValue(int64_t AValue);
  int64_t MaxValue() const { return FMaxValue; }
  void SetMaxValue(int64_t AValue);
  // Off: a value out of range is clamped on leaving, without a message.
  bool RangeCheck() const { return FRangeCheck; }
  void SetRangeCheck(bool AValue) { FRangeCheck = AValue; }
  // The value was out of range at the last check.
  bool RangeError() const { return FRangeError; }

  // The check of leaving and of OK: true when the value is in range (or
  // not checked); otherwise the beep, the error and the focus back.
  bool CheckRange();

protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
  bool OutOfRange();
  int64_t FMinValue = 0;
  int64_t FMaxValue = 100;
  bool FRangeCheck = true;
  bool FRangeError = false;
  // A check of leaving waits for the focus change to end.
  bool FCheckPending = false;
};

// CheckRange on every range edit below Parent, in tab order, until one
// fails (that one shows its error); true when all are in range.
bool CheckRangeEdits(TWinControl& Parent);

enum TUDAlignButton { udLeft, udRight };

// Two arrows that step the number edit beside them; also its plus and
// minus keys while it has the focus.
class TNumUpDown : public TCustomPaintControl {
public:
  // The design size is 16 x 21 unless Args gives one.
  TNumUpDown(TWinControl* AParent, const TCreateArgs& Args);

  TCustomNumEdit* Associate() const { return FAssociate; }
  // Only a number edit of the same parent, which no other spin control
  // steps, is taken; the spin control then sits beside it with its height.
  void SetAssociate(TControl* Value);
  TUDAlignButton AlignButton() const { return FAlignButton; }
  void SetAlignButton(TUDAlignButton Value);
  int Increment() const { return FIncrement; }
  void SetIncrement(int Value) { FIncrement = Value; }

  void StepUp();
  void StepDown();
  // The arrows' rectangles, in client pixels (they overlap in the middle).
  RECT UpRect() const;
  RECT DownRect() const;

  TNotifyEvent OnUpClick;
  TNotifyEvent OnDownClick;

protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
  void Paint(HDC DC) override;

private:
  void PlaceBesideAssociate();
  TCustomNumEdit* FAssociate = nullptr;
  TUDAlignButton FAlignButton = udRight;
  int FIncrement = 1;
  bool FUpDown = false;
  bool FDownDown = false;
};
