/*
 * Numeric edit controls and a spin control that steps them. TNumberEdit keeps an int64 FValue and
 * its text in step: SetValue formats FValue in the current mode, with prefix, digit count,
 * grouping or byte form, and writes the text, while Value parses the text back part by part at
 * each '_' and beeps on parts it cannot read. Typed characters pass through KeyFilter from the
 * WM_CHAR handler, and leaving the edit reformats it through SetValue(Value()). TRangeEdit clamps
 * in SetValue and, when it loses the focus out of range, posts kCheckRange to itself so the error
 * box comes after the focus change; CheckRangeEdits runs the same check over a control tree.
 * TNumUpDown draws two arrows and calls its associate's IncrementValue, which steps from FValue.
 */
#include "ui/NumberEd.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "platform/Forms.h"
#include "platform/Gettext.h"
#include "platform/Themes.h"

namespace {

// Window class that each TNumUpDown registers and creates its window from.
const wchar_t kUpDownClass[] = L"CorvaneNumUpDown";
// Posted to a range edit that lost the focus with a value out of range: the
// error is shown once the focus change is over.
const UINT kCheckRange = WM_USER + 40;

// The system's error sound, used for rejected keys, unreadable parts and range errors.
void ErrorBeep() { MessageBeep(MB_ICONHAND); }

// Strips blanks and tabs at both ends only, so "  1 2 " becomes "1 2"; an all-blank text gives the
// empty string.
std::wstring Trimmed(const std::wstring& S) {
  const size_t first = S.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return {};
  return S.substr(first, S.find_last_not_of(L" \t") - first + 1);
}

// The mode a leading character selects when prefixes are on; any character other than '$', '%' or
// '!', such as a digit or a sign, means decimal.
TNumMode ModeOfPrefix(wchar_t C) {
  switch (C) {
    case L'$': return nmHex;
    case L'%': return nmOctal;
    case L'!': return nmBin;
    default: return nmDecimal;
  }
}

// The inverse of ModeOfPrefix; the decimal modes have no prefix, so nothing is added.
const wchar_t* PrefixOf(TNumMode Mode) {
  switch (Mode) {
    case nmHex: return L"$";
    case nmOctal: return L"%";
    case nmBin: return L"!";
    default: return L"";
  }
}

// A decimal part: blanks removed, an optional sign, digits, within 32 bits.
bool ReadDecimal(const std::wstring& Part, int64_t& Value) {
  // Every blank is dropped, not only the outer ones, so group separators vanish: "1 234" reads as
  // 1234.
  std::wstring digits;
  for (wchar_t c : Part)
    if (c != L' ') digits += c;
  if (digits.empty()) return false;
  size_t i = digits[0] == L'+' || digits[0] == L'-' ? 1 : 0;
  // A lone sign has no digits and fails.
  if (i == digits.size()) return false;
  for (size_t k = i; k < digits.size(); ++k)
    if (digits[k] < L'0' || digits[k] > L'9') return false;
  // More than 11 digits is refused before conversion, so wcstoll never sees a number too large for
  // long long; 11 digits still fit, and the 32-bit test below decides: 2147483648 fails while
  // -2147483648 passes.
  if (digits.size() - i > 11) return false;
  const long long value = std::wcstoll(digits.c_str(), nullptr, 10);
  if (value < INT32_MIN || value > INT32_MAX) return false;
  Value = value;
  return true;
}

// Reads one '_'-separated part in the given mode.
bool ReadPart(const std::wstring& Part, TNumMode Mode, int64_t& Value) {
  switch (Mode) {
    case nmHex: {
      // A hex part is trimmed and loses one leading '$', so both "$1F" and " 1F " reach
      // TryHexToInt as "1F"; a bare "$" fails.
      std::wstring hex = Trimmed(Part);
      if (!hex.empty() && hex[0] == L'$') hex.erase(0, 1);
      return !hex.empty() && TryHexToInt(hex, Value);
    }
    // Octal and binary parts go to the converters as they stand, blanks and prefix included.
    case nmOctal: return TryOctToInt(Part, Value);
    case nmBin: return TryBinToInt(Part, Value);
    default: return ReadDecimal(Part, Value);
  }
}

// Digits of Value in the mode's base, without prefix or grouping; the range error uses it for its
// bounds.
std::wstring InBase(int64_t Value, TNumMode Mode) {
  wchar_t text[80];
  switch (Mode) {
    case nmHex:
      // Hex and octal print the 64-bit pattern as unsigned, so -1 shows as sixteen F digits.
      swprintf(text, 80, L"%llX", static_cast<unsigned long long>(Value));
      return text;
    case nmOctal:
      swprintf(text, 80, L"%llo", static_cast<unsigned long long>(Value));
      return text;
    case nmBin: {
      std::wstring bits;
      auto rest = static_cast<uint64_t>(Value);
      // Binary is built from the lowest bit leftwards; the do-while makes 0 give "0", and 5 gives
      // "101".
      do {
        bits.insert(bits.begin(), static_cast<wchar_t>(L'0' + (rest & 1)));
        rest >>= 1;
      } while (rest);
      return bits;
    }
    default:
      swprintf(text, 80, L"%lld", static_cast<long long>(Value));
      return text;
  }
}

}  // namespace

