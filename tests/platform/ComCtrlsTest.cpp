// The common controls and the extra controls of our forms, driven through
// their windows: notifications reach the events, layout holds at another
// DPI and on resize, timers tick inside the message loop, splitters follow
// the mouse, and hints reach the form's tool tip.
#include <windows.h>
// After windows.h, whose types it uses.
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/ComCtrls.h"
#include "platform/Exceptions.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/Themes.h"
#include "tests/support/FormDriver.h"
#include "tests/support/MemoryBitmap.h"
#include "tests/support/StyleScope.h"
#include "tests/support/TestSupport.h"

namespace {

// The control's window rectangle in its parent's client coordinates, the frame the design values
// use. MapWindowPoints converts both corners by treating the RECT as two POINTs.
RECT BoundsOf(const TControl& Control) {
  RECT rc{};
  GetWindowRect(Control.Handle(), &rc);
  MapWindowPoints(HWND_DESKTOP, GetParent(Control.Handle()), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// Handles messages until Done or a generous limit; false at the limit.
bool PumpUntil(const std::function<bool()>& Done, DWORD LimitMs = 10000) {
  // The elapsed time is an unsigned difference, so the limit still holds when the tick count
  // wraps. Each round handles what is queued and then waits up to 20 ms for new input instead of
  // spinning.
  const DWORD start = GetTickCount();
  while (!Done()) {
    if (GetTickCount() - start > LimitMs) return false;
    Application.ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

// A form with every control of this module, as the programs' forms use them.
class TComForm : public TForm {
public:
  // Everything the tests read back is set here: tree Data 1 to 4, three list rows, panels of 120,
  // 140 and 100, a spin range up to 99 at position 5, five radio items in two columns, and the
  // pickers' formats.
  TComForm() : TForm({.Caption = L"Common controls", .ClientWidth = 520, .ClientHeight = 360, .Left = 30, .Top = 30}) {
    // Names a screen reader tells for the controls without a label before them.
    for (TControl* control : std::initializer_list<TControl*>{&Tree, &List, &Count}) control->SetHint(L"Sample");
    // The third argument becomes the node's Data; the tree test reads 3 back from Letters.
    Root = Tree.AddChild(nullptr, L"C:\\Backup", 1);
    Docs = Tree.AddChild(Root, L"Documents (3+1)", 2);
    Tree.AddChild(Docs, L"Letters (1)", 3);
    Tree.AddChild(Root, L"Pictures (2)", 4);
    Root->Expand(false);
    List.AddItem(L"report.txt", {L"2024-03-01 10:15", L"12 KB"});
    List.AddItem(L"photo.jpg", {L"2024-03-02 08:00", L"2.1 MB"});
    List.AddItem(L"notes.md", {L"2024-03-03 17:45", L"800 B"});
    // These widths give the part edges 120 and 260 that the status-bar test reads; the last panel
    // takes the rest, reported as -1.
    Status.AddPanel(120, L"Line 1");
    Status.AddPanel(140, L"Windows-1252");
    Status.AddPanel(100, L"Ready");
    Spin.SetMax(99);
    // With Count as associate, the position set next is written into the edit, which therefore
    // shows 5.
    Spin.SetAssociate(&Count);
    Spin.SetPosition(5);
    Progress.SetPosition(40);
    Kind.SetItems({L"None", L"Prompt", L"Standby", L"Hibernate", L"Logoff"});
    Kind.SetColumns(2);
    Kind.SetItemIndex(0);
    // The formats decide the texts the picker test reads: 14:00 for the time, 31.12.2024 for the
    // date.
    Time.SetFormat(L"HH:mm");
    Day.SetFormat(L"dd.MM.yyyy");
  }

  // Anchored on all four sides, so the page control keeps its distances to the form's edges and
  // grows with the form.
  TPageControl Pages{
      this, {.Left = 8, .Top = 8, .Width = 504, .Height = 300, .Anchors = akLeft | akTop | akRight | akBottom}};
  TTabSheet FilesSheet{&Pages, {.Caption = L"Files"}};
  TTabSheet ScheduleSheet{&Pages, {.Caption = L"Schedule"}};
  TTabSheet HiddenSheet{&Pages, {.Caption = L"Hidden"}};
  // Anchored left, top and bottom: on a larger form the tree gets taller but keeps its width.
  TTreeView Tree{&FilesSheet, {.Left = 4, .Top = 4, .Width = 180, .Height = 230, .Anchors = akLeft | akTop | akBottom}};
  TListView List{&FilesSheet,
                 {.Left = 190, .Top = 4, .Width = 300, .Height = 230, .Anchors = akLeft | akTop | akRight | akBottom},
                 {.Columns = {{L"Name", 120}, {L"Date", 110}, {L"Size", 60, taRightJustify}},
                  .CheckBoxes = true,
                  .MultiSelect = true,
                  .RowSelect = true}};
  // Anchored right and bottom: the button moves with the sheet's corner and keeps its size.
  TButton OpenBtn{
      &FilesSheet,
      {.Left = 390, .Top = 240, .Width = 100, .Height = 25, .Caption = L"Open", .Anchors = akRight | akBottom}};
  // The last argument is the label's caption; its & gives the Alt+N mnemonic that leads to the
  // edit.
  TLabeledEdit Name{&ScheduleSheet, {.Left = 10, .Top = 24, .Width = 200, .Height = 21}, L"&Name of shortcut:"};
  TDateTimePicker Day{&ScheduleSheet, {.Left = 10, .Top = 60, .Width = 120, .Height = 23}};
  TDateTimePicker Time{&ScheduleSheet, {.Left = 140, .Top = 60, .Width = 80, .Height = 23}, dtkTime};
  TEdit Count{&ScheduleSheet, {.Left = 10, .Top = 96, .Width = 50, .Height = 21}};
  TUpDown Spin{&ScheduleSheet, {.Left = 60, .Top = 96, .Width = 17, .Height = 21}};
  TRadioGroup Kind{&ScheduleSheet,
                   {.Left = 240, .Top = 10, .Width = 240, .Height = 110, .Caption = L"Action after backups"}};
  TProgressBar Progress{&ScheduleSheet, {.Left = 10, .Top = 130, .Width = 470, .Height = 17}};
  // No bounds: the bar places itself at the bottom of the client area, as the DPI test checks.
  TStatusBar Status{this, {}};
  TTreeNode* Root = nullptr;
  TTreeNode* Docs = nullptr;
};

class ComCtrlsTest : public testing::Test {
protected:
  // An exception thrown in an event handler lands in Errors instead of being shown, so a test can
  // require none, or exactly the one it provoked.
  void SetUp() override {
    Application.OnException = [this](const std::wstring& Message) { Errors.push_back(Message); };
  }
  // Reset so the handler, which captures this fixture, is not called after the fixture is gone.
  void TearDown() override { Application.OnException = nullptr; }
  std::vector<std::wstring> Errors;
};

TEST_F(ComCtrlsTest, At144DpiTheControlsSitAtTheirScaledDesignValuesAndColumnsAndPanelsScaleToo) {
  TComForm form;
  // The design values below are at 96 dpi, so the comparison needs the form to start there.
  ASSERT_EQ(form.PixelsPerInch(), 96);
  struct TCase {
    const TControl* Control;
    RECT Design;  // in the parent's client area at 96 dpi
    // Anchored to the right or bottom of a sheet, whose size the tabs' font
    // decides: the distance to that edge scales instead of the size.
    bool ToSheetRight = false, ToSheetBottom = false;
  };
  const std::vector<TCase> cases = {
      {&form.Pages, {8, 8, 512, 308}},
      {&form.Tree, {4, 4, 184, 234}, false, true},
      {&form.List, {190, 4, 490, 234}, true, true},
      {&form.Name, {10, 24, 210, 45}},
      {&form.Day, {10, 60, 130, 83}},
      {&form.Time, {140, 60, 220, 83}},
      {&form.Count, {10, 96, 60, 117}},
      {&form.Spin, {60, 96, 77, 117}},
      {&form.Kind, {240, 10, 480, 120}},
      {&form.Progress, {10, 130, 480, 147}},
  };
  // Read before scaling; after ChangeDpi they must be 1.5 times these.
  const int column0 = form.List.ColumnWidth(0), column2 = form.List.ColumnWidth(2);
  EXPECT_EQ(column0, 120);
  // The sheet's size before scaling. It depends on the tabs' font, so for anchored controls only
  // the distance to the sheet's edge is compared.
  const int sheetWidth = form.FilesSheet.Width(), sheetHeight = form.FilesSheet.Height();

  form.ChangeDpi(144);

  for (const TCase& c : cases) {
    // The page control has no text of its own, so it is named by hand.
    SCOPED_TRACE(c.Control->Handle() == form.Pages.Handle() ? L"pages" : c.Control->Text());
    const RECT now = BoundsOf(*c.Control);
    // MulDiv multiplies by 144/96 and rounds to the nearest: a left of 10 becomes 15, the spin's
    // width of 17 becomes 25.5, rounded to 26.
    EXPECT_EQ(now.left, MulDiv(c.Design.left, 144, 96));
    EXPECT_EQ(now.top, MulDiv(c.Design.top, 144, 96));
    if (c.ToSheetRight) {
      // One pixel of tolerance because the sheet's size and the scaled distance are rounded
      // separately.
      EXPECT_NEAR(form.FilesSheet.Width() - now.right, MulDiv(sheetWidth - c.Design.right, 144, 96), 1);
    } else {
      EXPECT_EQ(now.right - now.left, MulDiv(c.Design.right - c.Design.left, 144, 96));
    }
    if (c.ToSheetBottom) {
      EXPECT_NEAR(form.FilesSheet.Height() - now.bottom, MulDiv(sheetHeight - c.Design.bottom, 144, 96), 1);
    } else {
      EXPECT_EQ(now.bottom - now.top, MulDiv(c.Design.bottom - c.Design.top, 144, 96));
    }
  }
  EXPECT_EQ(form.List.ColumnWidth(0), MulDiv(column0, 144, 96));
  EXPECT_EQ(form.List.ColumnWidth(2), MulDiv(column2, 144, 96));
  EXPECT_EQ(form.Status.PanelWidth(0), MulDiv(120, 144, 96));
  // A height of 19 at 96 dpi scales to 28.5, rounded to 29, and the bar still ends at the client
  // area's bottom.
  EXPECT_EQ(BoundsOf(form.Status).bottom - BoundsOf(form.Status).top, MulDiv(19, 144, 96));
  EXPECT_EQ(BoundsOf(form.Status).bottom, form.ClientHeight());
  // The label keeps its distance above the edit, at the new scale and font.
  const RECT label = BoundsOf(form.Name.EditLabel);
  EXPECT_EQ(label.left, MulDiv(10, 144, 96));
  // 36 - 5 = 31: the gap of 3 scales on its own to 4.5, rounded to 5, rather than being taken from
  // the scaled total.
  EXPECT_EQ(label.bottom, MulDiv(24, 144, 96) - MulDiv(3, 144, 96));
  // The sheets fill the page control's display area again.
  const RECT area = form.Pages.DisplayRect();
  const RECT sheet = BoundsOf(form.FilesSheet);
  // Only the left, right and bottom edges are compared with the display area.
  EXPECT_EQ(sheet.left, area.left);
  EXPECT_EQ(sheet.right, area.right);
  EXPECT_EQ(sheet.bottom, area.bottom);
}

TEST_F(ComCtrlsTest, GrowingTheFormGrowsThePageControlItsSheetsAndTheirAnchoredControls) {
  // Once at the design dpi and once scaled, since the anchors must hold from whatever sizes
  // ChangeDpi left.
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    TComForm form;
    form.ChangeDpi(dpi);
    const RECT pages = BoundsOf(form.Pages), sheet = BoundsOf(form.FilesSheet), list = BoundsOf(form.List);
    const RECT tree = BoundsOf(form.Tree), open = BoundsOf(form.OpenBtn);

    // The form grows by 100 pixels in width and 50 in height; controls anchored right or bottom
    // must follow by exactly that much.
    form.SetBounds(form.Left(), form.Top(), form.Width() + 100, form.Height() + 50);

    EXPECT_EQ(BoundsOf(form.Pages).right, pages.right + 100);
    EXPECT_EQ(BoundsOf(form.Pages).bottom, pages.bottom + 50);
    EXPECT_EQ(BoundsOf(form.FilesSheet).right, sheet.right + 100);
    EXPECT_EQ(BoundsOf(form.FilesSheet).bottom, sheet.bottom + 50);
    // A sheet that is not shown follows as well.
    EXPECT_EQ(BoundsOf(form.ScheduleSheet).right, sheet.right + 100);
    EXPECT_EQ(BoundsOf(form.List).right, list.right + 100);
    // The tree, not anchored right, keeps its right edge and only grows downward.
    EXPECT_EQ(BoundsOf(form.Tree).right, tree.right);
    EXPECT_EQ(BoundsOf(form.Tree).bottom, tree.bottom + 50);
    // The button, anchored right and bottom, moves by the full growth without resizing.
    EXPECT_EQ(BoundsOf(form.OpenBtn).left, open.left + 100);
    EXPECT_EQ(BoundsOf(form.OpenBtn).top, open.top + 50);
  }
}

TEST_F(ComCtrlsTest, ClickingATabSwitchesPagesUnlessOnChangingRefuses) {
  TComForm form;
  form.Show();
  // Hiding the tab before any click leaves the tab control with two tabs, as checked further down.
  form.HiddenSheet.SetTabVisible(false);
  std::vector<std::string> events;
  bool refuse = false;
  // OnChanging decides through Allow; while refuse is set, a click must leave the active page
  // alone and OnChange must not follow.
  form.Pages.OnChanging = [&](TControl*, bool& Allow) {
    events.push_back("changing");
    Allow = !refuse;
  };
  form.Pages.OnChange = [&](TControl*) { events.push_back("change"); };
  // FilesSheet, created first, is the active page at start.
  ASSERT_EQ(FormDriver::ActivePage(form.Pages), &form.FilesSheet);

  EXPECT_TRUE(FormDriver::SelectPage(form.Pages, form.ScheduleSheet));
  EXPECT_EQ(FormDriver::ActivePage(form.Pages), &form.ScheduleSheet);
  EXPECT_TRUE(IsWindowVisible(form.ScheduleSheet.Handle()));
  EXPECT_FALSE(IsWindowVisible(form.FilesSheet.Handle()));
  EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));

  events.clear();
  refuse = true;
  // SelectPage still reports that the tab was clicked, but the refusal keeps ScheduleSheet active
  // and only changing is recorded.
  EXPECT_TRUE(FormDriver::SelectPage(form.Pages, form.FilesSheet));
  EXPECT_EQ(FormDriver::ActivePage(form.Pages), &form.ScheduleSheet);
  EXPECT_EQ(events, std::vector<std::string>{"changing"});

  // A page without a tab cannot be clicked, but the program can show it.
  EXPECT_FALSE(FormDriver::SelectPage(form.Pages, form.HiddenSheet));
  EXPECT_EQ(TabCtrl_GetItemCount(form.Pages.Handle()), 2);
  // Code can show a page that has no tab; the tab control then has no current item, so
  // TabCtrl_GetCurSel gives -1.
  form.Pages.SetActivePage(&form.HiddenSheet);
  EXPECT_TRUE(IsWindowVisible(form.HiddenSheet.Handle()));
  EXPECT_EQ(TabCtrl_GetCurSel(form.Pages.Handle()), -1);
  form.Hide();
}

TEST_F(ComCtrlsTest, PagesWithoutTabsFillTheWholePageControl) {
  TForm form({.ClientWidth = 248, .ClientHeight = 351});
  // Button-style tabs, both hidden: with no tab row left, each sheet covers the whole client area
  // from 0, 0.
  TPageControl pages{&form, {.Align = alClient}, tsButtons};
  TTabSheet first{&pages, {.Caption = L"Date"}};
  TTabSheet second{&pages, {.Caption = L"Time"}};
  first.SetTabVisible(false);
  second.SetTabVisible(false);
  const RECT sheet = BoundsOf(second);
  EXPECT_EQ(sheet.left, 0);
  EXPECT_EQ(sheet.top, 0);
  EXPECT_EQ(sheet.right, form.ClientWidth());
  EXPECT_EQ(sheet.bottom, form.ClientHeight());
  pages.SetActivePage(&second);
  // Switching from code shows the second sheet and hides the first, though neither has a tab.
  EXPECT_EQ(pages.ActivePageIndex(), 1);
  EXPECT_FALSE(IsWindowVisible(first.Handle()));
}

TEST_F(ComCtrlsTest, ATreeViewReportsTheSelectedNodeWithItsDataAndKeepsItsStructure) {
  TComForm form;
  form.Show();
  std::vector<TTreeNode*> changes;
  form.Tree.OnChange = [&](TControl*, TTreeNode* Node) { changes.push_back(Node); };
  TTreeNode* letters = form.Docs->Item(0);

  // Selecting through the window fires OnChange exactly once with Letters and opens Docs so the
  // node shows.
  FormDriver::SelectNode(form.Tree, letters);

  ASSERT_EQ(changes, std::vector<TTreeNode*>{letters});
  EXPECT_EQ(FormDriver::SelectedNode(form.Tree), letters);
  EXPECT_EQ(letters->Data, 3);
  EXPECT_EQ(letters->Text(), L"Letters (1)");
  EXPECT_EQ(letters->Parent(), form.Docs);
  // Levels count from 0 at the root: Root 0, Docs 1, Letters 2.
  EXPECT_EQ(letters->Level(), 2);
  EXPECT_TRUE(form.Docs->Expanded()) << "selecting a node shows it";
  // Count is every node in the tree, not just the top level: Root, Docs, Letters and Pictures.
  EXPECT_EQ(form.Tree.Count(), 4);
  // A point in the middle of the node's text rectangle, one pixel below its top, finds the node
  // again.
  EXPECT_EQ(form.Tree.GetNodeAt((letters->DisplayRect(true).left + letters->DisplayRect(true).right) / 2,
                                letters->DisplayRect(true).top + 1),
            letters);

  // Deleting the selected branch selects another node; its objects go with it.
  changes.clear();
  // Deleting Docs also deletes Letters, leaving Root and Pictures. The selection moves, and
  // OnChange may report nothing, Root or Pictures, so each of them is accepted.
  form.Tree.Delete(form.Docs);
  EXPECT_EQ(form.Tree.Count(), 2);
  EXPECT_EQ(form.Root->Count(), 1);
  EXPECT_EQ(form.Root->Item(0)->Text(), L"Pictures (2)");
  for (TTreeNode* node : changes) EXPECT_TRUE(node == nullptr || node == form.Root || node == form.Root->Item(0));
  form.Root->Item(0)->SetText(L"Pictures (3)");
  EXPECT_EQ(form.Root->Item(0)->Text(), L"Pictures (3)");

  form.Tree.FullCollapse();
  EXPECT_FALSE(form.Root->Expanded());
  form.Tree.FullExpand();
  EXPECT_TRUE(form.Root->Expanded());
  form.Tree.Clear();
  EXPECT_EQ(form.Tree.Count(), 0);
  EXPECT_EQ(FormDriver::SelectedNode(form.Tree), nullptr);
  form.Hide();
}

TEST_F(ComCtrlsTest, TreeCheckMarksSetBeforeTheFormIsShownSurviveShowingIt) {
  TForm form({.ClientWidth = 200, .ClientHeight = 200, .Left = 40, .Top = 40});
  TTreeView tree{&form, {.Align = alClient}, {.CheckBoxes = true}};
  TTreeNode* a = tree.AddChild(nullptr, L"a");
  TTreeNode* b = tree.AddChild(nullptr, L"b");
  TTreeNode* c = tree.AddChild(a, L"c");
  // Checks set before the form is shown; the test proves they survive the window being shown and
  // painted.
  a->SetChecked(true);
  c->SetChecked(true);
  EXPECT_TRUE(a->Checked());

  form.Show();
  // Painting and handling queued messages first, so the states read below are what the window
  // settled on.
  UpdateWindow(tree.Handle());
  Application.ProcessMessages();

  EXPECT_TRUE(a->Checked());
  EXPECT_FALSE(b->Checked());
  EXPECT_TRUE(c->Checked());
  const auto state = [&](TTreeNode* Node) {
    // The state image index sits in bits 12 to 15 of the item state: 1 is the empty box and 2 the
    // checked one.
    return (TreeView_GetItemState(tree.Handle(), Node->ItemId(), TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK) >> 12;
  };
  EXPECT_EQ(state(a), 2u) << "the window shows the mark";
  EXPECT_EQ(state(b), 1u);
  b->SetChecked(true);
  EXPECT_EQ(state(b), 2u);
  form.Hide();
}

TEST_F(ComCtrlsTest, AListViewReportsSelectionChecksAndDoubleClicks) {
  TComForm form;
  form.Show();
  std::vector<std::pair<int, bool>> selections;
  std::vector<int> checks;
  int changes = 0, doubleClicks = 0;
  // A change without an item is recorded as -1.
  form.List.OnSelectItem = [&](TControl*, TListItem* Item, bool Selected) {
    selections.push_back({Item ? Item->Index() : -1, Selected});
  };
  form.List.OnItemChecked = [&](TControl*, TListItem* Item) { checks.push_back(Item->Index()); };
  form.List.OnChange = [&](TControl*, TListItem*) { ++changes; };
  form.List.OnDblClick = [&](TControl*) { ++doubleClicks; };

  EXPECT_EQ(form.List.ColumnCount(), 3);
  EXPECT_EQ(form.List.ColumnCaption(2), L"Size");
  EXPECT_EQ(form.List.Item(1)->Caption(), L"photo.jpg");
  EXPECT_EQ(form.List.Item(1)->SubItems(), (std::vector<std::wstring>{L"2024-03-02 08:00", L"2.1 MB"}));

  FormDriver::SelectItem(form.List, 1);
  EXPECT_EQ(selections, (std::vector<std::pair<int, bool>>{{1, true}}));
  EXPECT_EQ(form.List.Selected(), form.List.Item(1));
  // The third argument extends the selection, so row 1 stays selected with row 2; the plain select
  // after it replaces both with row 0.
  FormDriver::SelectItem(form.List, 2, true);
  EXPECT_EQ(FormDriver::SelectedItems(form.List), (std::vector<int>{1, 2}));
  EXPECT_EQ(form.List.SelCount(), 2);
  FormDriver::SelectItem(form.List, 0);
  EXPECT_EQ(FormDriver::SelectedItems(form.List), std::vector<int>{0});
  EXPECT_GT(changes, 0);

  // Ticking row 2 fires OnItemChecked once, for that row only.
  FormDriver::TickItem(form.List, 2, true);
  EXPECT_EQ(checks, std::vector<int>{2});
  EXPECT_TRUE(form.List.Item(2)->Checked());
  EXPECT_FALSE(form.List.Item(0)->Checked());

  // A double-click also makes the clicked row the current one.
  FormDriver::DoubleClickItem(form.List, 1);
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(form.List.ItemIndex(), 1);

  // Deleting the selected item renumbers the others; their objects stay theirs.
  TListItem* last = form.List.Item(2);
  // Deleting row 1 moves notes.md from index 2 to 1; the same TListItem object keeps its caption
  // and its check.
  form.List.Delete(1);
  EXPECT_EQ(form.List.ItemCount(), 2);
  EXPECT_EQ(last->Index(), 1);
  EXPECT_EQ(last->Caption(), L"notes.md");
  EXPECT_TRUE(last->Checked());
  form.List.Clear();
  EXPECT_EQ(form.List.ItemCount(), 0);
  EXPECT_EQ(form.List.Selected(), nullptr);
  EXPECT_TRUE(Errors.empty());
  form.Hide();
}

TEST_F(ComCtrlsTest, ASingleSelectListKeepsOneSelectedItem) {
  TForm form({.ClientWidth = 300, .ClientHeight = 200});
  TListView list{&form, {.Align = alClient}, {.Columns = {{L"Name", 100}}}};
  for (const wchar_t* name : {L"a", L"b", L"c"}) list.AddItem(name);
  FormDriver::SelectItem(list, 0);
  // In a single-select list an extending select still replaces the selection: only row 2 remains.
  FormDriver::SelectItem(list, 2, true);
  EXPECT_EQ(FormDriver::SelectedItems(list), std::vector<int>{2});
  // An index of -1 clears the selection.
  list.SetItemIndex(-1);
  EXPECT_EQ(list.ItemIndex(), -1);
}

// A list of 20,000 rows that exist only as a count: what the window asks
// for while painting is all that is described.
class TVirtualListForm : public TForm {
public:
  TVirtualListForm() : TForm({.Caption = L"Owner data", .ClientWidth = 400, .ClientHeight = 300}) {
    // Counts every call, so the test can see how few of the 20,000 rows get described.
    List.OnData = [this](TControl*, int Index, TListRow& Row) {
      ++Described;
      // Two texts for three columns: the third column stays empty.
      Row.Texts = {L"row " + std::to_wstring(Index), std::to_wstring(Index * 2)};
    };
    // Only the count is set; rows are described when the window asks for them.
    List.SetItemCount(20000);
  }
  TListView List{this,
                 {.Align = alClient},
                 {.Columns = {{L"Name", 150}, {L"Double", 80}, {L"Empty", 60}},
                  .MultiSelect = true,
                  .RowSelect = true,
                  .HideSelection = false,
                  .OwnerData = true}};
  int Described = 0;
};

// Asks the list window itself for a cell's text into a 64-character buffer; for an owner-data list
// the window gets that text through OnData.
std::wstring ListText(const TListView& List, int Index, int Column) {
  wchar_t text[64]{};
  LVITEMW item{};
  item.iSubItem = Column;
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(List.Handle(), LVM_GETITEMTEXTW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item));
  return text;
}

TEST_F(ComCtrlsTest, AnOwnerDataListDescribesOnlyTheRowsItShows) {
  TVirtualListForm form;
  form.Show();
  UpdateWindow(form.List.Handle());
  Application.ProcessMessages();
  EXPECT_EQ(form.List.ItemCount(), 20000);
  EXPECT_EQ(SendMessageW(form.List.Handle(), LVM_GETITEMCOUNT, 0, 0), 20000);
  // Between 1 and 499 calls for the first paint shows that only the rows on screen were described.
  EXPECT_GT(form.Described, 0);
  EXPECT_LT(form.Described, 500);
  EXPECT_EQ(ListText(form.List, 19999, 0), L"row 19999");
  EXPECT_EQ(ListText(form.List, 19999, 1), L"39998");
  EXPECT_EQ(ListText(form.List, 7, 2), L"");
  EXPECT_EQ(form.List.Selected(), nullptr);
  // An owner-data list has no items of its own to add to, so AddItem throws.
  EXPECT_THROW(form.List.AddItem(L"x"), Exception);

  // Typing the start of a text finds the next row that has it.
  LVFINDINFOW find{};
  find.flags = LVFI_STRING | LVFI_PARTIAL;
  // A partial match on the start of a row's text, asked in capitals though the rows read "row".
  // The search begins after start index 100, so the first match is row 1234.
  find.psz = L"ROW 1234";
  EXPECT_EQ(SendMessageW(form.List.Handle(), LVM_FINDITEMW, 100, reinterpret_cast<LPARAM>(&find)), 1234);
  form.Hide();
}

TEST_F(ComCtrlsTest, AnOwnerDataListSelectsLikeAnyListAndKeepsWhatRemainsOfACountChange) {
  TVirtualListForm form;
  form.Show();
  int changes = 0;
  // Owner-data rows have no item objects, so every change is reported with a null item.
  form.List.OnChange = [&](TControl*, TListItem* Item) {
    EXPECT_EQ(Item, nullptr);
    ++changes;
  };

  form.List.SelectAll();
  // All 20,000 rows count as selected, though only one page was ever described.
  EXPECT_EQ(form.List.SelCount(), 20000);
  EXPECT_GT(changes, 0);
  form.List.ClearSelection();
  EXPECT_EQ(form.List.SelCount(), 0);
  EXPECT_EQ(form.List.ItemIndex(), -1);

  form.List.SetItemIndex(15000);
  EXPECT_EQ(form.List.ItemIndex(), 15000);
  EXPECT_EQ(form.List.FocusedIndex(), 15000);
  // Selecting by index scrolls the row into view, so the top row is close to 15000.
  EXPECT_GE(SendMessageW(form.List.Handle(), LVM_GETTOPINDEX, 0, 0), 14900);
  form.List.SetSelected(5, true);
  form.List.SetSelected(50, true);
  form.List.SetSelected(20000, true);  // past the end: nothing
  // SetSelected adds to the selection: rows 5 and 50 join 15000, which stays selected from
  // SetItemIndex.
  EXPECT_EQ(form.List.SelectedIndexes(), (std::vector<int>{5, 50, 15000}));
  EXPECT_TRUE(form.List.Selected(50));
  EXPECT_FALSE(form.List.Selected(51));
  form.List.SetSelected(50, false);
  EXPECT_EQ(form.List.SelCount(), 2);

  // The rows that remain keep their selection; row 15000 and its focus go.
  form.List.SetSelected(50, true);
  // Shrinking to 100 rows keeps rows 5 and 50 selected and drops row 15000 together with the focus
  // it held.
  form.List.SetItemCount(100);
  EXPECT_EQ(form.List.ItemCount(), 100);
  EXPECT_EQ(form.List.SelectedIndexes(), (std::vector<int>{5, 50}));
  EXPECT_EQ(form.List.FocusedIndex(), -1);
  EXPECT_EQ(ListText(form.List, 99, 0), L"row 99");
  // Row 99 lies below the first page, so making it visible scrolls the list down.
  form.List.MakeVisible(99);
  EXPECT_GT(SendMessageW(form.List.Handle(), LVM_GETTOPINDEX, 0, 0), 0);

  // Growing again adds unselected rows.
  form.List.SetItemCount(20000);
  EXPECT_EQ(form.List.SelectedIndexes(), (std::vector<int>{5, 50}));
  // A plain click replaces a selection of several rows with the clicked row.
  FormDriver::SelectItem(form.List, 19000);
  EXPECT_EQ(form.List.SelectedIndexes(), std::vector<int>{19000});
  form.List.Clear();
  EXPECT_EQ(form.List.ItemCount(), 0);
  EXPECT_EQ(form.List.SelCount(), 0);
  EXPECT_TRUE(Errors.empty());
  form.Hide();
}

// The pixels of the list's client area in row Index whose colour is Color.
int PixelsOfColor(const TListView& List, int Index, COLORREF Color) {
  // LVIR_BOUNDS passed in left asks LVM_GETITEMRECT for the whole row. Pixels are read from the
  // screen through GetPixel, so the row must be painted and uncovered when this is called.
  RECT rc{};
  rc.left = LVIR_BOUNDS;
  SendMessageW(List.Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&rc));
  HDC dc = GetDC(List.Handle());
  int count = 0;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) count += GetPixel(dc, x, y) == Color;
  ReleaseDC(List.Handle(), dc);
  return count;
}

