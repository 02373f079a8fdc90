// The list view as the programs draw it themselves: owner-drawn rows in
// lists of items and in owner-data lists, state images and their row
// height, sort marks in the headers, sorting by a comparison, and the
// mouse events with the row under the mouse.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ComCtrls.h"
#include "platform/Exceptions.h"
#include "platform/Forms.h"
#include "tests/support/FormDriver.h"

namespace {

// Handles messages until Done or a generous limit; false at the limit.
bool PumpUntil(const std::function<bool()>& Done, DWORD LimitMs = 10000) {
  // Unsigned subtraction keeps the elapsed time right even when GetTickCount wraps past zero.
  const DWORD start = GetTickCount();
  while (!Done()) {
    if (GetTickCount() - start > LimitMs) return false;
    Application.ProcessMessages();
    // Waits at most 20 ms or until input arrives, so the loop neither spins nor sleeps through a
    // posted message; Done is checked again after every pass.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

// Erases and invalidates the whole client area, then paints synchronously, so every OnDrawItem
// call of this paint has run when it returns.
void Repaint(const TListView& List) {
  InvalidateRect(List.Handle(), nullptr, TRUE);
  UpdateWindow(List.Handle());
}

// Reads the colour now shown on the list's client area at (X, Y); the tests use it to see whose
// drawing is left in a row.
COLORREF PixelAt(const TListView& List, int X, int Y) {
  HDC dc = GetDC(List.Handle());
  const COLORREF color = GetPixel(dc, X, Y);
  ReleaseDC(List.Handle(), dc);
  return color;
}

// An image list of Count plain squares of the given side.
HIMAGELIST MakeImages(int Side, int Count) {
  // Every slot holds the same stock icon, so the pictures differ only by index, which is all the
  // tests look at; Count is also the initial capacity, and the grow size is 0.
  HIMAGELIST images = ImageList_Create(Side, Side, ILC_COLOR32, Count, 0);
  for (int i = 0; i < Count; ++i) ImageList_AddIcon(images, LoadIconW(nullptr, IDI_APPLICATION));
  return images;
}

// A list of five rows, made of items or only of a count.
class TDrawnListForm : public TForm {
public:
  // Both kinds end with five rows captioned "row 0" to "row 4", with "ok" in the Status column and
  // nothing in Size; with OwnerData the control keeps only the count and asks OnData for a row
  // whenever it needs one.
  explicit TDrawnListForm(bool OwnerData)
      : TForm({.Caption = L"Drawn rows", .ClientWidth = 400, .ClientHeight = 240, .Left = 40, .Top = 40}),
        List{this,
             {.Align = alClient},
             {.Columns = {{L"Name", 150}, {L"Status", 80}, {L"Size", 60, taRightJustify}},
              .RowSelect = true,
              .HideSelection = false,
              .OwnerData = OwnerData,
              .OwnerDraw = true}} {
    if (OwnerData) {
      List.OnData = [](TControl*, int Index, TListRow& Row) {
        Row.Texts = {L"row " + std::to_wstring(Index), L"ok"};
        // Row 4 gets state picture 4 % 3 = 1, and rows 0 to 2 get 0, 1 and 2, which the
        // state-image test reads back.
        Row.StateIndex = Index % 3;
      };
      // OnData is set before the count, so the first row the control asks for can already be
      // answered.
      List.SetItemCount(5);
    } else {
      for (int i = 0; i < 5; ++i) List.AddItem(L"row " + std::to_wstring(i), {L"ok"});
    }
  }
  TListView List;
};

TEST(ListView, OwnerDrawnRowsAreDrawnByTheHandlerAloneInBothKindsOfList) {
  for (const bool ownerData : {false, true}) {
    SCOPED_TRACE(ownerData ? "owner data" : "items");
    TDrawnListForm form(ownerData);
    std::vector<std::wstring> errors;
    // Exceptions thrown from event handlers are reported here rather than passed out of the window
    // procedure; the failing-handler step below depends on it.
    Application.OnException = [&](const std::wstring& Message) { errors.push_back(Message); };
    struct TDrawn {
      RECT Rect;
      TOwnerDrawState State;
      COLORREF Brush, Font;
    };
    std::map<int, TDrawn> drawn;
    // The record is taken before the handler changes the canvas, so Brush and Font hold the
    // colours the list prepared for the row's state. Keyed by index, so a row painted twice counts
    // once.
    form.List.OnDrawItem = [&](TControl* Sender, int Index, const RECT& Rect, TOwnerDrawState State) {
      EXPECT_EQ(Sender, &form.List);
      TCanvas& canvas = form.List.Canvas();
      drawn[Index] = {Rect, State, ToColorRef(canvas.Brush.Color()), ToColorRef(canvas.Font.Color())};
      // Each row in a colour of its own, so the pixels tell who drew them.
      canvas.Brush.SetColor(RGB(0, 40 * Index, 200));
      canvas.FillRect(Rect);
    };
    form.Show();
    form.List.SetFocus();
    // With focus on the list, row 2 becomes both selected and focused, the only row whose state
    // flags and prepared colours differ from the rest.
    form.List.SetItemIndex(2);
    Repaint(form.List);

    // Exactly the five row indexes 0 to 4 were drawn at least once.
    ASSERT_EQ(drawn.size(), 5u);
    for (const auto& [index, row] : drawn) {
      SCOPED_TRACE(index);
      const RECT expected = form.List.ItemRect(index);
      EXPECT_TRUE(EqualRect(&row.Rect, &expected));
      // The whole row, all columns: the handler draws everything.
      EXPECT_EQ(row.Rect.right - row.Rect.left,
                form.List.ColumnWidth(0) + form.List.ColumnWidth(1) + form.List.ColumnWidth(2));
      const bool selected = index == 2;
      EXPECT_EQ((row.State & odSelected) != 0, selected);
      EXPECT_EQ((row.State & odFocused) != 0, selected);
      // The selected row gets the system highlight colours; the others get the window colours.
      EXPECT_EQ(row.Brush, ToColorRef(selected ? clHighlight : clWindow));
      EXPECT_EQ(row.Font, ToColorRef(selected ? clHighlightText : clWindowText));
      // Nothing of the control's own drawing is left in the row.
      const int y = (row.Rect.top + row.Rect.bottom) / 2;
      for (int x = row.Rect.left + 1; x < row.Rect.left + 120; x += 7)
        ASSERT_EQ(PixelAt(form.List, x, y), RGB(0, 40 * index, 200)) << x;
    }

    // UpdateItems draws the rows it names again.
    drawn.clear();
    // UpdateItems only marks rows 3 and 4; UpdateWindow paints them at once, so exactly those two
    // indexes are recorded.
    form.List.UpdateItems(3, 4);
    UpdateWindow(form.List.Handle());
    EXPECT_EQ(drawn.size(), 2u);
    EXPECT_TRUE(drawn.count(3) && drawn.count(4));

    // A failing handler is reported; the next paint draws again.
    form.List.OnDrawItem = [](TControl*, int, const RECT&, TOwnerDrawState) { throw Exception(L"drawing failed"); };
    // The throw reaches Application.OnException with its message instead of leaving the paint.
    Repaint(form.List);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), L"drawing failed");
    int painted = 0;
    // The failure leaves nothing behind: a working handler is called once per row on the next
    // paint.
    form.List.OnDrawItem = [&](TControl*, int, const RECT&, TOwnerDrawState) { ++painted; };
    Repaint(form.List);
    EXPECT_EQ(painted, 5);
    form.Hide();
    // The hook captures errors by reference, so it is removed before errors goes out of scope at
    // the end of this pass.
    Application.OnException = nullptr;
  }
}

TEST(ListView, StateImagesSetTheRowHeightAndEachRowsPicture) {
  for (const bool ownerData : {false, true}) {
    SCOPED_TRACE(ownerData ? "owner data" : "items");
    TDrawnListForm form(ownerData);
    form.Show();
    // Height of a row before any state images are set.
    const int plain = form.List.ItemRect(0).bottom - form.List.ItemRect(0).top;
    HIMAGELIST images = MakeImages(40, 3);
    // 40-pixel state pictures make each row at least 40 pixels high and taller than before, in
    // both kinds of list.
    form.List.SetStateImages(images);
    Repaint(form.List);
    const RECT row = form.List.ItemRect(1);
    EXPECT_GE(row.bottom - row.top, 40);
    EXPECT_GT(row.bottom - row.top, plain);

    // Reads the state bits straight from the window: LVIS_STATEIMAGEMASK covers bits 12 to 15,
    // which store the picture index plus one, with 0 for none; e.g. picture 2 reads back as 3.
    const auto stateOf = [&](int Index) {
      return static_cast<int>(
          (SendMessageW(form.List.Handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(Index), LVIS_STATEIMAGEMASK) &
           LVIS_STATEIMAGEMASK) >>
          12);
    };
    if (ownerData) {
      // OnData gives rows 0, 1, 2 the pictures 0, 1, 2.
      for (int i = 0; i < 3; ++i) EXPECT_EQ(stateOf(i), i + 1) << i;
    } else {
      // An added item has no picture (-1); setting 2 shows as 3 in the window, and -1 clears the
      // bits to 0.
      EXPECT_EQ(form.List.Item(0)->StateIndex(), -1);
      form.List.Item(3)->SetStateIndex(2);
      EXPECT_EQ(form.List.Item(3)->StateIndex(), 2);
      EXPECT_EQ(stateOf(3), 3);
      form.List.Item(3)->SetStateIndex(-1);
      EXPECT_EQ(stateOf(3), 0);
    }
    form.Hide();
    // The list lets go of the image list before it is destroyed.
    form.List.SetStateImages(nullptr);
    ImageList_Destroy(images);
  }
}

TEST(ListView, AColumnShowsItsSortMarkAndLosesItAgainKeepingItsAlignment) {
  TDrawnListForm form(false);
  HIMAGELIST marks = MakeImages(16, 2);
  // The header's sort marks are drawn from the list's Images; two icons give indexes 0 and 1.
  form.List.SetImages(marks);
  // The header is a child window of the list view; its items are read directly to check their
  // format flags and image index.
  const HWND header = reinterpret_cast<HWND>(SendMessageW(form.List.Handle(), LVM_GETHEADER, 0, 0));
  const auto headerItem = [&](int Column) {
    HDITEMW item{};
    item.mask = HDI_FORMAT | HDI_IMAGE;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(Column), reinterpret_cast<LPARAM>(&item));
    return item;
  };
  // -1 means no mark.
  for (int column = 0; column < 3; ++column) EXPECT_EQ(form.List.ColumnImage(column), -1);