// --- EUserRangeError ----------------------------------------------------------

EUserRangeError::EUserRangeError(int64_t Min, int64_t Max, TNumMode NumMode)
    : Exception(dgettext(L"dialogs-svg", L"Range check error") + L" (" + PrefixOf(NumMode) + InBase(Min, NumMode) +
                L" .. " + PrefixOf(NumMode) + InBase(Max, NumMode) + L")") {}

// --- TCustomNumEdit -------------------------------------------------------------

TCustomNumEdit::TCustomNumEdit(TWinControl* AParent, const TCreateArgs& Args) : TCustomEdit(AParent, Args) {
  // A standard edit window that is a tab stop and scrolls sideways instead of limiting the text to
  // its width.
  CreateHandle(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
}

LRESULT TCustomNumEdit::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Returning 0 without the default handling drops a character KeyFilter refuses; accepted
  // characters and all other messages go on to the edit.
  if (Msg == WM_CHAR && !KeyFilter(static_cast<wchar_t>(WParam))) return 0;
  return TCustomEdit::WndProc(Msg, WParam, LParam);
}

// --- TNumberEdit ----------------------------------------------------------------

TNumberEdit::TNumberEdit(TWinControl* AParent, const TCreateArgs& Args) : TCustomNumEdit(AParent, Args) {
  // The text starts matching FValue's initial 0.
  SetText(L"0");
}

// Digits needed to show the bits in the mode's base: bits·ln2/ln(base) plus 0.5, rounded. With 32
// bits that is 8.5 → 8 in hex, 11.17 → 11 in octal, 32.5 → 32 in binary and 10.13 → 10 in decimal.
int TNumberEdit::AutoDigits() const {
  int base = 10;
  switch (FNumMode) {
    case nmHex: base = 16; break;
    case nmOctal: base = 8; break;
    case nmBin: base = 2; break;
    default: break;
  }
  // Widths above 63 bits count as 63.
  const int bits = std::min(FBits, 63);
  // Halves go to the even neighbour (the default rounding of nearbyint).
  return static_cast<int>(std::nearbyint(bits * std::log(2.0) / std::log(static_cast<double>(base)) + 0.5));
}

// The prefix is added only in hex, octal and binary with Prefix on; those three format the low 32
// bits of N, while the decimal modes format all of N and pass true for the last flag only in
// nmZeroDec.
std::wstring TNumberEdit::FormatNumber(int64_t N, int DigitCount) const {
  const std::wstring prefix = FPrefix ? PrefixOf(FNumMode) : L"";
  switch (FNumMode) {
    case nmHex: return prefix + IntToHexGrouped(static_cast<int32_t>(N), DigitCount, FGroupDigits);
    case nmOctal: return prefix + IntToOctGrouped(static_cast<int32_t>(N), DigitCount, FGroupDigits);
    case nmBin: return prefix + IntToBinGrouped(static_cast<int32_t>(N), DigitCount, FGroupDigits);
    default: return IntToDecGrouped(N, DigitCount, FGroupDigits, FNumMode == nmZeroDec);
  }
}

