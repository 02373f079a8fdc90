// The gallery: one form with every control of the forms layer, shown in the
// default and the dark style at 96 and 144 dpi. Each picture is saved for
// review, and every control is checked to lie inside its parent and to have
// room for its caption, so nothing is cut off.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/BalloonHint.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/ListBoxes.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "platform/Themes.h"
#include "platform/ToggleSwitch.h"
#include "tests/support/TestSupport.h"

namespace {

// One icon for each picture box: picture i shows icon i, and there are six of each.
const wchar_t* const kIconNames[] = {L"ok", L"cancel", L"warning", L"info-blue", L"error", L"query-green"};

class TGalleryForm : public TForm {
public:
  TGalleryForm() : TForm({.Caption = L"Gallery", .ClientWidth = 820, .ClientHeight = 596, .Left = 0, .Top = 0}) {
    // Names a screen reader tells for the controls without a label before them.
    for (TControl* control : std::initializer_list<TControl*>{&Password, &Cue, &Notes, &DropDown, &DropList,
                                                             &Colours, &Folders, &Count, &Tree, &Files,
                                                             &Recipients, &Attachments})
      control->SetHint(L"Sample");
    Password.SetPasswordChar(L'\x25CF');
    Password.SetText(L"secret");
    Cue.SetTextHint(L"Search text");
    Notes.SetText(L"A memo with two lines\r\nand a scroll bar when it needs one");
    DropDown.SetItems({L"Normal", L"Minimised", L"Maximised"});
    DropDown.SetText(L"Normal");
    DropList.SetItems({L"Daily", L"Weekly", L"Monthly"});
    DropList.SetItemIndex(1);
    Colours.SetItems({L"Red", L"Green", L"Blue"});
    Colours.SetItemIndex(2);
    // Each owner-drawn row gets a square swatch 2 pixels in from the corner, its side the row
    // height minus 4 (for example 13 for a 17-pixel row). The label follows 4 pixels after the
    // square. Index % 3 keeps the swatch index within the three colours.
    Colours.OnDrawItem = [this](TWinControl*, int Index, const RECT& Rect, TOwnerDrawState) {
      static const TColor swatch[] = {clRed, clGreen, clBlue};
      TCanvas& canvas = Colours.Canvas();
      canvas.FillRect(Rect);
      const int side = Rect.bottom - Rect.top - 4;
      // The brush colour is saved before the swatch and restored after it, so the label is drawn
      // over the row's own background.
      const TColor text = canvas.Brush.Color();
      canvas.Brush.SetColor(swatch[Index % 3]);
      canvas.FillRect({Rect.left + 2, Rect.top + 2, Rect.left + 2 + side, Rect.top + 2 + side});
      canvas.Brush.SetColor(text);
      RECT label = {Rect.left + side + 6, Rect.top, Rect.right, Rect.bottom};
      canvas.TextRect(label, Colours.Item(Index), DT_SINGLELINE | DT_VCENTER);
    };
    Checked.SetChecked(true);
    Grayed.SetAllowGrayed(true);
    Grayed.SetState(cbGrayed);
    Daily.SetChecked(true);
    // Two columns for four items give two rows of two.
    Runs.SetColumns(2);
    Runs.SetItems({L"None", L"Standby", L"Hibernate", L"Log off"});
    Runs.SetItemIndex(0);
    Folders.SetItems({L"C:\\Data", L"D:\\Backup", L"E:\\Archive"});
    Folders.SetItemIndex(1);
    // The up-down control drives the Count edit; it shows 5, with a maximum of 99.
    Counter.SetAssociate(&Count);
    Counter.SetMax(99);
    Counter.SetPosition(5);
    TTreeNode* root = Tree.AddChild(nullptr, L"C:\\Backup");
    Tree.AddChild(Tree.AddChild(root, L"Documents"), L"Letters");
    Tree.AddChild(root, L"Pictures");
    root->Expand(false);
    Files.AddItem(L"report.txt", {L"2024-03-01 10:15", L"12 KB"});
    Files.AddItem(L"photo.jpg", {L"2024-03-02 08:00", L"2.1 MB"});
    Files.SetItemIndex(0);
    Progress.SetPosition(60);
    Recipients.AddItem(L"In any case", cbChecked);
    Recipients.AddItem(L"Only on errors", cbGrayed);
    Recipients.AddItem(L"Never", cbUnchecked);
    Recipients.SetItemIndex(1);
    Attachments.SetItems({L"C:\\Logs\\backup.log", L"C:\\Logs\\errors.log", L"D:\\Reports\\summary.txt"});
    Attachments.SetSelected(0, true);
    Attachments.SetSelected(2, true);
    // Each SVG is read as bytes from the icon folder named by an environment variable, and added
    // under its name.
    for (const wchar_t* name : kIconNames) {
      const std::string svg = test::ReadBytes(test::Env(L"CORVANE_ICONS") + L"\\" + name + L".svg");
      Icons.SVGIconItems().Add(name, svg);
    }
    for (size_t i = 0; i < std::size(Pictures); ++i) {
      Pictures[i].SetImageList(&Icons);
      Pictures[i].SetImageIndex(static_cast<int>(i));
    }
    Drawing.OnPaint = [this](TControl*) { PaintDrawing(); };
    Ok.SetDefault(true);
    Disabled.SetEnabled(false);
    Status.AddPanel(120, L"Line 1");
    Status.AddPanel(120, L"Windows-1252");
    Status.AddPanel(100, L"Ready");
    // The icon list is rescaled on each DPI change; the gallery test expects 32 pixels at 96 dpi
    // and 48 at 144.
    OnAfterMonitorDpiChanged = [this](TControl*, int, int NewDpi) { Icons.DPIChanged(NewDpi); };
  }

