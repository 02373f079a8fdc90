// The tree view as a program drives its own marks with it: keys the
// program takes before the control, the point of a mouse press, where a
// node's image lies, and a large tree built while painting waits.
#include <windows.h>
// (commctrl.h needs windows.h first)
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/Themes.h"
#include "tests/support/FormDriver.h"
#include "tests/support/MemoryBitmap.h"
#include "tests/support/StyleScope.h"

namespace {

// An image list of plain squares of the given size.
class TSquares {
public:
  // A 32-bit, top-down (negative height) Size-by-Size bitmap becomes the list's single image.
  explicit TSquares(int Size) : FList(ImageList_Create(Size, Size, ILC_COLOR32, 1, 1)) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), Size, -Size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The image list keeps its own copy of the bitmap, so the bitmap can be deleted right away.
    ImageList_Add(FList, bitmap, nullptr);
    DeleteObject(bitmap);
  }
  ~TSquares() { ImageList_Destroy(FList); }
  // The destructor destroys the list, so a copy would destroy the same list twice.
  TSquares(const TSquares&) = delete;
  TSquares& operator=(const TSquares&) = delete;
  HIMAGELIST Handle() const { return FList; }

private:
  HIMAGELIST FList;
};

// A chain of three nodes, Root above Docs above Old. Root is expanded before showing, because the
// tests click on Old and measure its rows.
class TTreeForm : public TForm {
public:
  TTreeForm() : TForm({.Caption = L"Tree", .ClientWidth = 300, .ClientHeight = 300, .Left = 40, .Top = 40}) {
    Root = Tree.AddChild(nullptr, L"archive.zip (2+4)");
    Docs = Tree.AddChild(Root, L"docs (3+1)");
    Old = Tree.AddChild(Docs, L"data (old) (1)");
    Root->Expand(true);
  }
  TTreeView Tree{this, {.Align = alClient}, {.ShowRoot = false}};
  TTreeNode* Root = nullptr;
  TTreeNode* Docs = nullptr;
  TTreeNode* Old = nullptr;
};

bool Empty(const RECT& R) { return IsRectEmpty(&R) != 0; }

// Halves with integer division; for example {10, 20, 31, 40} gives {20, 30}.
POINT CenterOf(const RECT& R) { return {(R.left + R.right) / 2, (R.top + R.bottom) / 2}; }

// Posts both messages, then pumps the queue, so the press and release arrive through the message
// loop in order, as real input would. Only the down message carries the button flag.
void PressMouse(TTreeView& Tree, UINT Down, UINT Up, WPARAM Keys, POINT At) {
  PostMessageW(Tree.Handle(), Down, Keys, MAKELPARAM(At.x, At.y));
  PostMessageW(Tree.Handle(), Up, 0, MAKELPARAM(At.x, At.y));
  Application.ProcessMessages();
}

// Setting Key to 0 in OnKeyDown consumes the key. Down passes and moves Root to Docs; Home is
// consumed and leaves the selection alone. Only Space produces a character, so the press list
// holds just the blank. Space's down is consumed, yet its blank still reaches OnKeyPress.
TEST(TreeViewTest, KeysTheProgramConsumesNeverReachTheControlOthersDo) {
  TTreeForm form;
  form.Show();
  FormDriver::SelectNode(form.Tree, form.Root);
  std::vector<WORD> downs;
  std::vector<wchar_t> presses;
  // The program takes Space (down and the blank it produces) for itself.
  form.Tree.OnKeyDown = [&](TControl*, WORD& Key, TShiftState) {
    downs.push_back(Key);
    if (Key == VK_SPACE || Key == VK_HOME) Key = 0;
  };
  form.Tree.OnKeyPress = [&](TControl*, wchar_t& Key) {
    presses.push_back(Key);
    if (Key == L' ') Key = 0;
  };

  FormDriver::PressKey(VK_DOWN);
  EXPECT_EQ(FormDriver::SelectedNode(form.Tree), form.Docs) << "a key passed on moves the selection";
  FormDriver::PressKey(VK_HOME);
  EXPECT_EQ(FormDriver::SelectedNode(form.Tree), form.Docs) << "a consumed key does not";
  FormDriver::PressKey(VK_SPACE);
  EXPECT_EQ(FormDriver::SelectedNode(form.Tree), form.Docs);
  EXPECT_EQ(downs, (std::vector<WORD>{VK_DOWN, VK_HOME, VK_SPACE}));
  EXPECT_EQ(presses, std::vector<wchar_t>{L' '}) << "the blank still reaches the key-press event";
  form.Hide();
}