void TNumberEdit::SetValue(int64_t AValue) {
  // Compared with the old FValue, so a Reformat of the same value does not set the modify flag
  // below.
  const bool changed = AValue != FValue;
  FValue = AValue;
  // Digits 0 means automatic in every mode except nmDecimal, where 0 is passed on as it stands.
  const int digits = FDigits == 0 && FNumMode != nmDecimal ? AutoDigits() : FDigits;
  std::wstring text;
  if (!FBytes) {
    text = FormatNumber(FValue, digits);
  } else {
    // Fixed digit count per byte piece, picked by FNumMode's value; Digits and AutoDigits do not
    // apply in byte form.
    static constexpr int kByteDigits[] = {3, 2, 3, 8, 3};  // by TNumMode
    int64_t rest = FValue;
    // The byte count rounds FBits up to whole bytes: 32 bits give 4, 12 give 2. The lowest byte is
    // formatted first and each next one goes in front with '_', so 0x1234 at 16 bits in hex
    // becomes the 0x12 piece, '_', then the 0x34 piece.
    for (int i = 0, count = (FBits - 1) / 8 + 1; i < count; ++i) {
      const std::wstring piece = FormatNumber(rest & 0xFF, kByteDigits[FNumMode]);
      text = i == 0 ? piece : piece + L"_" + text;
      rest /= 256;
    }
  }
  SetText(text);
  // Selection start and end both at the text's length: the caret goes to the end with nothing
  // selected.
  SendMessageW(FHandle, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
  if (changed) SendMessageW(FHandle, EM_SETMODIFY, TRUE, 0);
}

int64_t TNumberEdit::Value() {
  const std::wstring text = Trimmed(Text());
  // An empty text or a lone sign reads as 0 without a beep, and returns before CheckError is
  // reset.
  if (text.empty() || text == L"+" || text == L"-") return 0;
  // With prefixes on, only the first character chooses the base of all parts, so "$12_$34" is hex
  // and "12_34" decimal; otherwise the input mode decides, with nmZeroDec read as decimal.
  const TNumMode mode = FPrefix ? ModeOfPrefix(text[0]) : (FInputMode == nmZeroDec ? nmDecimal : FInputMode);
  FCheckError = false;
  int64_t result = 0;
  size_t start = 0;
  while (true) {
    // The last part runs to the end of the text, where find gives npos.
    const size_t end = std::min(text.find(L'_', start), text.size());
    int64_t part = 0;
    // A part that does not read counts as 0 and beeps; the remaining parts are still read.
    if (!ReadPart(text.substr(start, end - start), mode, part)) {
      part = 0;
      ErrorBeep();
      FCheckError = true;
    }
    // Each part is taken as one byte: "$12_$34" gives 0x12·256 + 0x34 = 0x1234, and a text without
    // '_' is a single part that reads as that number. The arithmetic is unsigned, so a long chain
    // wraps instead of overflowing.
    result = static_cast<int64_t>(static_cast<uint64_t>(result) * 256 + static_cast<uint64_t>(part));
    if (end == text.size()) break;
    start = end + 1;
  }
  return result;
}

// Steps from FValue, not from the text (WM_KEYUP keeps the two in step), through the virtual
// SetValue, so a range edit clamps the result.
void TNumberEdit::IncrementValue(int Delta) { SetValue(FValue + Delta); }

// Rewrites the text from FValue after a format setting changed; because SetValue is virtual, a
// range edit is also re-clamped.
void TNumberEdit::Reformat() { SetValue(FValue); }

void TNumberEdit::SetNumMode(TNumMode AValue) {
  const bool changed = AValue != FNumMode;
  FNumMode = AValue;
  // Setting the mode also resets the input mode that a typed prefix may have changed.
  FInputMode = AValue;
  if (changed) Reformat();
}

void TNumberEdit::SetBits(int AValue) {
  if (AValue == 0) AValue = 32;
  if (AValue == FBits) return;
  FBits = AValue;
  Reformat();
}

void TNumberEdit::SetDigits(int AValue) {
  if (AValue == FDigits) return;
  FDigits = AValue;
  Reformat();
}

void TNumberEdit::SetPrefix(bool AValue) {
  if (AValue == FPrefix) return;
  FPrefix = AValue;
  Reformat();
}

void TNumberEdit::SetBytes(bool AValue) {
  if (AValue == FBytes) return;
  FBytes = AValue;
  Reformat();
}

void TNumberEdit::SetGroupDigits(int AValue) {
  if (AValue == FGroupDigits) return;
  FGroupDigits = AValue;
  Reformat();
}

bool TNumberEdit::KeyFilter(wchar_t Key) {
  const std::wstring text = Trimmed(Text());
  DWORD start = 0, end = 0;
  SendMessageW(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Typing over a selection of the whole text replaces it, so the old first character no longer
  // counts.
  const bool wholeSelected = start == 0 && end >= static_cast<DWORD>(GetWindowTextLengthW(FHandle));
  // The text's first character decides the mode, or the key itself when the text is empty or
  // wholly selected: typing '$' into an empty edit switches to hex, while '$' after an existing
  // "1" is refused as a decimal key.
  const wchar_t deciding = !text.empty() && !wholeSelected ? text[0] : Key;
  if (FPrefix) FInputMode = ModeOfPrefix(deciding);
  // Control characters such as backspace always pass, after the input mode has been updated.
  if (Key <= L' ') return true;
  bool accepted = false;
  switch (FInputMode) {
    // Each mode accepts its own prefix character besides its digits; decimal accepts either sign
    // at any position.
    case nmHex: accepted = Key == L'$' || std::iswxdigit(Key); break;
    case nmOctal: accepted = Key == L'%' || (Key >= L'0' && Key <= L'7'); break;
    case nmBin: accepted = Key == L'!' || Key == L'0' || Key == L'1'; break;
    default: accepted = Key == L'+' || Key == L'-' || (Key >= L'0' && Key <= L'9'); break;
  }
  // iswxdigit also takes full-width digits.
  if (FInputMode == nmHex && Key > L'f') accepted = false;
  if (!accepted) ErrorBeep();
  return accepted;
}

LRESULT TNumberEdit::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_KEYUP:
      // The spin control steps from what was typed.
      FValue = Value();
      break;
    // Value may beep on unreadable parts; the virtual SetValue then formats the result, and clamps
    // it in a range edit, before the edit's own handling runs.
    case WM_KILLFOCUS:
      // The text leaves in its formatted form.
      SetValue(Value());
      break;
    default:
      break;
  }
  return TCustomNumEdit::WndProc(Msg, WParam, LParam);
}

