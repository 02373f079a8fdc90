// Pop-up menus: the Win32 menu built from the items, choosing an item, the
// owner drawing of the dark style and of the items' own handlers, and the
// mnemonics Windows does not find in owner-drawn items.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/Themes.h"
#include "tests/support/FormDriver.h"

namespace {

// The folder dialog's tree menu, with a sub-menu and an invisible item.
class MenusTest : public testing::Test {
protected:
  // Builds six top-level entries: Create with Ctrl+N, a disabled Delete, a separator, an invisible
  // Hidden, View with one checked sub-item Files, and Update with F5. The invisible item gets no
  // position in the built menu, so View sits at position 3 and Update at 4.
  void SetUp() override {
    // Handler exceptions are collected in Errors, so a test can check the message that would be
    // shown.
    Application.OnException = [this](const std::wstring& Message) { Errors.push_back(Message); };
    Create = &Menu.Items().Add(L"&Create folder");
    Create->SetShortCut(ShortCut('N', ssCtrl));
    Delete = &Menu.Items().Add(L"&Delete folder");
    Delete->Enabled = false;
    Menu.Items().Add(L"-");
    Hidden = &Menu.Items().Add(L"&Hidden");
    Hidden->Visible = false;
    View = &Menu.Items().Add(L"&View");
    Files = &View->Add(L"Show &files");
    Files->Checked = true;
    Update = &Menu.Items().Add(L"&Update");
    Update->SetShortCut(ShortCut(VK_F5, 0));
    // View has no handler, so opening its sub-menu never adds to Clicked. Every other item records
    // itself as the sender.
    for (TMenuItem* item : {Create, Delete, Hidden, Files, Update})
      item->OnClick = [this](TMenuItem* Sender) { Clicked.push_back(Sender); };
  }
  void TearDown() override {
    // Resets the style so that a dark style set by one test does not carry into the next.
    TStyleManager::TrySetStyle(L"Windows", false);
    // The handler captures this, so it must not outlive the fixture.
    Application.OnException = nullptr;
  }
  // The text, type and state of each item of a built menu.
  struct TBuiltItem {
    std::wstring Text;
    UINT Type, State;
    bool HasSubMenu;
  };
  // Reads the items by position. Text, type, state and sub-menu are fetched in one call. The text
  // includes the tab and shortcut text, and cch counts characters in the 100-element buffer.
  static std::vector<TBuiltItem> Read(HMENU Built) {
    std::vector<TBuiltItem> items;
    for (int i = 0, count = GetMenuItemCount(Built); i < count; ++i) {
      // Zero-filled, so an item that returns no text, such as a separator, reads as an empty
      // string.
      wchar_t text[100]{};
      MENUITEMINFOW info{};
      info.cbSize = sizeof(info);
      info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
      info.dwTypeData = text;
      info.cch = 100;
      GetMenuItemInfoW(Built, static_cast<UINT>(i), TRUE, &info);
      items.push_back({text, info.fType, info.fState, info.hSubMenu != nullptr});
    }
    return items;
  }
  TPopupMenu Menu;
  TMenuItem *Create, *Delete, *Hidden, *View, *Files, *Update;
  std::vector<TMenuItem*> Clicked;
  std::vector<std::wstring> Errors;
};

// ChooseMenuItem opens the menu and runs the callback while it is open, then chooses Update.
TEST_F(MenusTest, TheMenuShowsTheVisibleItemsWithTheirTextsShortcutsAndStates) {
  std::vector<TBuiltItem> items, sub;
  FormDriver::ChooseMenuItem(Menu, *Update, [&](HMENU Built, HWND) {
    items = Read(Built);
    // Position 3 is View, because the invisible Hidden item takes no position.
    sub = Read(GetSubMenu(Built, 3));
  });
  ASSERT_EQ(items.size(), 5u);
  // The Ctrl+N text comes from ShortCutToText itself, while F5 is spelled out. Either way, the
  // shortcut follows a tab in the item's text.
  const std::vector<std::wstring> texts = {L"&Create folder\t" + ShortCutToText(ShortCut('N', ssCtrl)),
                                           L"&Delete folder", L"", L"&View", L"&Update\tF5"};
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].Text, texts[i]);
    EXPECT_FALSE(items[i].Type & MFT_OWNERDRAW) << "the default style draws its menus itself";
  }
  EXPECT_TRUE(items[1].State & MFS_DISABLED);
  EXPECT_TRUE(items[2].Type & MFT_SEPARATOR);
  EXPECT_TRUE(items[3].HasSubMenu);
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_EQ(sub[0].Text, L"Show &files");
  EXPECT_TRUE(sub[0].State & MFS_CHECKED);
  // Reading the open menu runs no handler, so only the final choice of Update is recorded, and
  // only once.
  EXPECT_EQ(Clicked, std::vector<TMenuItem*>{Update});
}