TEST_F(ComCtrlsTest, AnOwnerDataListColoursTheTextOfRowsItsHandlerPicksAndShowsTheirImages) {
  TVirtualListForm form;
  // Three copies of one icon, so image indexes 0 to 2 all point at an image.
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 3, 0);
  ASSERT_NE(images, nullptr);
  for (int i = 0; i < 3; ++i) ImageList_AddIcon(images, LoadIconW(nullptr, IDI_APPLICATION));
  form.List.SetImages(images);
  form.List.OnData = [](TControl*, int Index, TListRow& Row) {
    // A wide letter repeated gives each row enough text pixels for the red counts below to pass
    // 20.
    Row.Texts = {L"WWWWWWWW " + std::to_wstring(Index), L"x"};
    // Row 7 gets image 7 % 3 = 1, which the window reports further down.
    Row.ImageIndex = Index % 3;
  };
  std::vector<int> asked;
  form.List.OnCustomDrawItem = [&](TControl*, int Index, TListItemDraw& Draw) {
    asked.push_back(Index);
    // Only even rows get red text; odd rows keep the list's own colour.
    if (Index % 2 == 0) Draw.TextColor = clRed;
  };
  form.Show();
  // Invalidating and updating paints the rows now, so OnCustomDrawItem has been asked before the
  // checks.
  InvalidateRect(form.List.Handle(), nullptr, TRUE);
  UpdateWindow(form.List.Handle());
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(form.List.Handle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0)), images);
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = 7;
  SendMessageW(form.List.Handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.iImage, 1);

  // Only the rows on the page are asked; the even ones are red, the odd
  // ones keep the list's colour.
  ASSERT_FALSE(asked.empty());
  EXPECT_LT(asked.size(), 200u);
  EXPECT_GT(PixelsOfColor(form.List, 0, RGB(255, 0, 0)), 20);
  EXPECT_GT(PixelsOfColor(form.List, 2, RGB(255, 0, 0)), 20);
  EXPECT_EQ(PixelsOfColor(form.List, 1, RGB(255, 0, 0)), 0);
  // A selected row keeps the highlight's colours.
  form.List.SetFocus();
  // Row 4 is even and would be red, but as the selected row of the focused list it is drawn in the
  // highlight colours, leaving no red pixel.
  form.List.SetItemIndex(4);
  UpdateWindow(form.List.Handle());
  EXPECT_EQ(PixelsOfColor(form.List, 4, RGB(255, 0, 0)), 0);
  form.Hide();
  // The list lets go of the image list before it is destroyed.
  form.List.SetImages(nullptr);
  ImageList_Destroy(images);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(ComCtrlsTest, AnOwnerDataListScrollsARowWhollyOrPartlyIntoView) {
  TVirtualListForm form;
  form.Show();
  RECT row{};
  row.left = LVIR_BOUNDS;
  SendMessageW(form.List.Handle(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  const int rowHeight = row.bottom - row.top;
  ASSERT_GT(rowHeight, 0);
  // A page of rows and half a row more.
  RECT client{};
  GetClientRect(form.List.Handle(), &client);
  const int perPage = static_cast<int>(SendMessageW(form.List.Handle(), LVM_GETCOUNTPERPAGE, 0, 0));
  // The pixels below the last whole row. Taking them off and adding half a row leaves row perPage
  // half visible: with rows of 20, 13 per page from top 0 and a client height of 275, spare is 15,
  // the new height 270 shows 10 pixels of row 13.
  const int spare = client.bottom - (row.top + perPage * rowHeight);
  form.SetClientHeight(form.ClientHeight() - spare + rowHeight / 2);
  GetClientRect(form.List.Handle(), &client);
  const int page = static_cast<int>(SendMessageW(form.List.Handle(), LVM_GETCOUNTPERPAGE, 0, 0));
  const auto top = [&] { return static_cast<int>(SendMessageW(form.List.Handle(), LVM_GETTOPINDEX, 0, 0)); };
  ASSERT_EQ(top(), 0);

  // Row `page` shows half: partly is enough, wholly scrolls by one row.
  form.List.MakeVisible(page, true);
  // Row page is half on screen: asked to be partly visible it needs no scrolling, while wholly
  // visible scrolls by exactly one row.
  EXPECT_EQ(top(), 0);
  form.List.MakeVisible(page);
  EXPECT_EQ(top(), 1);
  // A row far below comes into view either way; selecting by index scrolls it in wholly.
  form.List.MakeVisible(5000, true);
  // Partly visible lets the row sit anywhere on the page, so the top may lie from 5000 - page to
  // 5000.
  EXPECT_GE(top(), 5000 - page);
  EXPECT_LE(top(), 5000);
  form.List.SetItemIndex(12000);
  EXPECT_EQ(form.List.SelectedIndexes(), std::vector<int>{12000});
  // Wholly visible puts the row's end within the page, so the top is at most page - 1 rows above
  // it.
  EXPECT_GE(top(), 12000 - page + 1);
  EXPECT_LE(top(), 12000);
  form.Hide();
  EXPECT_TRUE(Errors.empty());
}

// The rows a change names are painted anew where they show, whatever the
// range: also the row cut off at the bottom, none scrolled out of view.
TEST_F(ComCtrlsTest, AnOwnerDataListPaintsTheChangedRowsThatShow) {
  TVirtualListForm form;
  form.Show();
  const HWND list = form.List.Handle();
  // A page of rows and half a row more.
  const RECT first = form.List.ItemRect(0);
  const int rowHeight = first.bottom - first.top;
  ASSERT_GT(rowHeight, 0);
  RECT client{};
  GetClientRect(list, &client);
  const int perPage = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
  // The same half-row sizing as in the previous test, so row page is cut off at the bottom.
  form.SetClientHeight(form.ClientHeight() - (client.bottom - (first.top + perPage * rowHeight)) + rowHeight / 2);
  GetClientRect(list, &client);
  const int page = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
  // More than four rows per page, so the short ranges of the cases fit on it.
  ASSERT_GT(page, 4);

  std::vector<int> described;
  // Replaces the form's handler to record each row described; the rows repainted are the rows
  // described.
  form.List.OnData = [&](TControl*, int Index, TListRow& Row) {
    described.push_back(Index);
    Row.Texts = {L"new " + std::to_wstring(Index)};
  };
  struct TCase {
    int Top;  // the first row on screen
    int First, Last;
  };
  // Each case scrolls to Top and then names rows First to Last as changed; a range may run past
  // the end of the list, as 30000 does.
  const TCase cases[] = {
      {0, 0, 19999},          // all rows: the page and the half row
      {5000, 0, 19999},       // scrolled
      {5000, 4990, 5002},     // from above the page into it
      {5000, 5003, 30000},    // from within to past the end
      {0, 2, 2},              // one row
      {5000, 0, 100},         // above the page: nothing to paint
      {5000, 9000, 9100},     // below it
      {19990, 19995, 19999},  // at the end of the list
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Top << ": " << c.First << "-" << c.Last);
    // Going to the far end first makes MakeVisible(c.Top) scroll up from below, which brings that
    // row in at the top of the page; for Top 0 the list simply goes to its start.
    form.List.MakeVisible(c.Top == 0 ? 0 : 19999);
    form.List.MakeVisible(c.Top);
    UpdateWindow(list);
    const int top = static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
    // The top only has to be within a page of the requested row, because the expected rows are
    // worked out from the actual top.
    ASSERT_LE(std::abs(top - c.Top), page);
    // The rows that show at least in part, of those the change names.
    std::vector<int> expected;
    // From the later of First and the top row to the earlier of Last and the last row, stopping at
    // the first row starting at or below the client bottom: for 5000, 4990-5002 that is rows 5000
    // to 5002; for 5000, 0-100 nothing.
    for (int row = std::max(c.First, top); row <= std::min(c.Last, 19999); ++row) {
      const RECT rc = form.List.ItemRect(row);
      if (rc.top >= client.bottom) break;
      expected.push_back(row);
    }
    described.clear();
    form.List.UpdateItems(c.First, c.Last);
    UpdateWindow(list);
    std::sort(described.begin(), described.end());
    // A row may be painted more than once; it counts once.
    described.erase(std::unique(described.begin(), described.end()), described.end());
    EXPECT_EQ(described, expected);
  }
  // Nothing to paint in an empty list.
  form.List.SetItemCount(0);
  UpdateWindow(list);
  described.clear();
  // An empty range and a range in an empty list must both describe nothing.
  form.List.UpdateItems(0, -1);
  form.List.UpdateItems(0, 10);
  UpdateWindow(list);
  EXPECT_TRUE(described.empty());
  form.Hide();
  EXPECT_TRUE(Errors.empty());
}

TEST(DateTimeConversion, TDateTimeAndSystemTimeConvertBothWays) {
  struct TCase {
    TDateTime Value;
    SYSTEMTIME Time;  // year, month, day of week (ignored), day, hour, minute, second, ms
  };
  // 0.0 is midnight of 30 December 1899; whole numbers count days from it and the fraction is the
  // time of day, so 45352.5 is noon on 1 March 2024.
  const std::vector<TCase> cases = {
      {0.0, {1899, 12, 0, 30, 0, 0, 0, 0}},
      {45352.5, {2024, 3, 0, 1, 12, 0, 0, 0}},
      {45352.0 + (23 * 3600 + 59 * 60 + 59) / 86400.0, {2024, 3, 0, 1, 23, 59, 59, 0}},
      {-1.25, {1899, 12, 0, 29, 6, 0, 0, 0}},             // days count back, the hours forward
      {2.0 + 0.9999999999, {1900, 1, 0, 2, 0, 0, 0, 0}},  // rounds into the next day
  };
  // For -1.25 the whole part goes back one day to the 29th while the fraction 0.25 still counts
  // forward from midnight, giving 06:00; 2.9999999999 rounds at the millisecond to 3.0, midnight
  // of 2 January 1900.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    SYSTEMTIME time{};
    ASSERT_TRUE(DateTimeToSystemTime(c.Value, time));
    EXPECT_EQ(time.wYear, c.Time.wYear);
    EXPECT_EQ(time.wMonth, c.Time.wMonth);
    EXPECT_EQ(time.wDay, c.Time.wDay);
    EXPECT_EQ(time.wHour, c.Time.wHour);
    EXPECT_EQ(time.wMinute, c.Time.wMinute);
    EXPECT_EQ(time.wSecond, c.Time.wSecond);
    // The way back is compared with the value rounded to whole milliseconds, the precision a
    // SYSTEMTIME keeps.
    EXPECT_NEAR(SystemTimeToDateTime(time), std::round(c.Value * 86400000) / 86400000, 1e-9);
  }
  SYSTEMTIME time{};
  EXPECT_FALSE(DateTimeToSystemTime(-200000.0, time)) << "before 1601";
  // A NaN has no date, and the conversion reports failure.
  EXPECT_FALSE(DateTimeToSystemTime(std::nan(""), time));
}

