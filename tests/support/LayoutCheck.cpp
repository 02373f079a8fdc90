#include "tests/support/LayoutCheck.h"

#include <commctrl.h>
#include <cxxabi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <memory>
#include <set>
#include <string_view>
#include <typeinfo>

#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"
#include "tests/support/AccessibleName.h"

namespace test {

namespace {

// The largest screen a form must fit at 96 dpi.
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
// Room beside a caption at 96 dpi: a push button's edge and focus frame on
// both sides, the box or circle with its gap before a check box's or radio
// button's text, the frame's start and end around a group box's caption,
// and a list header's or cell's margins.
constexpr int kButtonMargin = 6, kGlyphRoom = 17, kGroupCaptionRoom = 16, kCellMargin = 12;

std::wstring ClassOf(HWND Wnd) {
  wchar_t name[64] = {};
  GetClassNameW(Wnd, name, 64);
  return name;
}

bool IsClass(HWND Wnd, std::wstring_view Name) {
  const std::wstring actual = ClassOf(Wnd);
  return actual.size() == Name.size() &&
         CompareStringOrdinal(actual.data(), static_cast<int>(actual.size()), Name.data(),
                              static_cast<int>(Name.size()), TRUE) == CSTR_EQUAL;
}

std::wstring WindowText(HWND Wnd) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(Wnd)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(Wnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring WithoutMnemonics(std::wstring Text) {
  std::wstring plain;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == L'&' && i + 1 < Text.size()) ++i;
    plain += Text[i];
  }
  return plain;
}

LONG_PTR StyleOf(HWND Wnd) { return GetWindowLongPtrW(Wnd, GWL_STYLE); }

// The name a screen reader reads, without mnemonic marks; empty when the
// accessibility layer gives none.
std::wstring SpokenName(HWND Wnd) { return WithoutMnemonics(AccessibleName(Wnd).value_or(L"")); }

// The class name of an object as the source writes it.
std::wstring TypeName(const std::type_info& Type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(Type.name(), nullptr, nullptr, &status),
                                                   &std::free);
  return FromUtf8(status == 0 && name ? name.get() : Type.name());
}

// The design name of a control, or what tells it apart where it has none:
// a labelled edit's label goes by its edit, others by class and caption.
std::wstring ControlName(HWND Wnd) {
  TControl* control = TControl::FromHandle(Wnd);
  if (control && !control->Name().empty()) return control->Name();
  if (control && dynamic_cast<TBoundLabel*>(control)) {
    for (HWND next = GetWindow(Wnd, GW_HWNDNEXT); next; next = GetWindow(next, GW_HWNDNEXT)) {
      auto* edit = dynamic_cast<TLabeledEdit*>(TControl::FromHandle(next));
      if (edit && edit->EditLabel.Handle() == Wnd) return edit->Name() + L".EditLabel";
    }
  }
  return (control ? TypeName(typeid(*control)) : ClassOf(Wnd)) + L" \"" + WindowText(Wnd) + L"\"";
}

SIZE TextExtent(HWND Wnd, const std::wstring& Text, UINT Format, int WrapWidth) {
  const HDC dc = GetDC(Wnd);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(Wnd, WM_GETFONT, 0, 0));
  const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  RECT rc{0, 0, std::max(WrapWidth, 1), 0};
  DrawTextW(dc, Text.c_str(), -1, &rc, DT_CALCRECT | Format);
  SelectObject(dc, old);
  ReleaseDC(Wnd, dc);
  return {rc.right - rc.left, rc.bottom - rc.top};
}