TEST_F(MenusTest, ChoosingAnItemRunsItsOnClickOnceAndADisabledItemNothing) {
  struct TCase {
    const char* Name;
    TMenuItem* Item;
    std::vector<TMenuItem*> Expected;
  };
  const std::vector<TCase> cases = {
      {"an item", Create, {Create}},
      {"an item of a sub-menu", Files, {Files}},
      {"a disabled item", Delete, {}},
      {"an invisible item", Hidden, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Cleared for each case, so each case sees only its own clicks.
    Clicked.clear();
    FormDriver::ChooseMenuItem(Menu, *c.Item);
    EXPECT_EQ(Clicked, c.Expected);
  }
  // The menu's own command, as a WM_COMMAND of it would carry it.
  Clicked.clear();
  // A command id of a sub-menu item is found as well. An item that belongs to no menu, such as
  // stray, is reported as not handled.
  EXPECT_TRUE(Menu.DispatchCommand(Files->Command()));
  const TMenuItem stray(L"Elsewhere");
  EXPECT_FALSE(Menu.DispatchCommand(stray.Command()));
  EXPECT_EQ(Clicked, std::vector<TMenuItem*>{Files});
  EXPECT_EQ(Menu.FindItem(Files->Command()), Files);
}

// A and B share group 99, and Other is alone in group 1. Checking B after A must clear A but leave
// Other checked.
TEST_F(MenusTest, RadioItemsShowADotAndCheckingOneClearsItsGroupOnly) {
  TMenuItem& a = Menu.Items().Add(L"A");
  TMenuItem& b = Menu.Items().Add(L"B");
  TMenuItem& other = Menu.Items().Add(L"Other group");
  for (TMenuItem* item : {&a, &b, &other}) item->RadioItem = true;
  a.GroupIndex = b.GroupIndex = 99;
  other.GroupIndex = 1;
  a.SetChecked(true);
  other.SetChecked(true);
  b.SetChecked(true);
  EXPECT_FALSE(a.Checked);
  EXPECT_TRUE(b.Checked);
  EXPECT_TRUE(other.Checked) << "another group keeps its check";
  std::vector<TBuiltItem> items;
  FormDriver::ChooseMenuItem(Menu, *Update, [&](HMENU Built, HWND) { items = Read(Built); });
  // The five visible entries plus the three added ones make 8 positions, so A, B and Other sit at
  // 5, 6 and 7. B at 6 is the checked radio item.
  ASSERT_EQ(items.size(), 8u);
  EXPECT_TRUE(items[6].Type & MFT_RADIOCHECK);
  EXPECT_TRUE(items[6].State & MFS_CHECKED);
  EXPECT_FALSE(items[0].Type & MFT_RADIOCHECK);
}

TEST_F(MenusTest, AnAssignedItemShowsAndDoesWhatItsSourceDoes) {
  Create->Hint = L"Makes a folder";
  Create->HelpContext = 12;
  Create->RadioItem = true;
  Create->Checked = true;
  TPopupMenu second;
  TMenuItem& copy = second.Items().Add(L"");
  // The copy lives in another menu. Caption, shortcut, hint, help context, flags and OnClick must
  // all follow Create.
  copy.Assign(*Create);
  EXPECT_EQ(copy.Caption(), Create->Caption());
  EXPECT_EQ(copy.ShortCut(), Create->ShortCut());
  EXPECT_EQ(copy.Hint, L"Makes a folder");
  EXPECT_EQ(copy.HelpContext, 12);
  EXPECT_TRUE(copy.RadioItem && copy.Checked && copy.Enabled && copy.Visible);
  FormDriver::ChooseMenuItem(second, copy);
  // The handler from SetUp pushes its Sender, so the copy appears rather than Create.
  EXPECT_EQ(Clicked, std::vector<TMenuItem*>{&copy}) << "the copy runs the source's handler, as the sender";
}

TEST_F(MenusTest, AnItemThatRebuildsItsMenuWhenClickedDoesNotPullTheMenuAwayUnderItself) {
  // A history menu moves the chosen entry to the top by building its items anew.
  std::vector<std::wstring> chosen;
  TPopupMenu history;
  // Self passes the lambda to itself so that a click can call rebuild again. Clear destroys the
  // very item whose handler is running, which is the case under test.
  const auto rebuild = [&](const std::vector<std::wstring>& Entries, auto& Self) -> void {
    history.Items().Clear();
    for (const std::wstring& entry : Entries)
      history.Items().Add(entry).OnClick = [&, entry, Entries](TMenuItem*) {
        chosen.push_back(entry);
        std::vector<std::wstring> reordered{entry};
        for (const std::wstring& other : Entries)
          if (other != entry) reordered.push_back(other);
        Self(reordered, Self);
      };
  };
  rebuild({L"C:\\One", L"C:\\Two", L"C:\\Three"}, rebuild);
  // Starting from One, Two, Three, choosing position 2 picks Three and reorders to Three, One,
  // Two. The next pick at position 2 is Two, giving Two, Three, One.
  FormDriver::ChooseMenuItem(history, *history.Items().Items(2));
  FormDriver::ChooseMenuItem(history, *history.Items().Items(2));
  EXPECT_EQ(chosen, (std::vector<std::wstring>{L"C:\\Three", L"C:\\Two"}));
  EXPECT_EQ(history.Items().Items(0)->Caption(), L"C:\\Two");
}

TEST_F(MenusTest, TheDarkStyleDrawsTheItemsInItsColoursAndKeepsTheirTexts) {
  // Under the dark style, every item becomes owner-drawn. Measuring and drawing are sent straight
  // to the owner window while the menu is open.
  ASSERT_TRUE(TStyleManager::TrySetStyle(L"Windows10 Dark", false));
  std::vector<TBuiltItem> items;
  COLORREF normal = 0, selected = 0, disabledText = 0;
  int textPixels = 0;
  UINT itemHeight = 0, lineHeight = 0;
  FormDriver::ChooseMenuItem(Menu, *Create, [&](HMENU Built, HWND Owner) {
    items = Read(Built);
    const auto measure = [&](TMenuItem* Item) {
      MEASUREITEMSTRUCT m{};
      m.CtlType = ODT_MENU;
      // The item is identified both by command and by its pointer in itemData.
      m.itemID = Item->Command();
      m.itemData = reinterpret_cast<ULONG_PTR>(Item);
      EXPECT_TRUE(SendMessageW(Owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&m)));
      return m;
    };
    itemHeight = measure(Create).itemHeight;
    // Position 2 is the separator, which is expected to measure lower than a normal item.
    lineHeight = measure(Menu.Items().Items(2)).itemHeight;
    // GT with -1 means at least as wide. Create's caption plus its Ctrl+N text must not measure
    // narrower than Update's.
    EXPECT_GT(measure(Create).itemWidth, measure(Update).itemWidth - 1);

    HDC dc = CreateCompatibleDC(nullptr);
    // A 200 by 30 bitmap in the screen's format, so GetPixel reads back real colours.
    HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), 200, 30);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const auto draw = [&](TMenuItem* Item, UINT State) {
      DRAWITEMSTRUCT d{};
      d.CtlType = ODT_MENU;
      d.itemID = Item->Command();
      d.itemAction = ODA_DRAWENTIRE;
      d.itemState = State;
      // For ODT_MENU, hwndItem carries the menu handle rather than a window.
      d.hwndItem = reinterpret_cast<HWND>(Built);
      d.hDC = dc;
      d.rcItem = {0, 0, 200, 30};
      d.itemData = reinterpret_cast<ULONG_PTR>(Item);
      SendMessageW(Owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&d));
    };
    draw(Create, 0);
    // The top right corner lies away from the text, so it shows the background colour.
    normal = GetPixel(dc, 199, 0);
    // Counts pixels in the expected text colour. More than 10 of them shows that a caption was
    // drawn.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 200; ++x) textPixels += GetPixel(dc, x, y) == RGB(240, 240, 240);
    draw(Create, ODS_SELECTED);
    selected = GetPixel(dc, 199, 0);
    draw(Delete, ODS_DISABLED);
    // Stops at the first row holding the grey used for disabled text.
    for (int y = 0; y < 30 && !disabledText; ++y)
      for (int x = 0; x < 200; ++x)
        if (GetPixel(dc, x, y) == RGB(150, 150, 150)) disabledText = RGB(150, 150, 150);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  });
  ASSERT_EQ(items.size(), 5u);
  for (const TBuiltItem& item : items) EXPECT_TRUE(item.Type & MFT_OWNERDRAW);
  EXPECT_EQ(items[0].Text, L"&Create folder\t" + ShortCutToText(ShortCut('N', ssCtrl)));
  EXPECT_EQ(items[4].Text, L"&Update\tF5");
  EXPECT_EQ(normal, RGB(43, 43, 43));
  EXPECT_EQ(selected, RGB(0, 103, 192));
  EXPECT_GT(textPixels, 10);
  EXPECT_EQ(disabledText, RGB(150, 150, 150));
  EXPECT_GE(itemHeight, static_cast<UINT>(ScaleFrom96(22, 96)));
  EXPECT_LT(lineHeight, itemHeight);
  // Measuring and drawing run no handler. Only the final choice of Create does.
  EXPECT_EQ(Clicked, std::vector<TMenuItem*>{Create});
}