  form.List.SetColumnImage(2, 1);
  EXPECT_EQ(form.List.ColumnImage(2), 1);
  // Column 2 now shows picture 1 and keeps HDF_RIGHT from its taRightJustify alignment; the other
  // columns are untouched.
  HDITEMW item = headerItem(2);
  EXPECT_TRUE(item.fmt & HDF_IMAGE);
  EXPECT_EQ(item.iImage, 1);
  EXPECT_TRUE(item.fmt & HDF_RIGHT);
  EXPECT_EQ(form.List.ColumnImage(0), -1);
  // A new caption keeps the mark.
  form.List.SetColumnCaption(2, L"Bytes");
  EXPECT_EQ(form.List.ColumnImage(2), 1);
  form.List.SetColumnCaption(2, L"Size");

  // Taking the mark off one column and putting one on another are independent; column 2 loses
  // HDF_IMAGE but keeps its alignment and its caption.
  form.List.SetColumnImage(2, -1);
  form.List.SetColumnImage(0, 0);
  EXPECT_EQ(form.List.ColumnImage(2), -1);
  EXPECT_EQ(form.List.ColumnImage(0), 0);
  item = headerItem(2);
  EXPECT_FALSE(item.fmt & HDF_IMAGE);
  EXPECT_TRUE(item.fmt & HDF_RIGHT);
  EXPECT_EQ(form.List.ColumnCaption(2), L"Size");
  form.List.SetColumnImage(7, 0);  // no such column: nothing