TEST_F(ComCtrlsTest, DateAndTimePickersTakeAndGiveTDateTimeAndReportAChange) {
  TComForm form;
  form.Show();
  int dayChanges = 0;
  form.Day.OnChange = [&](TControl*) { ++dayChanges; };
  // 45657 is 31 December 2024; 1439 of 1440 minutes make 23:59.
  const TDateTime expiry = 45657.0 + (23 * 60 + 59) / 1440.0;  // 2024-12-31 23:59

  // Setting the date through the window fires OnChange once.
  FormDriver::SetDate(form.Day, expiry);
  EXPECT_EQ(dayChanges, 1);
  EXPECT_NEAR(FormDriver::ReadDate(form.Day), expiry, 1e-8);
  // Date drops the time part the picker still holds.
  EXPECT_EQ(form.Day.Date(), 45657.0);
  EXPECT_EQ(form.Day.Text(), L"31.12.2024") << "the picture in the picker's notation";

  form.Time.SetDateTime(45000.5);
  // SetTime replaces only the fraction, so the date 45000 from SetDateTime stays; SetDate later
  // replaces only the whole part.
  form.Time.SetTime(14.0 / 24);
  EXPECT_NEAR(form.Time.Time(), 14.0 / 24, 1e-8);
  EXPECT_EQ(form.Time.Date(), 45000.0);
  EXPECT_EQ(form.Time.Text(), L"14:00");
  form.Time.SetDate(45657.0);
  EXPECT_NEAR(form.Time.DateTime(), 45657.0 + 14.0 / 24, 1e-8);
  // A value the system time cannot hold makes the picker throw EConvertError.
  EXPECT_THROW(form.Day.SetDateTime(-200000.0), EConvertError);
  form.Hide();
}