// --- TRangeEdit -----------------------------------------------------------------

TRangeEdit::TRangeEdit(TWinControl* AParent, const TCreateArgs& Args) : TNumberEdit(AParent, Args) {}

void TRangeEdit::SetValue(int64_t AValue) {
  // No clamping while the bounds are equal. The lower bound is min(Min, Max), so clamp never gets
  // its bounds in the wrong order: with Min 2 and Max 99, 150 becomes 99 and 0 becomes 2, while a
  // Min above Max pins every value to Max.
  if (FMinValue != FMaxValue) AValue = std::clamp(AValue, std::min(FMinValue, FMaxValue), FMaxValue);
  TNumberEdit::SetValue(AValue);
}

void TRangeEdit::SetMinValue(int64_t AValue) {
  FMinValue = AValue;
  // A new bound re-clamps and reformats the current value at once.
  SetValue(FValue);
}

void TRangeEdit::SetMaxValue(int64_t AValue) {
  FMaxValue = AValue;
  SetValue(FValue);
}

bool TRangeEdit::OutOfRange() {
  // Reads the text into FValue, beeping on unreadable parts, without rewriting the text; with
  // RangeCheck off or equal bounds it never reports an error.
  FValue = Value();
  FRangeError = FRangeCheck && FMinValue != FMaxValue && (FValue < FMinValue || FValue > FMaxValue);
  return FRangeError;
}

bool TRangeEdit::CheckRange() {
  // Cleared first, so a kCheckRange already posted finds nothing pending and shows no second
  // message.
  FCheckPending = false;
  if (!OutOfRange()) return true;
  ErrorBeep();
  // The message names both bounds in the edit's NumMode; the focus then returns with all the text
  // selected for retyping.
  Application.ShowException(EUserRangeError(FMinValue, FMaxValue, NumMode()).Message());
  SetFocus();
  SelectAll();
  return false;
}