// The left press on Old's centre must find Old already selected when the event runs. The right
// press at y 250 falls below the three rows, so only its button and y are checked.
TEST(TreeViewTest, AMousePressReportsButtonAndPointAfterTheControlSelectedTheNode) {
  TTreeForm form;
  form.Show();
  struct TPress {
    TMouseButton Button;
    TShiftState Shift;
    POINT At;
    TTreeNode* SelectedThen;
  };
  std::vector<TPress> presses;
  form.Tree.OnMouseDownAt = [&](TControl*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    presses.push_back({Button, Shift, {X, Y}, form.Tree.Selected()});
  };
  FormDriver::SelectNode(form.Tree, form.Root);
  const POINT onOld = CenterOf(form.Old->DisplayRect(true));

  PressMouse(form.Tree, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, onOld);
  PressMouse(form.Tree, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, {2, 250});

  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[0].Button, mbLeft);
  EXPECT_EQ(presses[0].At.x, onOld.x);
  EXPECT_EQ(presses[0].At.y, onOld.y);
  EXPECT_EQ(presses[0].SelectedThen, form.Old) << "the node under the press is selected before the event";
  EXPECT_EQ(presses[1].Button, mbRight);
  EXPECT_EQ(presses[1].At.y, 250);
  form.Hide();
}