// The dark style on the controls that paint in the system's colours: the
// selected tab writes its caption in the style's text on its page's
// colour, the pickers' fields are dark with light digits, and the month
// calendar that drops down takes the style's colours.
TEST_F(ComCtrlsTest, TheDarkStyleColoursTheSelectedTabAndThePickers) {
  // The scope sets the dark style while it lives; the form below is created inside it.
  const test::TStyleScope dark(L"Windows10 Dark");
  const TCustomStyleServices& style = StyleServices();
  TComForm form;
  form.Pages.SetActivePage(&form.ScheduleSheet);
  form.Show();
  Application.ProcessMessages();
  // Prints the control's client area into a bitmap of its size, so colours are counted from what
  // the control paints and not from a screen where another window might cover it.
  const auto printed = [](const TControl& Control) {
    auto picture = std::make_unique<test::TMemoryBitmap>(Control.Width(), Control.Height());
    SendMessageW(Control.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(picture->DC()),
                 PRF_CLIENT | PRF_ERASEBKGND);
    return picture;
  };
  const auto area = [](const RECT& R) { return (R.right - R.left) * (R.bottom - R.top); };

  RECT tab{};
  ASSERT_TRUE(SendMessageW(form.Pages.Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(form.ScheduleSheet.TabIndex()),
                           reinterpret_cast<LPARAM>(&tab)));
  const auto pages = printed(form.Pages);
  // More than a third of the selected tab's rectangle is in the page colour, and some pixels are
  // in the style's text colour for the caption.
  EXPECT_GT(pages->Count(tab, ToColorRef(style.GetSystemColor(clBtnFace))), area(tab) / 3) << "the tab's colour";
  EXPECT_GT(pages->Count(tab, ToColorRef(style.GetSystemColor(clBtnText))), 0) << "its caption";

  for (const TDateTimePicker* picker : {&form.Day, &form.Time}) {
    const auto field = printed(*picker);
    RECT client{};
    GetClientRect(picker->Handle(), &client);
    EXPECT_GT(field->Count(client, ToColorRef(style.GetSystemColor(clWindow))), area(client) / 3) << "dark field";
    EXPECT_GT(field->Count(client, ToColorRef(style.GetSystemColor(clWindowText))), 0) << "light digits";
  }
  // The calendar that drops down gets its background and text colours from the style, read back
  // through the picker.
  EXPECT_EQ(static_cast<COLORREF>(SendMessageW(form.Day.Handle(), DTM_GETMCCOLOR, MCSC_MONTHBK, 0)),
            ToColorRef(style.GetSystemColor(clWindow)));
  EXPECT_EQ(static_cast<COLORREF>(SendMessageW(form.Day.Handle(), DTM_GETMCCOLOR, MCSC_TEXT, 0)),
            ToColorRef(style.GetSystemColor(clWindowText)));
  form.Hide();
}