// Owner-drawn items need WM_MENUCHAR answered. The low word of the result is the position and the
// high word MNC_EXECUTE. Lower-case 'c' still matches &Create.
TEST_F(MenusTest, OwnerDrawnItemsAnswerTheirMnemonics) {
  Menu.OwnerDraw = true;
  LRESULT create = 0, update = 0, disabled = 0, none = 0, sub = 0;
  FormDriver::ChooseMenuItem(Menu, *Files, [&](HMENU Built, HWND Owner) {
    const auto ask = [&](wchar_t Key, HMENU In) {
      // MF_POPUP goes in the high word of wParam, as Windows sends it for a pop-up menu.
      return SendMessageW(Owner, WM_MENUCHAR, MAKEWPARAM(Key, MF_POPUP), reinterpret_cast<LPARAM>(In));
    };
    create = ask(L'c', Built);
    update = ask(L'U', Built);  // after the invisible item: position 4
    // Delete is disabled, so its mnemonic must be ignored like a key that matches nothing.
    disabled = ask(L'd', Built);
    none = ask(L'q', Built);
    // In the sub-menu, 'F' matches "Show &files" at position 0.
    sub = ask(L'F', GetSubMenu(Built, 3));
  });
  EXPECT_EQ(create, MAKELRESULT(0, MNC_EXECUTE));
  EXPECT_EQ(update, MAKELRESULT(4, MNC_EXECUTE));
  EXPECT_EQ(HIWORD(disabled), MNC_IGNORE);
  EXPECT_EQ(HIWORD(none), MNC_IGNORE);
  EXPECT_EQ(sub, MAKELRESULT(0, MNC_EXECUTE));
}