LRESULT TRangeEdit::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_KILLFOCUS: {
      if (!OutOfRange()) break;  // the number edit's exit clamps and formats
      // Out of range: no error while the dialog is being cancelled or
      // closed, or the user turned to another program; OK checks again.
      const auto* target = dynamic_cast<const TButton*>(FromHandle(reinterpret_cast<HWND>(WParam)));
      // WParam is the window taking the focus; the error is deferred only when the form stays
      // open, the target is not a Cancel button and it lies inside this form.
      const TForm* form = ParentForm();
      const bool closing = form && form->ModalResult() != mrNone;
      const bool cancelling = target && target->Cancel();
      // No focus target, no parent form, or a target outside the form all count as leaving for
      // elsewhere.
      const bool elsewhere = !WParam || !form || !IsChild(form->Handle(), reinterpret_cast<HWND>(WParam));
      if (!closing && !cancelling && !elsewhere) {
        ErrorBeep();
        FCheckPending = true;
        // FCheckPending lets CheckRange or a closing form call off this posted check.
        PostMessageW(FHandle, kCheckRange, 0, 0);
      }
      // The text stays as typed, and OnExit does not run: the value is not accepted.
      return DefaultHandler(Msg, WParam, LParam);
    }
    case kCheckRange: {
      const TForm* form = ParentForm();
      // A pending check is dropped when CheckRange ran in the meantime, or when the form has a
      // modal result or is hidden.
      if (!FCheckPending || (form && (form->ModalResult() != mrNone || !IsWindowVisible(form->Handle())))) {
        FCheckPending = false;
        return 0;
      }
      // The beep sounded when the focus left.
      FCheckPending = false;
      // The text is read again at this point, so it may pass now.
      if (OutOfRange()) {
        Application.ShowException(EUserRangeError(FMinValue, FMaxValue, NumMode()).Message());
        SetFocus();
        SelectAll();
      }
      // The private message ends here and is not passed on.
      return 0;
    }
    default:
      break;
  }
  return TNumberEdit::WndProc(Msg, WParam, LParam);
}

// Walks Controls depth-first in index order; invisible range edits are skipped, and the walk stops
// at the first failure, whose CheckRange has already shown its error.
bool CheckRangeEdits(TWinControl& Parent) {
  for (int i = 0; i < Parent.ControlCount(); ++i) {
    TControl* control = Parent.Controls(i);
    if (auto* edit = dynamic_cast<TRangeEdit*>(control); edit && edit->Visible() && !edit->CheckRange()) return false;
    if (auto* container = dynamic_cast<TWinControl*>(control); container && !CheckRangeEdits(*container)) return false;
  }
  return true;
}

// --- TNumUpDown -----------------------------------------------------------------

namespace {

// Fills a zero width with 16 and a zero height with 21 and keeps any size Args gives, so a 0 x 30
// request becomes 16 x 30.
TCreateArgs SpinDesignSize(TCreateArgs Args) {
  if (Args.Width == 0) Args.Width = 16;
  if (Args.Height == 0) Args.Height = 21;
  return Args;
}

}  // namespace

TNumUpDown::TNumUpDown(TWinControl* AParent, const TCreateArgs& Args)
    : TCustomPaintControl(AParent, SpinDesignSize(Args)) {
  // The class is registered before the handle is created from it.
  RegisterWindowClass(kUpDownClass, 0, nullptr);
  CreateHandle(kUpDownClass, 0, 0);
}

// Top half plus one row, grown by one pixel on every side: with a client height of 21 it spans
// rows -1 to 11 and DownRect spans 9 to 21, so the arrows share rows 9 to 11.
RECT TNumUpDown::UpRect() const {
  RECT rc{};
  GetClientRect(FHandle, &rc);
  rc.bottom = rc.bottom / 2 + 1;
  InflateRect(&rc, 1, 1);
  return rc;
}

RECT TNumUpDown::DownRect() const {
  RECT rc{};
  GetClientRect(FHandle, &rc);
  rc.top = rc.bottom / 2;
  InflateRect(&rc, 1, 1);
  return rc;
}

void TNumUpDown::SetAssociate(TControl* Value) {
  // Only a TCustomNumEdit counts; any other control leaves the spin control without an associate.
  auto* edit = dynamic_cast<TCustomNumEdit*>(Value);
  // Another spin control of the same parent that holds this edit makes it throw before anything
  // changes, so the old associate stays.
  if (edit && FParent)
    for (int i = 0; i < FParent->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TNumUpDown*>(FParent->Controls(i)); other && other != this && other->FAssociate == edit)
        throw Exception(dgettext(L"dialogs-svg", L"The number edit is stepped by another spin control already."));
  // Cleared first, so an edit under another parent or a control that is not a number edit detaches
  // the spin control.
  FAssociate = nullptr;
  if (edit && edit->Parent() == FParent) {
    FAssociate = edit;
    PlaceBesideAssociate();
  }
  // Repainted in every case.
  InvalidateRect(FHandle, nullptr, FALSE);
}