  // First column: texts and lists.
  TLabel NameLabel{this, {.Left = 10, .Top = 12, .Caption = L"&Password:"}};
  TEdit Password{this, {.Left = 90, .Top = 8, .Width = 180, .Height = 23}};
  TEdit Cue{this, {.Left = 10, .Top = 38, .Width = 260, .Height = 23}};
  TLabeledEdit Labeled{this, {.Left = 10, .Top = 86, .Width = 260, .Height = 23}, L"&Labeled edit:"};
  TMemo Notes{this, {.Left = 10, .Top = 116, .Width = 260, .Height = 56}};
  TComboBox DropDown{this, {.Left = 10, .Top = 180, .Width = 125, .Height = 23}};
  TComboBox DropList{this, {.Left = 145, .Top = 180, .Width = 125, .Height = 23}, csDropDownList};
  TComboBox Colours{this, {.Left = 10, .Top = 210, .Width = 260, .Height = 23}, csOwnerDrawFixed};
  TListBox Folders{this, {.Left = 10, .Top = 240, .Width = 260, .Height = 64}};
  TStaticText Static{this, {.Left = 10, .Top = 312, .Caption = L"A static text that can take the focus"}};
  TDateTimePicker Date{this, {.Left = 10, .Top = 334, .Width = 125, .Height = 23}, dtkDate};
  TDateTimePicker Time{this, {.Left = 145, .Top = 334, .Width = 125, .Height = 23}, dtkTime};
  TEdit Count{this, {.Left = 10, .Top = 364, .Width = 60, .Height = 23}};
  TUpDown Counter{this, {.Left = 70, .Top = 364, .Width = 17, .Height = 23}};
  TProgressBar Progress{this, {.Left = 100, .Top = 366, .Width = 170, .Height = 18}};