TEST_F(MenusTest, AnItemsOwnHandlersMeasureAndDrawIt) {
  Menu.OwnerDraw = true;
  int measuredWidth = 0;
  std::vector<bool> drawnSelected;
  // Width arrives already measured by the menu, and the handler may enlarge it. The Height of 30
  // set here must come back in itemHeight.
  Create->OnMeasureItem = [&](TMenuItem*, TCanvas& Canvas, int& Width, int& Height) {
    measuredWidth = Width;
    Width = Canvas.TextWidth(L"Create folder") + 40;
    Height = 30;
  };
  Create->OnDrawItem = [&](TMenuItem*, TCanvas& Canvas, const RECT& Rect, bool Selected) {
    drawnSelected.push_back(Selected);
    Canvas.FillRect(Rect);
  };
  MEASUREITEMSTRUCT m{};
  FormDriver::ChooseMenuItem(Menu, *Create, [&](HMENU Built, HWND Owner) {
    EXPECT_TRUE(Read(Built)[0].Type & MFT_OWNERDRAW);
    m.CtlType = ODT_MENU;
    // No itemID is set, so the item is found through itemData alone.
    m.itemData = reinterpret_cast<ULONG_PTR>(Create);
    SendMessageW(Owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&m));
    HDC dc = CreateCompatibleDC(nullptr);
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_MENU;
    d.itemState = ODS_SELECTED;
    d.hDC = dc;
    d.rcItem = {0, 0, 10, 10};
    d.itemData = reinterpret_cast<ULONG_PTR>(Create);
    SendMessageW(Owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&d));
    DeleteDC(dc);
  });
  EXPECT_GT(measuredWidth, 0) << "the handler starts from our measurement";
  EXPECT_EQ(m.itemHeight, 30u);
  // Drawn once, with ODS_SELECTED passed on as Selected.
  EXPECT_EQ(drawnSelected, std::vector<bool>{true});
}