void TNumUpDown::SetAlignButton(TUDAlignButton Value) {
  FAlignButton = Value;
  PlaceBesideAssociate();
}

void TNumUpDown::PlaceBesideAssociate() {
  if (!FAssociate) return;
  // 16 pixels at 96 PPI, scaled to the current PPI; top and height follow the edit.
  const int width = ScaleFrom96(16, CurrentPPI());
  // udRight places it against the edit's right edge; otherwise its whole width sits left of the
  // edit.
  const int left = FAlignButton == udRight ? FAssociate->Left() + FAssociate->Width() : FAssociate->Left() - width;
  SetBounds(left, FAssociate->Top(), width, FAssociate->Height());
}

void TNumUpDown::StepUp() {
  // The edit steps by FIncrement; the events fire whether or not an edit is associated.
  if (FAssociate) FAssociate->IncrementValue(FIncrement);
  if (OnUpClick) OnUpClick(this);
}

void TNumUpDown::StepDown() {
  if (FAssociate) FAssociate->IncrementValue(-FIncrement);
  if (OnDownClick) OnDownClick(this);
}

void TNumUpDown::Paint(HDC DC) {
  const bool enabled = Enabled();
  RECT client{};
  GetClientRect(FHandle, &client);
  // The background is filled first, then each arrow: inactive when disabled, pushed while its
  // button is held.
  FillRect(DC, &client, StyleHooks::SolidBrush(clBtnFace));
  for (const bool up : {true, false}) {
    RECT rc = up ? UpRect() : DownRect();
    // DFCS_ADJUSTRECT shrinks rc to the drawn face, so the frame below lies on that smaller
    // rectangle.
    UINT state = (up ? DFCS_SCROLLUP : DFCS_SCROLLDOWN) | DFCS_FLAT | DFCS_ADJUSTRECT;
    if (!enabled) {
      state |= DFCS_INACTIVE;
    } else if (up ? FUpDown : FDownDown) {
      state |= DFCS_PUSHED;
    }
    DrawFrameControl(DC, &rc, DFC_SCROLL, state);
    FrameRect(DC, &rc, StyleHooks::SolidBrush(enabled ? clBtnShadow : clActiveBorder));
  }
  // The focus rectangle covers the whole client area.
  if (GetFocus() == FHandle) DrawFocusRect(DC, &client);
}

LRESULT TNumUpDown::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Mouse coordinates are signed 16-bit, so under capture, positions left of or above the control
  // come out negative.
  const POINT point{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
  switch (Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!Enabled()) break;
      const RECT up = UpRect();
      // The up rectangle is tested first, so a press in the shared rows goes up; every other point
      // counts as down.
      if (PtInRect(&up, point)) {
        FUpDown = true;
      } else {
        FDownDown = true;
      }
      // Capture makes the button-up arrive even when the mouse is released outside.
      SetCapture(FHandle);
      InvalidateRect(FHandle, nullptr, FALSE);
      return 0;
    }
    case WM_LBUTTONUP: {
      // Capture is released even if the control was disabled in the meantime.
      if (GetCapture() == FHandle) ReleaseCapture();
      if (!Enabled()) break;
      const RECT up = UpRect();
      // A step happens only when the mouse is released over the arrow that was pressed; a press on
      // one arrow released over the other does not step.
      if (PtInRect(&up, point)) {
        if (FUpDown) {
          FUpDown = false;
          StepUp();
        }
      } else if (FDownDown) {
        FDownDown = false;
        StepDown();
      }
      InvalidateRect(FHandle, nullptr, FALSE);
      return 0;
    }
    case WM_KEYDOWN:
      // Numeric-pad and main-keyboard plus and minus both step; the key then goes on to the
      // default handling.
      if (WParam == VK_ADD || WParam == VK_OEM_PLUS) StepUp();
      if (WParam == VK_SUBTRACT || WParam == VK_OEM_MINUS) StepDown();
      break;
    case WM_GETDLGCODE:
      // Asks a dialog to deliver arrow and character keys to the control instead of using them for
      // navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE:
      // Focus, enabled state and size all change what Paint draws, so the whole control is
      // repainted.
      InvalidateRect(FHandle, nullptr, FALSE);
      break;
    default:
      break;
  }
  return TCustomPaintControl::WndProc(Msg, WParam, LParam);
}