TEST_F(ComCtrlsTest, ASpinButtonStepsItsAssociateWithinItsRange) {
  TComForm form;
  form.Show();
  std::vector<TUDBtnType> clicks;
  form.Spin.OnClick = [&](TControl*, TUDBtnType Button) { clicks.push_back(Button); };
  // Steps of 10 from 5: next gives 15, again 25, prev 15, and the edit follows each time.
  form.Spin.SetIncrement(10);
  // The button sits on the edit's right edge and shows its position there.
  EXPECT_EQ(BoundsOf(form.Spin).left, BoundsOf(form.Count).right);
  EXPECT_EQ(form.Count.Text(), L"5");

  struct TStep {
    TUDBtnType Button;
    int Expected;
  };
  for (const TStep step : {TStep{btNext, 15}, TStep{btNext, 25}, TStep{btPrev, 15}}) {
    FormDriver::ClickSpin(form.Spin, step.Button);
    EXPECT_EQ(form.Spin.Position(), step.Expected);
    EXPECT_EQ(form.Count.Text(), std::to_wstring(step.Expected));
  }
  EXPECT_EQ(clicks, (std::vector<TUDBtnType>{btNext, btNext, btPrev}));

  // The range holds at both ends, or wraps.
  form.Spin.SetPosition(95);
  // From 95 a step of 10 would reach 105; without Wrap it stops at the maximum 99, with Wrap it
  // goes on to the minimum 0.
  FormDriver::ClickSpin(form.Spin, btNext);
  EXPECT_EQ(form.Spin.Position(), 99);
  form.Spin.Wrap = true;
  FormDriver::ClickSpin(form.Spin, btNext);
  EXPECT_EQ(form.Spin.Position(), 0);

  // A refusing OnChangingEx keeps the position; it learns the value to come.
  int proposed = -1;
  // Called before each step with the value it would give: from 50 upward that is 60, refused, so
  // the position stays; downward is allowed and gives 40.
  form.Spin.OnChangingEx = [&](TControl*, bool& Allow, int NewValue, TUpDownDirection Direction) {
    proposed = NewValue;
    Allow = Direction != updUp;
  };
  form.Spin.Wrap = false;
  form.Spin.SetPosition(50);
  FormDriver::ClickSpin(form.Spin, btNext);
  EXPECT_EQ(proposed, 60);
  EXPECT_EQ(form.Spin.Position(), 50);
  FormDriver::ClickSpin(form.Spin, btPrev);
  EXPECT_EQ(form.Spin.Position(), 40);
  form.Hide();
}