  // Second column: choices.
  TGroupBox Options{this, {.Left = 280, .Top = 8, .Width = 260, .Height = 120, .Caption = L"Options"}};
  TCheckBox Checked{&Options, {.Left = 12, .Top = 22, .Width = 236, .Height = 19, .Caption = L"&Include subfolders"}};
  TCheckBox Grayed{&Options, {.Left = 12, .Top = 44, .Width = 236, .Height = 19, .Caption = L"Some files &hidden"}};
  TRadioButton Daily{&Options, {.Left = 12, .Top = 70, .Width = 110, .Height = 19, .Caption = L"&Daily"}};
  TRadioButton Weekly{&Options, {.Left = 130, .Top = 70, .Width = 110, .Height = 19, .Caption = L"&Weekly"}};
  TCheckBox Off{&Options, {.Left = 12, .Top = 94, .Width = 236, .Height = 19, .Caption = L"&Verify afterwards"}};
  TRadioGroup Runs{this, {.Left = 280, .Top = 136, .Width = 260, .Height = 76, .Caption = L"After the backup"}};
  // Inside this panel, the left panel takes 90 pixels, the splitter the next 5, and the right
  // panel fills the rest.
  TPanel Sides{this, {.Left = 280, .Top = 220, .Width = 260, .Height = 90, .Caption = L""}};
  TPanel LeftSide{&Sides, {.Width = 90, .Caption = L"Left", .Align = alLeft}};
  TSplitter Splitter{&Sides, {.Width = 5, .Align = alLeft}};
  TPanel RightSide{&Sides, {.Caption = L"Panel with a caption", .Align = alClient}};
  TSVGIconImageList Icons{32};
  TSVGIconImage Pictures[6] = {
      {this, {.Left = 280, .Top = 320, .Width = 32, .Height = 32}}, {this, {.Left = 322, .Top = 320, .Width = 32, .Height = 32}},
      {this, {.Left = 364, .Top = 320, .Width = 32, .Height = 32}}, {this, {.Left = 406, .Top = 320, .Width = 32, .Height = 32}},
      {this, {.Left = 448, .Top = 320, .Width = 32, .Height = 32}}, {this, {.Left = 490, .Top = 320, .Width = 32, .Height = 32}},
  };
  TPaintBox Drawing{this, {.Left = 280, .Top = 360, .Width = 260, .Height = 48}};

  // Third column: views and buttons.
  TTreeView Tree{this, {.Left = 550, .Top = 8, .Width = 260, .Height = 110}};
  TListView Files{this, {.Left = 550, .Top = 126, .Width = 260, .Height = 90},
                  {.Columns = {{.Caption = L"Name", .Width = 90}, {.Caption = L"Date", .Width = 105},
                               {.Caption = L"Size", .Width = 55, .Alignment = taRightJustify}},
                   .RowSelect = true}};
  TButton Ok{this, {.Left = 550, .Top = 226, .Width = 80, .Height = 27, .Caption = L"OK"}};
  TButton Cancel{this, {.Left = 640, .Top = 226, .Width = 80, .Height = 27, .Caption = L"Cancel"}};
  TButton Disabled{this, {.Left = 730, .Top = 226, .Width = 80, .Height = 27, .Caption = L"Disabled"}};
  TImage Picture{this, {.Left = 550, .Top = 262, .Width = 260, .Height = 146}};

  // Below: pages and the status bar.
  TPageControl Pages{this, {.Left = 10, .Top = 418, .Width = 800, .Height = 150}};
  TTabSheet General{&Pages, {.Caption = L"General"}};
  TTabSheet Advanced{&Pages, {.Caption = L"Advanced"}};
  TLabel PageText{&General, {.Left = 10, .Top = 10, .Caption = L"The first page of a page control, with a check box:"}};
  TCheckBox PageCheck{&General, {.Left = 10, .Top = 34, .Width = 300, .Height = 19, .Caption = L"Show &notifications"}};
  TCheckListBox Recipients{&General, {.Left = 320, .Top = 8, .Width = 220, .Height = 90}};
  TMultiSelectListBox Attachments{&General, {.Left = 550, .Top = 8, .Width = 230, .Height = 90}};
  // The status bar is given no bounds; its three panels are added in the constructor.
  TStatusBar Status{this, {}};

private:
  // Draws a frame and a circle of diameter h - 12 at the left, a rounded rectangle from x = h to
  // 2h, and text after 2h + 8, centred vertically. With h = 48, the circle spans 6 to 42 and the
  // text starts at 104.
  void PaintDrawing() {
    TCanvas& canvas = Drawing.Canvas();
    const int w = Drawing.Width(), h = Drawing.Height();
    canvas.Brush.SetColor(clWindow);
    canvas.Pen.SetColor(clWindowText);
    canvas.Rectangle(0, 0, w, h);
    canvas.Brush.SetColor(clHighlight);
    canvas.Ellipse(6, 6, h - 6, h - 6);
    canvas.Brush.SetColor(clBtnFace);
    canvas.RoundRect(h, 8, h + h, h - 8, 8, 8);
    // A clear brush draws the text without filling its background; the brush is set back to solid
    // after it.
    canvas.Brush.SetStyle(bsClear);
    canvas.Font.SetColor(clWindowText);
    canvas.TextOut(2 * h + 8, (h - canvas.TextHeight(L"Canvas")) / 2, L"Canvas: shapes and text");
    canvas.Brush.SetStyle(bsSolid);
  }
};

// A gradient bitmap for the image box, so stretching shows.
HBITMAP MakePicture(int Width, int Height) {
  BITMAPINFO info{};
  // A negative height makes the rows top-down, so row y starts at px[y * Width].
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), Width, -Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* px = static_cast<uint32_t*>(bits);
  // Blue stays at 200, red grows from 40 across the width, and green grows from 90 down the
  // height. For 64 by 36, pixel (32, 18) gets red 40 + 180 * 32 / 64 = 130 and green 90 + 120 * 18
  // / 36 = 150.
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      px[y * Width + x] = 0xFF000000u | static_cast<uint32_t>(40 + 180 * x / Width) << 16 |
                          static_cast<uint32_t>(90 + 120 * y / Height) << 8 | 200u;
  return bitmap;
}