// For 16, 24 and 32 pixels, each node's image rect must be exactly as wide as the image. It must
// lie left of the text and share the text's top and bottom. The control's own hit test at its
// centre must report that node's icon.
TEST(TreeViewTest, TheImageRectIsWhereTheControlDrawsTheImageInEachSize) {
  for (const int size : {16, 24, 32}) {
    SCOPED_TRACE(size);
    TTreeForm form;
    EXPECT_TRUE(Empty(form.Docs->ImageRect())) << "no image list, no image";
    TSquares images(size);
    form.Tree.SetImages(images.Handle());
    form.Show();
    for (TTreeNode* node : {form.Root, form.Docs, form.Old}) {
      const RECT image = node->ImageRect();
      const RECT text = node->DisplayRect(true);
      EXPECT_EQ(image.right - image.left, size) << "the image's whole width";
      EXPECT_LE(image.right, text.left) << "left of the text";
      EXPECT_EQ(image.top, text.top);
      EXPECT_EQ(image.bottom, text.bottom);
      TVHITTESTINFO hit{};
      hit.pt = CenterOf(image);
      SendMessageW(form.Tree.Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      EXPECT_EQ(hit.hItem, node->ItemId());
      EXPECT_TRUE(hit.flags & TVHT_ONITEMICON);
    }
    form.Docs->Collapse(false);
    EXPECT_TRUE(Empty(form.Old->ImageRect())) << "a hidden node shows no image";
    form.Hide();
    // Detaches the list before the scope ends. The list is declared after the form, so it is
    // destroyed first.
    form.Tree.SetImages(nullptr);
  }
}

// Clear removes the form's three nodes. The new tree holds 1 root plus 50 folders with 99 children
// each: 1 + 50 × 100 = 5001 nodes. The last node added comes from i = 49, j = 98, so its Data is
// 4998.
TEST(TreeViewTest, FiveThousandNodesBuiltDuringAnUpdateAreAllThereAndReachableAfterwards) {
  TTreeForm form;
  form.Show();
  form.Tree.BeginUpdate();
  form.Tree.BeginUpdate();
  form.Tree.Clear();
  TTreeNode* root = form.Tree.AddChild(nullptr, L"root");
  TTreeNode* last = nullptr;
  for (int i = 0; i < 50; ++i) {
    TTreeNode* folder = form.Tree.AddChild(root, L"folder " + std::to_wstring(i));
    for (int j = 0; j < 99; ++j) last = form.Tree.AddChild(folder, L"sub " + std::to_wstring(j), i * 100 + j);
  }
  form.Tree.FullExpand();
  form.Tree.EndUpdate();
  // Two BeginUpdate calls need two EndUpdate calls before updating stops.
  EXPECT_TRUE(form.Tree.Updating()) << "updates nest";
  form.Tree.EndUpdate();
  EXPECT_FALSE(form.Tree.Updating());

  EXPECT_EQ(form.Tree.Count(), 1 + 50 * 100);
  EXPECT_EQ(form.Tree.AllNodes().size(), 5001u);
  EXPECT_EQ(last->Data, 49 * 100 + 98);
  // The scroll range follows what was added meanwhile: the last node can be
  // scrolled to and hit.
  last->MakeVisible();
  const RECT text = last->DisplayRect(true);
  ASSERT_FALSE(Empty(text));
  EXPECT_EQ(form.Tree.GetNodeAt(CenterOf(text).x, CenterOf(text).y), last);
  form.Hide();
}

// The selected node in the dark style: the style's selection colours with
// the focus and, when the selection shows without it, the unfocused ones;
// a hidden selection looks like any other node. The text always differs
// from what it is written on.
TEST(TreeViewTest, TheDarkStyleDrawsTheSelectedNodeReadably) {
  // The expected colours are read from StyleServices after the scope is created.
  const test::TStyleScope dark(L"Windows10 Dark");
  const TCustomStyleServices& style = StyleServices();
  const struct {
    const char* Name;
    bool Focused, HideSelection;
    TColor Text, Background;
  } cases[] = {
      {"focused", true, true, style.SelectionColors(true).Text, style.SelectionColors(true).Background},
      {"unfocused, shown", false, false, style.SelectionColors(false).Text, style.SelectionColors(false).Background},
      {"unfocused, hidden", false, true, style.GetSystemColor(clWindowText), style.GetSystemColor(clWindow)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TForm form({.Caption = L"Tree", .ClientWidth = 300, .ClientHeight = 200, .Left = 40, .Top = 40});
    TTreeView tree(&form, {.Align = alClient}, {.ShowRoot = false, .HideSelection = c.HideSelection});
    TTreeNode* root = tree.AddChild(nullptr, L"archive.zip (2+4)");
    TTreeNode* docs = tree.AddChild(root, L"docs (3+1)");
    root->Expand(true);
    form.Show();
    FormDriver::SelectNode(tree, docs);
    ::SetFocus(c.Focused ? tree.Handle() : form.Handle());
    Application.ProcessMessages();
    // Stops the case if focus did not land as planned, since the expected colours depend on it.
    ASSERT_EQ(GetFocus() == tree.Handle(), c.Focused);

    test::TMemoryBitmap picture(300, 200);
    // Paints into a memory bitmap, so other windows on the screen cannot change the pixels that
    // are counted.
    SendMessageW(tree.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(picture.DC()), PRF_CLIENT | PRF_ERASEBKGND);
    const RECT text = docs->DisplayRect(true);
    const int area = (text.right - text.left) * (text.bottom - text.top);
    ASSERT_GT(area, 0);
    EXPECT_NE(ToColorRef(c.Text), ToColorRef(c.Background));
    // More than half of the node's text rectangle must be background, for example more than 540 of
    // 60 × 18 = 1080 pixels, and at least one pixel must be text.
    EXPECT_GT(picture.Count(text, ToColorRef(c.Background)), area / 2) << "the node's background";
    EXPECT_GT(picture.Count(text, ToColorRef(c.Text)), 0) << "its text";
    form.Hide();
  }
}

}  // namespace