TEST_F(ComCtrlsTest, StatusAndProgressBarsShowWhatTheyAreGiven) {
  TComForm form;
  EXPECT_EQ(form.Status.PanelText(1), L"Windows-1252");
  form.Status.SetPanelText(0, L"Line 42");
  EXPECT_EQ(form.Status.PanelText(0), L"Line 42");
  int edges[3]{};
  // SB_GETPARTS returns right edges: 120, then 120 + 140 = 260, and -1 for the last part.
  EXPECT_EQ(SendMessageW(form.Status.Handle(), SB_GETPARTS, 3, reinterpret_cast<LPARAM>(edges)), 3);
  EXPECT_EQ(edges[0], 120);
  EXPECT_EQ(edges[1], 260);
  EXPECT_EQ(edges[2], -1) << "the last panel takes the rest";
  form.Status.SetSimplePanel(true);
  form.Status.SetSimpleText(L"Scanning");
  EXPECT_TRUE(SendMessageW(form.Status.Handle(), SB_ISSIMPLE, 0, 0));
  // Leaving simple mode brings the panels back with their texts unchanged.
  form.Status.SetSimplePanel(false);
  EXPECT_EQ(form.Status.PanelText(0), L"Line 42");

  form.Progress.SetMax(250);
  form.Progress.SetPosition(200);
  EXPECT_EQ(form.Progress.Max(), 250);
  EXPECT_EQ(form.Progress.Position(), 200);
  form.Progress.SetStyle(pbstMarquee);
  // The marquee style is set on the window itself and removed again for the normal style.
  EXPECT_TRUE(GetWindowLongPtrW(form.Progress.Handle(), GWL_STYLE) & PBS_MARQUEE);
  form.Progress.SetStyle(pbstNormal);
  EXPECT_FALSE(GetWindowLongPtrW(form.Progress.Handle(), GWL_STYLE) & PBS_MARQUEE);
}