RECT RectIn(const TControl& Control) {
  RECT rc{};
  GetWindowRect(Control.Handle(), &rc);
  MapWindowPoints(HWND_DESKTOP, GetParent(Control.Handle()), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// The room a control's caption needs beside its own parts.
int CaptionRoom(const TControl& Control, int Dpi) {
  if (dynamic_cast<const TCheckBox*>(&Control) || dynamic_cast<const TRadioButton*>(&Control))
    return GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(Dpi)) + MulDiv(6, Dpi, 96);
  if (dynamic_cast<const TButton*>(&Control)) return MulDiv(8, Dpi, 96);
  if (dynamic_cast<const TGroupBox*>(&Control)) return MulDiv(16, Dpi, 96);
  return -1;  // not checked
}

// Each erase shifts the next character into place i, which the loop then skips, so a doubled
// ampersand leaves one behind.
std::wstring WithoutMnemonic(std::wstring Text) {
  for (size_t i = 0; i < Text.size(); ++i)
    if (Text[i] == L'&') Text.erase(i, 1);
  return Text;
}

// Walks the children of Parent and recursively every window control below it. Each visible control
// must lie within its parent's client area, and its caption, measured in the parent's font, plus
// its own room must fit its width. Hidden controls are skipped together with their children.
void CheckLayout(const TWinControl& Parent, int Dpi, const std::wstring& Where) {
  RECT client{};
  GetClientRect(Parent.Handle(), &client);
  // The text is measured on a screen device context, which is released at the end through the
  // canvas's handle.
  TCanvas canvas(GetDC(nullptr));
  canvas.Font.AssignHandle(Parent.FontHandle());
  for (int i = 0; i < Parent.ControlCount(); ++i) {
    const TControl& control = *Parent.Controls(i);
    if (!control.Visible()) continue;
    const RECT rc = RectIn(control);
    const std::wstring what = Where + L" / " + control.Caption();
    EXPECT_TRUE(rc.left >= client.left && rc.top >= client.top && rc.right <= client.right && rc.bottom <= client.bottom)
        << "outside its parent: " << testing::PrintToString(what) << " " << rc.left << "," << rc.top << ","
        << rc.right << "," << rc.bottom << " in " << client.right << "x" << client.bottom;
    const int room = CaptionRoom(control, Dpi);
    if (room >= 0) {
      const int needed = canvas.TextWidth(WithoutMnemonic(control.Caption())) + room;
      EXPECT_LE(needed, rc.right - rc.left) << "caption cut off: " << testing::PrintToString(what);
    }
    // The path in Where grows by each caption, so a failure names the chain of controls that leads
    // to it.
    if (auto* container = dynamic_cast<const TWinControl*>(&control)) CheckLayout(*container, Dpi, what);
  }
  ReleaseDC(nullptr, canvas.Handle());
}

void Pump() {
  for (int i = 0; i < 20; ++i) {
    Application.ProcessMessages();
    Sleep(15);
  }
}

TEST(Gallery, EveryControlInBothStylesAtNinetySixAnd144Dpi) {
  const struct {
    const wchar_t* Style;
    const wchar_t* Name;
  } styles[] = {{L"Windows", L"default"}, {L"Windows10 Dark", L"dark"}};
  for (const auto& style : styles) {
    ASSERT_TRUE(TStyleManager::TrySetStyle(style.Style, false));
    for (int dpi : {96, 144}) {
      TGalleryForm form;
      form.Picture.SetBitmap(MakePicture(64, 36));
      form.Picture.SetStretch(true);
      // At 96 the form is left as built.
      if (dpi != 96) form.ChangeDpi(dpi);
      // The icon list follows the form's DPI: 32 pixels at 96 dpi and 48 at 144.
      EXPECT_EQ(form.Icons.Width(), MulDiv(32, dpi, 96));
      form.Show();
      form.Ok.SetFocus();
      Pump();
      const std::wstring name = std::wstring(L"gallery-") + style.Name + L"-" + std::to_wstring(dpi);
      CheckLayout(form, dpi, name);
      EXPECT_FALSE(test::SaveScreenshot(name).empty()) << "no picture of " << testing::PrintToString(name);
      // The page is switched before hiding; nothing is checked after it.
      form.Pages.SetActivePage(&form.Advanced);
      form.Hide();
    }
  }
  // The default style is set back, so later tests do not run in the dark one.
  TStyleManager::TrySetStyle(L"Windows", false);
}

// The controls a program draws itself: list rows with state pictures and a
// sort mark in the header, toggle switches in each state, and a balloon
// hint pointing at a row.
class TRowsGalleryForm : public TForm {
public:
  TRowsGalleryForm()
      : TForm({.Caption = L"Gallery: rows", .ClientWidth = 560, .ClientHeight = 170, .Left = 0, .Top = 0}) {
    // Names a screen reader tells for the controls without a label before them.
    Rows.SetHint(L"Rows");
    // The header marks come from a 16-pixel list and the state balls from a 20-pixel one.
    for (const wchar_t* name : {L"b-down", L"b-up"}) AddIcon(Marks, name);
    for (const wchar_t* name : {L"ball-green", L"ball-red"}) AddIcon(Balls, name);
    Rows.SetImages(Marks.Handle());
    Rows.SetStateImages(Balls.Handle());
    Rows.SetColumnImage(0, 0);
    // The last argument becomes the item's Data, which DrawRow uses as the ball index: 0 for the
    // first two rows and 1 for the third.
    Rows.AddItem(L"Daily backup", {L"Ready", L"2026-12-01 10:15"}, 0);
    Rows.AddItem(L"Weekly archive", {L"Running", L"2026-12-06 22:00"}, 0);
    Rows.AddItem(L"Photos to NAS", {L"Ready", L"2026-12-12 08:00"}, 1);
    Rows.SetItemIndex(1);
    Rows.OnDrawItem = [this](TControl*, int Index, const RECT& Rect, TOwnerDrawState) { DrawRow(Index, Rect); };
    On.SetState(tssOn);
    On.SetThumbColor(TColor(0x8000));
    Off.SetThumbColor(TColor(0xFF));
    Off.SetStateCaptions(L"Yes", L"No");
    Disabled.SetEnabled(false);
    Hint.SetDelay(0);
    Hint.SetTitle(L"Last result");
    Hint.SetDescription(L"The system cannot find the file specified.");
    // After the lists are rescaled, their handles are passed to the list view again, so the rows
    // are drawn from the rescaled pictures.
    OnAfterMonitorDpiChanged = [this](TControl*, int, int NewDpi) {
      Marks.DPIChanged(NewDpi);
      Balls.DPIChanged(NewDpi);
      Rows.SetImages(Marks.Handle());
      Rows.SetStateImages(Balls.Handle());
    };
  }

  TSVGIconImageList Marks{16};
  TSVGIconImageList Balls{20};
  TListView Rows{this,
                 {.Left = 10, .Top = 10, .Width = 540, .Height = 110},
                 {.Columns = {{.Caption = L"Name", .Width = 200},
                              {.Caption = L"Status", .Width = 100},
                              {.Caption = L"Last run time", .Width = 200}},
                  .RowSelect = true,
                  .GridLines = true,
                  .HideSelection = false,
                  .OwnerDraw = true}};
  TToggleSwitch On{this, {.Left = 10, .Top = 132, .Width = 120, .Height = 24}};
  TToggleSwitch Off{this, {.Left = 140, .Top = 132, .Width = 120, .Height = 24}};
  TToggleSwitch Disabled{this, {.Left = 270, .Top = 132, .Width = 120, .Height = 24}};
  TBalloonHint Hint{this};

private:
  static void AddIcon(TSVGIconImageList& List, const wchar_t* Name) {
    List.SVGIconItems().Add(Name, test::ReadBytes(test::Env(L"CORVANE_ICONS") + L"\\" + Name + L".svg"));
  }

  // The caption is drawn 6 scaled pixels in (9 at 144 dpi). The ball sits 23 scaled pixels left of
  // the first column's right edge, and each sub-item starts 6 scaled pixels into its own column.
  void DrawRow(int Index, const RECT& Rect) {
    TCanvas& canvas = Rows.Canvas();
    canvas.FillRect(Rect);
    TListItem* item = Rows.Item(Index);
    const int ppi = CurrentPPI();
    const int x0 = Rect.left + ScaleFrom96(6, ppi), y0 = Rect.top + ScaleFrom96(1, ppi);
    canvas.Brush.SetStyle(bsClear);
    canvas.TextOut(x0, y0, item->Caption());
    const int name = Rows.ColumnWidth(0);
    Balls.Draw(canvas.Handle(), Rect.left + name - ScaleFrom96(23, ppi), y0, static_cast<int>(item->Data));
    int left = Rect.left + name;
    const std::vector<std::wstring> texts = item->SubItems();
    for (size_t i = 0; i < texts.size(); ++i) {
      canvas.TextOut(left + ScaleFrom96(6, ppi), y0, texts[i]);
      // Sub-item i belongs to column i + 1, so the x position advances by that column's width.
      left += Rows.ColumnWidth(static_cast<int>(i) + 1);
    }
    canvas.Brush.SetStyle(bsSolid);
  }
};

TEST(Gallery, OwnerDrawnRowsSwitchesAndABalloonInBothStylesAtNinetySixAnd144Dpi) {
  const struct {
    const wchar_t* Style;
    const wchar_t* Name;
  } styles[] = {{L"Windows", L"default"}, {L"Windows10 Dark", L"dark"}};
  for (const auto& style : styles) {
    ASSERT_TRUE(TStyleManager::TrySetStyle(style.Style, false));
    for (int dpi : {96, 144}) {
      TRowsGalleryForm form;
      if (dpi != 96) form.ChangeDpi(dpi);
      form.Show();
      form.On.SetFocus();
      // The rows are as high as the state pictures, which grow with the DPI.
      const RECT row = form.Rows.ItemRect(0);
      // A row is at least as high as a state picture: 20 pixels at 96 dpi and 30 at 144.
      EXPECT_GE(row.bottom - row.top, MulDiv(20, dpi, 96));
      const RECT failed = form.Rows.ItemRect(2);
      // The tip points at the third row, at the right edge of the name column and halfway down the
      // row, converted to screen coordinates.
      POINT tip{failed.left + form.Rows.ColumnWidth(0), (failed.top + failed.bottom) / 2};
      ClientToScreen(form.Rows.Handle(), &tip);
      form.Hint.ShowHint(tip);
      Pump();
      const std::wstring name = std::wstring(L"gallery-rows-") + style.Name + L"-" + std::to_wstring(dpi);
      CheckLayout(form, dpi, name);
      EXPECT_FALSE(test::SaveScreenshot(name).empty()) << "no picture of " << testing::PrintToString(name);
      // The balloon is hidden before the form, so it does not linger into the next round.
      form.Hint.HideHint();
      form.Hide();
    }
  }
  TStyleManager::TrySetStyle(L"Windows", false);
}

}  // namespace