TEST_F(MenusTest, AnExceptionInAnItemsHandlerIsShownAndTheMenuGoesOn) {
  // Replaces the recording handler, so Create's choice leaves nothing in Clicked.
  Create->OnClick = [](TMenuItem*) { throw Exception(L"The folder exists."); };
  FormDriver::ChooseMenuItem(Menu, *Create);
  FormDriver::ChooseMenuItem(Menu, *Update);
  // The exception's message reaches Application.OnException, and the menu still handles the next
  // choice.
  EXPECT_EQ(Errors, std::vector<std::wstring>{L"The folder exists."});
  EXPECT_EQ(Clicked, std::vector<TMenuItem*>{Update});
}

// Modifiers read in the order Ctrl, Shift, Alt before the key. A zero shortcut gives empty text.
TEST_F(MenusTest, ShortcutsReadAsTheKeysWithTheirModifiers) {
  struct TCase {
    TShortCut Value;
    std::wstring Expected;
  };
  const std::vector<TCase> cases = {
      {ShortCut('S', ssCtrl), L"Ctrl+S"},
      {ShortCut(VK_F10, ssShift), L"Shift+F10"},
      {ShortCut('A', ssCtrl | ssShift), L"Ctrl+Shift+A"},
      {ShortCut('4', ssAlt), L"Alt+4"},
      {ShortCut(VK_F5, 0), L"F5"},
      {0, L""},
  };
  for (const TCase& c : cases) EXPECT_EQ(ShortCutToText(c.Value), c.Expected) << c.Value;
  // Delete's key name is only checked to be non-empty.
  EXPECT_FALSE(ShortCutToText(ShortCut(VK_DELETE, 0)).empty());
}

}  // namespace