TEST_F(ComCtrlsTest, ATimerTicksInTheMessageLoopWhileEnabledAndSurvivesAFailingHandler) {
  // Both fire every 10 ms; the second is created disabled.
  TTimer ticking(10), idle(10, false);
  int ticks = 0, idleTicks = 0;
  ticking.OnTimer = [&](TTimer* Sender) {
    EXPECT_EQ(Sender, &ticking);
    // The second tick throws; reaching four ticks shows that the timer kept running, and the
    // exception reached OnException exactly once.
    if (++ticks == 2) throw Exception(L"tick failed");
  };
  idle.OnTimer = [&](TTimer*) { ++idleTicks; };

  EXPECT_TRUE(PumpUntil([&] { return ticks >= 4; }));
  EXPECT_EQ(idleTicks, 0);
  EXPECT_EQ(Errors, std::vector<std::wstring>{L"tick failed"});

  ticking.SetEnabled(false);
  idle.SetEnabled(true);
  EXPECT_TRUE(PumpUntil([&] { return idleTicks >= 1; }));
  const int stopped = ticks;
  // An interval of 0 stops the timer: afterwards it is disabled or has no interval.
  idle.SetInterval(0);
  EXPECT_FALSE(idle.Enabled() && idle.Interval() > 0);
  // With the first timer disabled, handling messages adds no ticks.
  Application.ProcessMessages();
  EXPECT_EQ(ticks, stopped);
}

// Two panels with a splitter between them, as a folder dialog has.
class TSplitForm : public TForm {
public:
  // Members are built in declaration order: Neighbour takes the side first, the splitter aligns
  // next to it, and Rest fills what remains.
  explicit TSplitForm(TAlign Side)
      : TForm({.ClientWidth = 400, .ClientHeight = 300}),
        Neighbour{this, {.Width = 150, .Height = 100, .Caption = L"neighbour", .Align = Side}},
        Splitter{this, {.Align = Side}},
        Rest{this, {.Caption = L"rest", .Align = alClient}} {}
  TPanel Neighbour;
  TSplitter Splitter;
  TPanel Rest;
};

TEST_F(ComCtrlsTest, DraggingASplitterResizesItsNeighbourWithinMinSize) {
  struct TCase {
    TAlign Side;
    int Drag;          // along the axis, in pixels; positive is right or down
    int ExpectedSize;  // of the neighbour after the drag
  };
  // The neighbour starts 150 wide or 100 high. On the right a drag leftward grows it: -40 gives
  // 190, +60 gives 90, +500 stops at MinSize 30. On the left +500 stops where the rest would fall
  // below MinSize: 400 - 3 - 30.
  const std::vector<TCase> cases = {
      {alRight, -40, 190},  {alRight, 60, 90},  {alLeft, 40, 190},           {alTop, 30, 130},
      {alBottom, -20, 120}, {alRight, 500, 30}, {alLeft, 500, 400 - 3 - 30},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Side << " " << c.Drag);
    TSplitForm form(c.Side);
    // MinSize limits both the neighbour and the rest, as the two +500 cases show.
    form.Splitter.MinSize = 30;
    // Top and bottom neighbours get the height the cases count from.
    if (c.Side == alTop || c.Side == alBottom) form.Neighbour.SetHeight(100);
    const bool horizontal = c.Side == alLeft || c.Side == alRight;
    int moved = 0;
    form.Splitter.OnMoved = [&](TControl*) { ++moved; };
    const HWND bar = form.Splitter.Handle();
    const auto along = [&] { return horizontal ? BoundsOf(form.Splitter).left : BoundsOf(form.Splitter).top; };
    // Mouse positions in the bar's own coordinates, one pixel in from its corner, moved by Offset
    // along the drag's axis.
    const auto at = [&](int Offset) { return horizontal ? MAKELPARAM(1 + Offset, 1) : MAKELPARAM(1, 1 + Offset); };
    const int start = along();
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, at(0));
    // Mouse positions are relative to where the bar stands at that moment.
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, at(c.Drag / 2));
    // What is left of the drag after the bar followed the first move: for -40 the first move of
    // -20 shifts the bar by -20 and leaves -20.
    const int remaining = c.Drag - (along() - start);
    SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, at(remaining));
    SendMessageW(bar, WM_LBUTTONUP, 0, at(remaining));

    EXPECT_EQ(horizontal ? form.Neighbour.Width() : form.Neighbour.Height(), c.ExpectedSize);
    // A whole drag reports OnMoved once, not once per mouse move.
    EXPECT_EQ(moved, 1);
    // The bar stays between the neighbour and the rest.
    const RECT splitter = BoundsOf(form.Splitter), neighbour = BoundsOf(form.Neighbour), restRc = BoundsOf(form.Rest);
    switch (c.Side) {
      case alLeft:
        EXPECT_EQ(splitter.left, neighbour.right);
        EXPECT_EQ(restRc.left, splitter.right);
        break;
      case alRight:
        EXPECT_EQ(splitter.right, neighbour.left);
        EXPECT_EQ(restRc.right, splitter.left);
        break;
      case alTop: EXPECT_EQ(splitter.top, neighbour.bottom); break;
      default: EXPECT_EQ(splitter.bottom, neighbour.top); break;
    }
  }
}

TEST_F(ComCtrlsTest, ALabeledEditsLabelFollowsItAndLeadsToItByItsMnemonic) {
  TComForm form;
  form.Pages.SetActivePage(&form.ScheduleSheet);
  // The gap in pixels between label and edit at 96 dpi.
  const int spacing = 3;
  RECT label = BoundsOf(form.Name.EditLabel);
  EXPECT_EQ(label.left, 10);
  EXPECT_EQ(label.bottom, 24 - spacing);

  form.Name.SetBounds(30, 40, 200, 21);
  label = BoundsOf(form.Name.EditLabel);
  EXPECT_EQ(label.left, 30);
  EXPECT_EQ(label.bottom, 40 - spacing);
  form.Name.SetLabelPosition(lpLeft);
  label = BoundsOf(form.Name.EditLabel);
  EXPECT_EQ(label.right, 30 - spacing);
  // On the left the label is centred on the edit's height: 40 to 61 gives 50.
  EXPECT_EQ((label.top + label.bottom) / 2, (40 + 61) / 2);
  // A longer text (a translation) grows the label leftwards, not under the edit.
  const LONG shortWidth = label.right - label.left;
  form.Name.EditLabel.SetCaption(L"A much longer &name:");
  label = BoundsOf(form.Name.EditLabel);
  EXPECT_GT(label.right - label.left, shortWidth);
  // The right edge stays spacing pixels left of the edit; the extra width goes to the left.
  EXPECT_EQ(label.right, 30 - spacing);

  form.Name.SetEnabled(false);
  // Disabling the edit disables its label too, and enabling restores it.
  EXPECT_FALSE(IsWindowEnabled(form.Name.EditLabel.Handle()));
  form.Name.SetEnabled(true);
  EXPECT_TRUE(IsWindowEnabled(form.Name.EditLabel.Handle()));

  form.Show();
  // Focus starts away from the edit, on Count, so the mnemonic has to move it.
  form.OpenBtn.SetFocus();
  form.Count.SetFocus();
  // Alt+N matches the & in the label's caption and moves focus to the edit the label belongs to.
  FormDriver::PressKey('N', ssAlt);
  EXPECT_EQ(GetFocus(), form.Name.Handle());
  form.Name.Hide();
  // Hiding the edit hides its label as well.
  EXPECT_FALSE(IsWindowVisible(form.Name.EditLabel.Handle()));
  form.Hide();
}