RECT RectIn(HWND Wnd, HWND Parent) {
  RECT rc{};
  GetWindowRect(Wnd, &rc);
  MapWindowPoints(HWND_DESKTOP, Parent, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

SIZE ClientSize(HWND Wnd) {
  RECT rc{};
  GetClientRect(Wnd, &rc);
  return {rc.right, rc.bottom};
}

std::wstring Dims(LONG Width, LONG Height) { return std::to_wstring(Width) + L"x" + std::to_wstring(Height); }

std::wstring Place(const RECT& Rc) {
  return L"(" + std::to_wstring(Rc.left) + L"," + std::to_wstring(Rc.top) + L" " +
         Dims(Rc.right - Rc.left, Rc.bottom - Rc.top) + L")";
}

// The child windows of ours, in z-order, which is the tab order.
std::vector<HWND> ChildControls(HWND Parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(Parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (TControl::FromHandle(child)) children.push_back(child);
  return children;
}

bool IsGroupBox(HWND Wnd) { return IsClass(Wnd, L"Button") && (StyleOf(Wnd) & BS_TYPEMASK) == BS_GROUPBOX; }

bool IsRadio(HWND Wnd) {
  const auto type = StyleOf(Wnd) & BS_TYPEMASK;
  return IsClass(Wnd, L"Button") && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

bool IsLabel(HWND Wnd) { return IsClass(Wnd, L"Static") && !WithoutMnemonics(WindowText(Wnd)).empty(); }

// Controls whose content a screen reader reads out and needs a name for
// beside: their own text is their content, or they show no caption.
bool NeedsLabel(HWND Wnd) {
  for (const wchar_t* name : {L"Edit", L"ComboBox", L"ListBox", L"SysListView32", L"SysTreeView32",
                              L"SysDateTimePick32", L"msctls_trackbar32", L"RichEdit20W", L"RICHEDIT50W"})
    if (IsClass(Wnd, name)) return true;
  return false;
}

// Controls that take the user's input (a group box frames, a read-only
// edit shows, they take none).
bool TakesInput(HWND Wnd) {
  if (IsClass(Wnd, L"Edit") && (StyleOf(Wnd) & ES_READONLY)) return false;
  if (NeedsLabel(Wnd)) return true;
  if (IsClass(Wnd, L"Button")) return !IsGroupBox(Wnd);
  if (IsClass(Wnd, L"SysTabControl32")) return SendMessageW(Wnd, TCM_GETITEMCOUNT, 0, 0) > 1;
  return false;
}

// Enabled up to the form; a form is disabled while a modal one of ours is over it.
bool ReachablyEnabled(HWND Wnd, HWND Form) {
  for (HWND w = Wnd; w && w != Form; w = GetParent(w))
    if (!IsWindowEnabled(w)) return false;
  return true;
}

bool HoldsTabStop(HWND Wnd, HWND Form) {
  if (!IsWindowVisible(Wnd) || !ReachablyEnabled(Wnd, Form)) return false;
  if (StyleOf(Wnd) & WS_TABSTOP) return true;
  for (HWND child : ChildControls(Wnd))
    if (HoldsTabStop(child, Form)) return true;
  return false;
}

// A header item's or list cell's text, through the message that fills the item's buffer.
template <class TItem>
std::wstring ItemText(HWND Wnd, UINT Msg, int Index, TItem Item) {
  wchar_t text[260] = {};
  Item.pszText = text;
  Item.cchTextMax = 260;
  SendMessageW(Wnd, Msg, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&Item));
  return text;
}

// A date, time or size as a list shows it: starts with a digit and has few
// letters ("12/13/2026 2:05 PM", "13.12.2026 14:05", "1.234 KB", "12 Bytes").
bool LooksLikeDateTimeOrSize(const std::wstring& Text) {
  if (Text.empty() || !iswdigit(Text[0])) return false;
  return std::count_if(Text.begin(), Text.end(), [](wchar_t c) { return iswalpha(c) != 0; }) <= 5;
}

class TLayoutWalk {
public:
  TLayoutWalk(HWND Form, std::vector<TLayoutFinding>& Findings, TOwnFonts* Fonts)
      : FForm(Form), FFindings(Findings), FFonts(Fonts) {
    auto* form = dynamic_cast<TForm*>(TControl::FromHandle(Form));
    FDpi = form ? form->PixelsPerInch() : 96;
    FFormName = form ? TypeName(typeid(*form)) : ClassOf(Form);
    // Above 96 dpi a form may be larger than the screen's work area, which
    // then cuts it to its own size; where its controls land on a cut form
    // tells nothing of its design (the size rule holds at 96 dpi).
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT window{};
    GetWindowRect(Form, &window);
    if (FDpi != 96 && GetMonitorInfoW(MonitorFromWindow(Form, MONITOR_DEFAULTTONEAREST), &monitor))
      FCutByScreen = window.right - window.left >= monitor.rcWork.right - monitor.rcWork.left ||
                     window.bottom - window.top >= monitor.rcWork.bottom - monitor.rcWork.top;
  }

  void Run() {
    CheckFormSize();
    CheckContainer(FForm);
    CheckButtonsAnswerKeys();
  }

private:
  int Scaled(int Value) const { return MulDiv(Value, FDpi, 96); }

  void Add(TLayoutFindingKind Kind, HWND Wnd, const std::wstring& Details) {
    FFindings.push_back({Kind, FFormName, Wnd == FForm ? FFormName : ControlName(Wnd), Details});
  }

  void CheckFormSize() {
    if (FDpi != 96) return;
    RECT rc{};
    GetWindowRect(FForm, &rc);
    if (rc.right - rc.left > kScreenWidth || rc.bottom - rc.top > kScreenHeight)
      Add(lkFormTooLarge, FForm,
          L"is " + Dims(rc.right - rc.left, rc.bottom - rc.top) + L" at 96 dpi, the screen " +
              Dims(kScreenWidth, kScreenHeight));
  }

  void CheckContainer(HWND Parent) {
    std::vector<HWND> visible;
    for (HWND child : ChildControls(Parent))
      if (IsWindowVisible(child)) visible.push_back(child);
    for (HWND child : visible) {
      CheckText(child);
      CheckOwnFont(child);
      CheckInParent(child, Parent);
      CheckColumns(child);
      CheckKeyboard(child, Parent);
    }
    CheckOverlaps(visible);
    CheckTabSequence(visible);
    for (HWND child : visible) CheckContainer(child);
  }

  void Clipped(HWND Wnd, SIZE Needed, SIZE Has) {
    Add(lkClippedText, Wnd,
        L"\"" + WindowText(Wnd) + L"\" needs " + Dims(Needed.cx, Needed.cy) + L", has " + Dims(Has.cx, Has.cy));
  }

  // The caption wrapped (or not) in the room the control leaves it, against that room.
  void CheckCaption(HWND Wnd, UINT Format, int Room, bool Wraps) {
    const std::wstring text = WindowText(Wnd);
    if (text.empty()) return;
    const SIZE client = ClientSize(Wnd);
    const int width = client.cx - Room;
    const SIZE needed = TextExtent(Wnd, text, Format | (Wraps ? DT_WORDBREAK : DT_SINGLELINE), width);
    if (needed.cx > width || needed.cy > client.cy) Clipped(Wnd, {needed.cx + Room, needed.cy}, client);
  }

  void CheckText(HWND Wnd) {
    const LONG_PTR style = StyleOf(Wnd);
    if (IsClass(Wnd, L"Static")) {
      const auto type = style & SS_TYPEMASK;
      if ((type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE &&
           type != SS_LEFTNOWORDWRAP) ||
          (style & SS_ELLIPSISMASK))
        return;
      const UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
      CheckCaption(Wnd, DT_EXPANDTABS | prefix, 0, type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
    } else if (IsClass(Wnd, L"Button")) {
      const bool wraps = (style & BS_MULTILINE) != 0;
      switch (style & BS_TYPEMASK) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON: CheckCaption(Wnd, 0, Scaled(kButtonMargin), wraps); break;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
          CheckCaption(Wnd, 0, (style & BS_PUSHLIKE) ? Scaled(kButtonMargin) : Scaled(kGlyphRoom), wraps);
          break;
        case BS_GROUPBOX: {
          const std::wstring text = WindowText(Wnd);
          if (text.empty()) break;
          const SIZE needed = TextExtent(Wnd, text, DT_SINGLELINE, 0);
          const SIZE client = ClientSize(Wnd);
          if (needed.cx + Scaled(kGroupCaptionRoom) > client.cx)
            Clipped(Wnd, {needed.cx + Scaled(kGroupCaptionRoom), needed.cy}, client);
          break;
        }
        default:  // drawn by its owner, who knows its room
          break;
      }
    } else if (IsClass(Wnd, L"SysTabControl32") && !(style & TCS_MULTILINE)) {
      const int count = static_cast<int>(SendMessageW(Wnd, TCM_GETITEMCOUNT, 0, 0));
      RECT last{};
      if (count == 0 ||
          !SendMessageW(Wnd, TCM_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&last)))
        return;
      const SIZE client = ClientSize(Wnd);
      if (last.right > client.cx)
        Add(lkClippedText, Wnd,
            L"its " + std::to_wstring(count) + L" tabs need " + std::to_wstring(last.right) + L" pixels, has " +
                std::to_wstring(client.cx));
    }
  }

  // A label's own font (bold, larger) follows the DPI as the form's font
  // does: its height at this DPI is its height at another scaled by the
  // DPIs, give or take the rounding of a pixel.
  void CheckOwnFont(HWND Wnd) {
    TControl* control = TControl::FromHandle(Wnd);
    if (!FFonts || !IsClass(Wnd, L"Static") || !control->Font()) return;
    LOGFONTW font{};
    if (!GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Wnd, WM_GETFONT, 0, 0)), sizeof font, &font)) return;
    const TFontSeen now{FDpi, std::abs(font.lfHeight)};
    const auto [seen, first] = FFonts->try_emplace(FFormName + L" " + ControlName(Wnd), now);
    const TFontSeen before = seen->second;
    seen->second = now;
    if (first || before.Dpi == FDpi) return;
    const int expected = MulDiv(before.Height, FDpi, before.Dpi);
    if (std::abs(now.Height - expected) > 1)
      Add(lkFontScale, Wnd,
          L"font is " + std::to_wstring(now.Height) + L" px high at " + std::to_wstring(FDpi) + L" dpi, " +
              std::to_wstring(before.Height) + L" px at " + std::to_wstring(before.Dpi) +
              L" dpi: the form's scale gives " + std::to_wstring(expected));
  }

  void CheckInParent(HWND Wnd, HWND Parent) {
    if (FCutByScreen) return;
    if (StyleOf(Parent) & (WS_HSCROLL | WS_VSCROLL)) return;  // a scrolling area holds more than it shows
    const RECT rc = RectIn(Wnd, Parent);
    const SIZE client = ClientSize(Parent);
    if (rc.left < 0 || rc.top < 0 || rc.right > client.cx || rc.bottom > client.cy)
      Add(lkOutsideParent, Wnd,
          L"at " + Place(rc) + L" in " + ControlName(Parent) + L"'s " + Dims(client.cx, client.cy));
  }

  void CheckOverlaps(const std::vector<HWND>& Siblings) {
    if (FCutByScreen) return;
    for (size_t i = 0; i < Siblings.size(); ++i)
      for (size_t j = i + 1; j < Siblings.size(); ++j) {
        const HWND a = Siblings[i], b = Siblings[j];
        const HWND parent = GetParent(a);
        const RECT ra = RectIn(a, parent), rb = RectIn(b, parent);
        RECT common{};
        if (!IntersectRect(&common, &ra, &rb)) continue;
        // A group box frames the controls it wholly holds.
        RECT joined{};
        UnionRect(&joined, &ra, &rb);
        if ((IsGroupBox(a) && EqualRect(&joined, &ra)) || (IsGroupBox(b) && EqualRect(&joined, &rb))) continue;
        Add(lkOverlap, a,
            L"at " + Place(ra) + L" and " + ControlName(b) + L" at " + Place(rb) + L" share " + Place(common));
      }
  }

  void CheckColumns(HWND Wnd) {
    if (!IsClass(Wnd, L"SysListView32") || (StyleOf(Wnd) & LVS_TYPEMASK) != LVS_REPORT) return;
    const auto header = reinterpret_cast<HWND>(SendMessageW(Wnd, LVM_GETHEADER, 0, 0));
    if (!header) return;
    const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    const int rows = std::min(static_cast<int>(SendMessageW(Wnd, LVM_GETITEMCOUNT, 0, 0)), 200);
    for (int column = 0; column < columns; ++column) {
      const int width = static_cast<int>(SendMessageW(Wnd, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
      if (width <= 0) continue;  // a column the user can show on demand
      HDITEMW item{};
      item.mask = HDI_TEXT;
      const std::wstring caption = ItemText(header, HDM_GETITEMW, column, item);
      std::wstring widest = caption;
      int needed =
          caption.empty() ? 0 : TextExtent(header, caption, DT_SINGLELINE | DT_NOPREFIX, 0).cx + Scaled(kCellMargin);
      // The first column holds the item's icon and indent besides its text: its rows are left to the list.
      for (int row = 0; column > 0 && row < rows; ++row) {
        LVITEMW cell{};
        cell.iSubItem = column;
        const std::wstring text = ItemText(Wnd, LVM_GETITEMTEXTW, row, cell);
        if (!LooksLikeDateTimeOrSize(text)) continue;
        const int cellWidth =
            static_cast<int>(SendMessageW(Wnd, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str()))) +
            Scaled(kCellMargin);
        if (cellWidth > needed) {
          needed = cellWidth;
          widest = text;
        }
      }
      if (needed > width)
        Add(lkNarrowColumn, Wnd,
            L"column " + std::to_wstring(column) + L" \"" + caption + L"\" is " + std::to_wstring(width) +
                L" wide, \"" + widest + L"\" needs " + std::to_wstring(needed));
    }
  }

  // A label before it in the tab order, or a group box whose caption names its first input.
  bool HasLabel(HWND Wnd, HWND Parent) {
    for (HWND prev = GetWindow(Wnd, GW_HWNDPREV); prev; prev = GetWindow(prev, GW_HWNDPREV)) {
      if (!IsWindowVisible(prev) || !TControl::FromHandle(prev)) continue;
      if (IsLabel(prev)) return true;
      if (TakesInput(prev)) break;
    }
    if (!IsGroupBox(Parent) || WindowText(Parent).empty()) return false;
    for (HWND sibling : ChildControls(Parent))
      if (IsWindowVisible(sibling) && TakesInput(sibling)) return sibling == Wnd;
    return false;
  }

  // The static before the control that the accessibility layer names it
  // by. Windows looks back in z-order and stops at a control that is a tab
  // stop or starts a group; Wine names an edit by the nearest static before
  // it however far back, past other controls, hidden statics too.
  static HWND StaticBefore(HWND Wnd, bool StopAtTabStop) {
    for (HWND prev = GetWindow(Wnd, GW_HWNDPREV); prev; prev = GetWindow(prev, GW_HWNDPREV)) {
      if (IsClass(prev, L"Static")) return prev;
      if (StopAtTabStop && (StyleOf(prev) & (WS_TABSTOP | WS_GROUP))) return nullptr;
    }
    return nullptr;
  }

  // The control a label names: a labelled edit's label its edit, any other
  // label the first visible control after it that a label names (where its
  // mnemonic leads).
  static HWND LabelledControl(HWND Label) {
    const bool bound = dynamic_cast<TBoundLabel*>(TControl::FromHandle(Label)) != nullptr;
    for (HWND next = GetWindow(Label, GW_HWNDNEXT); next; next = GetWindow(next, GW_HWNDNEXT)) {
      if (bound) {
        auto* edit = dynamic_cast<TLabeledEdit*>(TControl::FromHandle(next));
        if (edit && edit->EditLabel.Handle() == Label) return next;
      } else if (IsWindowVisible(next) && (TakesInput(next) || NeedsLabel(next))) {
        return next;
      }
    }
    return nullptr;
  }

  // The label of another control that names this one, or null: what the
  // accessibility layer reads is that label's text, or, for the lists and
  // boxes Wine names by their content, Windows would take that label. A
  // hint of the same text names the control as well as the label does.
  static HWND BorrowedLabel(HWND Wnd) {
    if (!NeedsLabel(Wnd)) return nullptr;
    const std::wstring hint(Trim(WithoutMnemonics(TControl::FromHandle(Wnd)->Hint())));
    const auto other = [&](HWND Label) {
      const std::wstring text(Trim(WithoutMnemonics(WindowText(Label))));
      return !text.empty() && text != hint && LabelledControl(Label) != Wnd;
    };
    const HWND nearest = StaticBefore(Wnd, false);
    if (nearest && other(nearest) && Trim(SpokenName(Wnd)) == Trim(WithoutMnemonics(WindowText(nearest))))
      return nearest;
    if (IsClass(Wnd, L"Edit")) return nullptr;
    const HWND label = StaticBefore(Wnd, true);
    return label && other(label) ? label : nullptr;
  }

  // What a screen reader tells of the control, read through the
  // accessibility layer. Wine's names an edit by the label before it and a
  // button or check box by its caption, as Windows does; every other list
  // and box it names by its window text (a combo box's content) or not at
  // all, where Windows takes the label before it. For those the check reads
  // what Windows takes the name from: that label, or else the hint the
  // control names itself by where the system finds no name.
  bool HasName(HWND Wnd, HWND Parent) {
    if (IsClass(Wnd, L"SysTabControl32")) return true;  // its tabs tell it
    if (IsClass(Wnd, L"Edit") || IsClass(Wnd, L"Button")) return !Trim(SpokenName(Wnd)).empty();
    // A list's, tree's or picker's own text (a date picker's date) tells what it is.
    const bool textIsContent =
        IsClass(Wnd, L"ComboBox") || IsClass(Wnd, L"RichEdit20W") || IsClass(Wnd, L"RICHEDIT50W");
    return HasLabel(Wnd, Parent) || !Trim(TControl::FromHandle(Wnd)->Hint()).empty() ||
           (!textIsContent && !Trim(WindowText(Wnd)).empty());
  }

  void CheckKeyboard(HWND Wnd, HWND Parent) {
    // A speed button never takes the focus, but a screen reader's pointer
    // reads it out all the same.
    if (IsClass(Wnd, L"CorvaneSpeedButton") && ReachablyEnabled(Wnd, FForm) && Trim(SpokenName(Wnd)).empty())
      Add(lkNoName, Wnd, L"has no accessible name: no caption or hint");
    if (!TakesInput(Wnd) || !ReachablyEnabled(Wnd, FForm)) return;
    if (!(StyleOf(Wnd) & WS_TABSTOP)) {
      bool groupReached = false;
      if (IsRadio(Wnd))
        for (HWND sibling : ChildControls(Parent))
          groupReached = groupReached || (IsRadio(sibling) && (StyleOf(sibling) & WS_TABSTOP));
      if (!groupReached) Add(lkNotInTabOrder, Wnd, L"has no tab stop");
    }
    if (const HWND label = BorrowedLabel(Wnd)) {
      const HWND owner = LabelledControl(label);
      Add(lkBorrowedLabel, Wnd,
          L"is named \"" + WithoutMnemonics(WindowText(label)) + L"\" by " + ControlName(label) + L", the label of " +
              (owner ? ControlName(owner) : L"another control"));
    } else if (!HasName(Wnd, Parent)) {
      Add(lkNoName, Wnd, L"has no accessible name: no caption, label before it or hint");
    }
  }

  void CheckTabSequence(const std::vector<HWND>& Siblings) {
    HWND before = nullptr;
    for (HWND wnd : Siblings) {
      if (!HoldsTabStop(wnd, FForm)) continue;
      if (before) {
        const HWND parent = GetParent(wnd);
        const RECT ra = RectIn(before, parent), rb = RectIn(wnd, parent);
        const bool above = rb.bottom <= ra.top && rb.left < ra.right;
        // On one row: the later control's middle lies within the earlier one's height.
        const bool sameRow = (rb.top + rb.bottom) / 2 >= ra.top && (rb.top + rb.bottom) / 2 < ra.bottom;
        if (above || (sameRow && rb.right <= ra.left))
          Add(lkTabOrderReversed, wnd,
              L"at " + Place(rb) + L" comes after " + ControlName(before) + L" at " + Place(ra) +
                  (above ? L" below it" : L" right of it"));
      }
      before = wnd;
    }
  }

  void CollectButtons(HWND Parent, std::vector<TButton*>& Buttons) {
    for (HWND child : ChildControls(Parent)) {
      if (!IsWindowVisible(child)) continue;
      if (auto* button = dynamic_cast<TButton*>(TControl::FromHandle(child))) Buttons.push_back(button);
      CollectButtons(child, Buttons);
    }
  }

  void CheckButtonsAnswerKeys() {
    std::vector<TButton*> buttons;
    CollectButtons(FForm, buttons);
    const auto any = [&](auto Holds) { return std::any_of(buttons.begin(), buttons.end(), Holds); };
    const auto count = [&](TModalResult Result) {
      return std::count_if(buttons.begin(), buttons.end(), [&](TButton* b) { return b->ModalResult() == Result; });
    };
    // One OK button answers Enter; among several choices that close with
    // OK the focused one does.
    for (TButton* button : buttons) {
      if (button->ModalResult() == mrOk && count(mrOk) == 1 && !any([](TButton* b) { return b->Default(); }))
        Add(lkNoDefaultButton, button->Handle(), L"closes with OK, but Enter presses no button");
      if (button->ModalResult() == mrCancel && !any([](TButton* b) { return b->Cancel(); }))
        Add(lkNoCancelButton, button->Handle(), L"closes with Cancel, but Esc presses no button");
    }
  }

  HWND FForm;
  std::vector<TLayoutFinding>& FFindings;
  TOwnFonts* FFonts;
  int FDpi = 96;
  std::wstring FFormName;
  bool FCutByScreen = false;
};

}  // namespace