  // A click on a header names its column.
  std::vector<int> clicked;
  form.List.OnColumnClick = [&](TControl*, int Column) { clicked.push_back(Column); };
  form.Show();
  // Clicks are reported with the column index, in click order.
  FormDriver::ClickColumn(form.List, 1);
  FormDriver::ClickColumn(form.List, 0);
  EXPECT_EQ(clicked, (std::vector<int>{1, 0}));
  form.Hide();
  form.List.SetImages(nullptr);
  ImageList_Destroy(marks);
}

// Walks every row, reading the caption the window shows and checking that the TListItem at the
// same position has that caption and knows its position, so after a sort the window and the items
// agree.
std::vector<std::wstring> Captions(const TListView& List) {
  std::vector<std::wstring> captions;
  for (int i = 0; i < List.ItemCount(); ++i) {
    // What the window shows, and our item at the same place.
    wchar_t text[64]{};
    LVITEMW item{};
    item.pszText = text;
    item.cchTextMax = 64;
    // LVM_GETITEMTEXTW with iSubItem left at 0 copies the caption into the 64-character buffer.
    SendMessageW(List.Handle(), LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(List.Item(i)->Caption(), text);
    EXPECT_EQ(List.Item(i)->Index(), i);
    captions.push_back(text);
  }
  return captions;
}

TEST(ListView, ItemsAreOrderedByAComparisonAndKeepTheirSelection) {
  TForm form({.ClientWidth = 300, .ClientHeight = 200});
  TListView list{&form, {.Align = alClient}, {.Columns = {{L"Name", 100}, {L"Size", 60}}}};
  const struct {
    const wchar_t* Name;
    intptr_t Size;
  } rows[] = {{L"delta", 3}, {L"alpha", 7}, {L"charlie", 3}, {L"bravo", 1}, {L"echo", 3}};
  // Data carries the size, which the second comparison uses.
  for (const auto& row : rows) list.AddItem(row.Name, {std::to_wstring(row.Size)}, row.Size);
  TListItem* charlie = list.Item(2);
  list.SetSelected(charlie);

  // The comparison returns negative, zero or positive, as std::wstring::compare does.
  list.SortItems([](TListItem* A, TListItem* B) { return A->Caption().compare(B->Caption()); });
  EXPECT_EQ(Captions(list), (std::vector<std::wstring>{L"alpha", L"bravo", L"charlie", L"delta", L"echo"}));
  // The selection follows the item: charlie stays selected and, third alphabetically, sits at
  // index 2.
  EXPECT_EQ(list.Selected(), charlie);
  EXPECT_EQ(list.ItemIndex(), 2);

  // Descending by size; equal sizes keep the order they had.
  list.SortItems([](TListItem* A, TListItem* B) { return static_cast<int>(B->Data - A->Data); });
  EXPECT_EQ(Captions(list), (std::vector<std::wstring>{L"alpha", L"charlie", L"delta", L"echo", L"bravo"}));
  EXPECT_EQ(list.Selected(), charlie);

  // A comparison that fails leaves the list as it was.
  EXPECT_THROW(list.SortItems([](TListItem*, TListItem*) -> int { throw Exception(L"no order"); }), Exception);
  EXPECT_EQ(Captions(list), (std::vector<std::wstring>{L"alpha", L"charlie", L"delta", L"echo", L"bravo"}));
  // After alpha is deleted, the very same charlie object sits at index 0.
  list.Delete(0);
  EXPECT_EQ(list.Item(0), charlie);

  TDrawnListForm virtualForm(true);
  // An owner-data list holds no item objects to compare, so SortItems raises.
  EXPECT_THROW(virtualForm.List.SortItems([](TListItem*, TListItem*) { return 0; }), Exception);
}

TEST(ListView, TheMouseEventsNameThePointAndTheRowUnderIt) {
  for (const bool ownerData : {false, true}) {
    SCOPED_TRACE(ownerData ? "owner data" : "items");
    TDrawnListForm form(ownerData);
    form.Show();
    form.List.SetFocus();
    struct TMove {
      int X, Y, Index;
    };
    std::vector<TMove> moves;
    int leaves = 0;
    std::vector<std::pair<TMouseButton, POINT>> downs;
    // Index is the row under the point, or -1 where there is none.
    form.List.OnMouseMove = [&](TControl*, TShiftState, int X, int Y, int Index) { moves.push_back({X, Y, Index}); };
    form.List.OnMouseLeave = [&](TControl*) { ++leaves; };
    form.List.OnMouseDownAt = [&](TControl*, TMouseButton Button, TShiftState, int X, int Y) {
      downs.push_back({Button, POINT{X, Y}});
    };

    const RECT row3 = form.List.ItemRect(3);
    const RECT row4 = form.List.ItemRect(4);
    // Anywhere across the row, also in the last column.
    const POINT inRow{row3.right - 5, (row3.top + row3.bottom) / 2};
    // Ten pixels below the last row, where no row is.
    const POINT below{20, row4.bottom + 10};
    EXPECT_EQ(form.List.IndexAt(inRow.x, inRow.y), 3);
    EXPECT_EQ(form.List.IndexAt(below.x, below.y), -1);
    // In an owner-data list GetItemAt has no item object to give and returns null, while IndexAt
    // still names the row.
    EXPECT_EQ(form.List.GetItemAt(20, inRow.y), ownerData ? nullptr : form.List.Item(3));
    // Row 5 is past the last row, so its rectangle is empty.
    const RECT none = form.List.ItemRect(5);
    EXPECT_TRUE(IsRectEmpty(&none));

    // The real cursor stands on the row, so the leave comes when it goes.
    POINT screen = inRow;
    ClientToScreen(form.List.Handle(), &screen);
    // The real cursor must sit on the row so that the moves below do not count as leaving; the
    // moves are sent, so the handler has run when SendMessageW returns.
    SetCursorPos(screen.x, screen.y);
    SendMessageW(form.List.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(inRow.x, inRow.y));
    SendMessageW(form.List.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(below.x, below.y));
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].X, inRow.x);
    EXPECT_EQ(moves[0].Y, inRow.y);
    EXPECT_EQ(moves[0].Index, 3);
    EXPECT_EQ(moves[1].Index, -1);
    // Moving off the rows is not a leave: the cursor is still over the list.
    EXPECT_EQ(leaves, 0);
    // Moving the real cursor to the screen corner, off the form, makes the leave arrive through
    // the queue, hence the pump.
    SetCursorPos(0, 0);
    EXPECT_TRUE(PumpUntil([&] { return leaves > 0; }));
    EXPECT_EQ(leaves, 1);

    // The press is reported before the list selects the row under it.
    form.List.OnChange = [&](TControl*, TListItem*) { EXPECT_FALSE(downs.empty()); };
    // Posted, so down and up go through the queue in order and are handled while PumpUntil runs.
    PostMessageW(form.List.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inRow.x, inRow.y));
    PostMessageW(form.List.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(inRow.x, inRow.y));
    EXPECT_TRUE(PumpUntil([&] { return !downs.empty() && form.List.ItemIndex() == 3; }));
    form.List.OnChange = nullptr;
    // A right press at (7, 9) is reported with its button and point as well.
    PostMessageW(form.List.Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(7, 9));
    PostMessageW(form.List.Handle(), WM_RBUTTONUP, 0, MAKELPARAM(7, 9));
    EXPECT_TRUE(PumpUntil([&] { return downs.size() >= 2; }));
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].first, mbLeft);
    EXPECT_EQ(downs[0].second.x, inRow.x);
    EXPECT_EQ(downs[0].second.y, inRow.y);
    EXPECT_EQ(downs[1].first, mbRight);
    EXPECT_EQ(downs[1].second.x, 7);
    form.Hide();
  }
}

}  // namespace