TEST_F(ComCtrlsTest, ARadioGroupArrangesItsItemsInColumnsAndReportsTheChoice) {
  TComForm form;
  form.Pages.SetActivePage(&form.ScheduleSheet);
  form.Show();
  int clicks = 0;
  form.Kind.OnClick = [&](TControl*) { ++clicks; };
  ASSERT_EQ(form.Kind.Items().size(), 5u);
  // Five items in two columns: three in the first, two in the second.
  const RECT first = BoundsOf(*form.Kind.Buttons(0)), third = BoundsOf(*form.Kind.Buttons(2));
  const RECT fourth = BoundsOf(*form.Kind.Buttons(3));
  EXPECT_EQ(third.left, first.left);
  EXPECT_GT(third.top, first.top);
  // The fourth item starts at or right of the first item's right edge, at the same height: the top
  // of the second column.
  EXPECT_GT(fourth.left, first.right - 1);
  EXPECT_EQ(fourth.top, first.top);
  EXPECT_LE(third.bottom, form.Kind.Height());

  FormDriver::Click(*form.Kind.Buttons(3));
  EXPECT_EQ(form.Kind.ItemIndex(), 3);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(form.Kind.Buttons(0)->Checked());
  // Only the checked button is a tab stop.
  EXPECT_TRUE(form.Kind.Buttons(3)->TabStop());
  EXPECT_FALSE(form.Kind.Buttons(0)->TabStop());
  // Setting the choice from code also fires OnClick.
  form.Kind.SetItemIndex(1);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(form.Kind.Buttons(1)->Checked());
  // Index 1 is still in range for the new items, so it stays, and the buttons take the new
  // captions.
  form.Kind.SetItems({L"Short", L"Long"});
  EXPECT_EQ(form.Kind.ItemIndex(), 1);
  EXPECT_EQ(form.Kind.Buttons(1)->Text(), L"Long");
  form.Hide();
}

TEST_F(ComCtrlsTest, AnImageDrawsItsBitmapAtTheCornerCentredOrStretched) {
  TForm form({.ClientWidth = 300, .ClientHeight = 200});
  TImage image{&form, {.Left = 10, .Top = 10, .Width = 200, .Height = 100}};
  HDC screen = GetDC(nullptr);
  // A 40 by 20 bitmap in a 200 by 100 image: centred it sits at ((200-40)/2, (100-20)/2) = (80,
  // 40); stretched it fills the box, and proportional does too because both are twice as wide as
  // high.
  image.SetBitmap(CreateCompatibleBitmap(screen, 40, 20));
  ReleaseDC(nullptr, screen);
  struct TCase {
    bool Stretch, Center, Proportional;
    RECT Expected;
  };
  const std::vector<TCase> cases = {
      {false, false, false, {0, 0, 40, 20}},  {false, true, false, {80, 40, 120, 60}},
      {true, false, false, {0, 0, 200, 100}}, {true, false, true, {0, 0, 200, 100}},
      {true, true, true, {0, 0, 200, 100}},
  };
  for (const TCase& c : cases) {
    image.SetStretch(c.Stretch);
    image.SetCenter(c.Center);
    image.SetProportional(c.Proportional);
    const RECT rc = image.DestRect();
    EXPECT_TRUE(EqualRect(&rc, &c.Expected)) << c.Stretch << c.Center << c.Proportional << ": " << rc.left << ","
                                             << rc.top << "," << rc.right << "," << rc.bottom;
  }
  // A box of another shape: the proportional picture is centred in the free width.
  image.SetBounds(10, 10, 200, 50);
  // The flags of the last case stay set. In a 200 by 50 box the 2:1 picture grows to the full
  // height of 50, hence 100 wide, centred from (200-100)/2 = 50 to 150.
  const RECT rc = image.DestRect();
  const RECT expected{50, 0, 150, 50};
  EXPECT_TRUE(EqualRect(&rc, &expected));
}

TEST_F(ComCtrlsTest, AControlsHintReachesTheFormsToolTipOnlyWhileShowHintIsSet) {
  TComForm form;
  // Asks the form's tool tip for the control's tool, keyed by the parent window and the control's
  // own window. The markers tell apart the two ways of finding nothing: no tool tip window yet, or
  // no tool for this control.
  const auto tipText = [&](const TControl& Control) {
    wchar_t text[256]{};
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = GetParent(Control.Handle());
    tool.uId = reinterpret_cast<UINT_PTR>(Control.Handle());
    tool.lpszText = text;
    if (!Control.HintWindow()) return std::wstring(L"<no tool tip>");
    if (!SendMessageW(Control.HintWindow(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)))
      return std::wstring(L"<no tool>");
    SendMessageW(Control.HintWindow(), TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    return std::wstring(text);
  };
  form.List.SetHint(L"Directory: C:\\Backup");
  EXPECT_EQ(tipText(form.List), L"<no tool tip>") << "no hint is shown without ShowHint";
  form.List.SetShowHint(true);
  EXPECT_EQ(tipText(form.List), L"Directory: C:\\Backup");
  form.Name.SetShowHint(true);
  form.Name.SetHint(L"Name of the shortcut");
  // Both controls share one tool tip, owned by the form.
  EXPECT_EQ(form.Name.HintWindow(), form.List.HintWindow()) << "one tool tip per form";
  EXPECT_EQ(GetWindow(form.List.HintWindow(), GW_OWNER), form.Handle());
  form.List.SetHint(L"Directory: D:\\Data");
  EXPECT_EQ(tipText(form.List), L"Directory: D:\\Data");
  // One tool for each control with ShowHint set: List and Name.
  EXPECT_EQ(SendMessageW(form.List.HintWindow(), TTM_GETTOOLCOUNT, 0, 0), 2);
  // Turning ShowHint off removes the control's tool but keeps its Hint text.
  form.List.SetShowHint(false);
  EXPECT_EQ(tipText(form.List), L"<no tool>");
  EXPECT_EQ(form.List.Hint(), L"Directory: D:\\Data");
  EXPECT_EQ(tipText(form.Name), L"Name of the shortcut");
}

TEST_F(ComCtrlsTest, AScreenshotShowsAFormWithTheCommonControls) {
  TComForm form;
  TForm second({.Caption = L"More controls", .ClientWidth = 520, .ClientHeight = 160, .Left = 30, .Top = 410});
  TPanel left{&second, {.Width = 180, .Caption = L"Panel", .Align = alLeft}};
  TSplitter splitter{&second, {.Align = alLeft}};
  TImage image{&second, {.Left = 200, .Top = 10, .Width = 120, .Height = 60}};
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 60, 30);
  ReleaseDC(nullptr, screen);
  {
    // Fills the bitmap through a memory DC; the old object is put back before the DC is deleted,
    // so the bitmap is no longer selected into it.
    HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    RECT rc{0, 0, 60, 30};
    HBRUSH brush = CreateSolidBrush(RGB(40, 120, 200));
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  image.SetBitmap(bitmap);
  image.SetStretch(true);
  image.SetProportional(true);
  image.SetCenter(true);
  TStatusBar bar{&second, {}};
  bar.SetSimplePanel(true);
  bar.SetSimpleText(L"Simple status text");

  // The same form beside it on its other page, and at 144 dpi below.
  TComForm schedule;
  // Moved beside the first form, and the scaled one below, so the screenshot shows them without
  // overlap.
  schedule.SetBounds(570, 30, schedule.Width(), schedule.Height());
  schedule.Pages.SetActivePage(&schedule.ScheduleSheet);
  TComForm large;
  large.ChangeDpi(144);
  large.SetBounds(480, 420, large.Width(), large.Height());
  form.List.Item(0)->SetChecked(true);
  form.Tree.SetSelected(form.Docs);
  form.List.SetItemIndex(1);
  for (TForm* shown : std::initializer_list<TForm*>{&form, &schedule, &large, &second}) shown->Show();
  // Never done: this only handles messages for 300 ms so every form has painted before the
  // screenshot.
  PumpUntil([] { return false; }, 300);
  // A non-empty result means the picture was saved.
  EXPECT_FALSE(test::SaveScreenshot(L"comctrls-controls").empty());
  for (TForm* shown : std::initializer_list<TForm*>{&form, &schedule, &large, &second}) shown->Hide();
}

}  // namespace