const wchar_t* LayoutFindingKindName(TLayoutFindingKind Kind) {
  switch (Kind) {
    case lkClippedText: return L"clipped text";
    case lkOverlap: return L"overlap";
    case lkOutsideParent: return L"outside parent";
    case lkNarrowColumn: return L"narrow column";
    case lkFormTooLarge: return L"form too large";
    case lkNotInTabOrder: return L"not in tab order";
    case lkTabOrderReversed: return L"tab order reversed";
    case lkNoName: return L"no name";
    case lkBorrowedLabel: return L"borrowed label";
    case lkNoDefaultButton: return L"no default button";
    case lkNoCancelButton: return L"no cancel button";
    case lkFontScale: return L"font scale";
  }
  return L"?";
}

std::vector<TLayoutFinding> CheckLayout(HWND Form, TOwnFonts* Fonts) {
  std::vector<TLayoutFinding> findings;
  TLayoutWalk(Form, findings, Fonts).Run();
  return findings;
}

void ExpectSoundLayouts(const std::wstring& PictureName) {
  std::vector<HWND> forms;
  EnumWindows(
      [](HWND Wnd, LPARAM Param) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(Wnd, &process);
        if (process == GetCurrentProcessId() && IsWindowVisible(Wnd) && dynamic_cast<TForm*>(TControl::FromHandle(Wnd)))
          reinterpret_cast<std::vector<HWND>*>(Param)->push_back(Wnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&forms));
  // A finding is told once per run: the same form pictured again in the
  // other style (same sizes) repeats it.
  static std::set<std::wstring> told;
  static TOwnFonts fonts;
  for (HWND form : forms)
    for (const TLayoutFinding& finding : CheckLayout(form, &fonts)) {
      const std::wstring text = L"[" + std::wstring(LayoutFindingKindName(finding.Kind)) + L"] " + finding.Form + L" " +
                                finding.Control + L": " + finding.Details;
      if (told.insert(text).second) ADD_FAILURE() << ToUtf8(text) << " (picture " << ToUtf8(PictureName) << ")";
    }
}

}  // namespace test
