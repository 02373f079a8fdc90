// The detail dialog driven from inside its modal loop: it opens folded in
// whatever state it was left in, Details unfolds and folds, the title, text,
// icon and lines shown, the keys that close it, the shared dialog of
// ShowDetailInfo, the design names, German texts and pictures folded and
// unfolded in both styles at two DPIs in both languages.
#include "apps/recover/DetailInfoDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/DialogShots.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "ui/WinUtils.h"

namespace {

class DetailInfoDlg : public test::TDialogTest {
protected:
  // Every test must leave the shared DetailInfoDialog pointer null again, checked before the base
  // teardown runs.
  void TearDown() override {
    EXPECT_EQ(DetailInfoDialog, nullptr);
    TDialogTest::TearDown();
  }
};

// The lines are compared back exactly, including the ampersand in the third.
const std::vector<std::wstring> kLines = {L"report.docx.gz: Wrong password", L"photo.jpg.gze: CRC error",
                                          L"C:\\Restore\\A & B\\notes.txt.enc: File not found"};

TEST_F(DetailInfoDlg, ItOpensFoldedAndDetailsUnfoldsAndFolds) {
  TDetailInfoDialog dialog;
  // One dialog runs twice: the first run closes unfolded, and the second must still open folded.
  for (const bool leaveUnfolded : {true, false}) {
    SCOPED_TRACE(leaveUnfolded ? "left unfolded" : "left folded");
    int folded = -1, unfolded = -1, refolded = -1, top = 0, hgt = 0;
    int glyphs[3] = {-1, -1, -1};
    bool shown[3] = {};
    Application.OnModalShown = [&](TForm& Form) {
      auto& d = dynamic_cast<TDetailInfoDialog&>(Form);
      top = d.pnTop.Height();
      hgt = d.lbDetails.Height();
      folded = d.ClientHeight();
      glyphs[0] = d.btDetails.ImageIndex();
      shown[0] = d.DetailsShown();
      FormDriver::Click(d.btDetails);
      unfolded = d.ClientHeight();
      glyphs[1] = d.btDetails.ImageIndex();
      shown[1] = d.DetailsShown();
      // The height read while folded is overwritten here; only the unfolded height feeds the
      // checks below.
      hgt = d.lbDetails.Height();
      if (!leaveUnfolded) FormDriver::Click(d.btDetails);
      refolded = d.ClientHeight();
      glyphs[2] = d.btDetails.ImageIndex();
      shown[2] = d.DetailsShown();
      FormDriver::Click(d.OKBtn);
    };
    dialog.Execute(CenterPos, L"", L"1 error", iiError, kLines);
    EXPECT_EQ(folded, top) << "folded in: only the top panel";
    EXPECT_EQ(unfolded, top + hgt);
    // MulDiv scales the unfolded height back to 96 dpi; for example 300 pixels at 144 dpi gives
    // 300*96/144 = 200.
    EXPECT_EQ(MulDiv(hgt, 96, dialog.PixelsPerInch()), 200) << "unfolded at the designed height";
    EXPECT_EQ(refolded, leaveUnfolded ? unfolded : folded);
    EXPECT_EQ(glyphs[0], 1) << "b-down while folded";
    EXPECT_EQ(glyphs[1], 0) << "b-up while unfolded";
    EXPECT_EQ(glyphs[2], leaveUnfolded ? 0 : 1);
    EXPECT_FALSE(shown[0]);
    EXPECT_TRUE(shown[1]);
    EXPECT_EQ(shown[2], leaveUnfolded);
  }
}

TEST_F(DetailInfoDlg, ItShowsTitleTextIconAndLinesAndAnyKeyOfOkClosesIt) {
  struct TCase {
    const char* Name;
    std::wstring Title, Caption;
    TInfoIcon Icon;
    WORD Key;
  };
  // The cases share one dialog in this order, so the empty title leaves the caption the first case
  // set, which is why both expect Restore.
  const TCase cases[] = {
      {"an error, closed by Enter", L"Restore", L"Restore", iiError, VK_RETURN},
      {"an empty title keeps the caption, closed by Esc", L"", L"Restore", iiInfo, VK_ESCAPE},
  };
  TDetailInfoDialog dialog;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::wstring caption, info;
    std::vector<std::wstring> lines;
    int icon = -1;
    Application.OnModalShown = [&](TForm& Form) {
      auto& d = dynamic_cast<TDetailInfoDialog&>(Form);
      caption = d.Caption();
      info = d.laInfo.Caption();
      lines = d.lbDetails.Items();
      icon = d.imIcon.ImageIndex();
      FormDriver::PressKey(c.Key);
      Application.ProcessMessages();
      // If the key did not close the dialog, mrAbort ends the loop so the result check fails
      // instead of the test hanging.
      if (d.ModalResult() == mrNone) d.SetModalResult(mrAbort);
    };
    dialog.Execute(CenterPos, c.Title, L"3 files restored, 2 errors", c.Icon, kLines);
    EXPECT_EQ(caption, c.Caption);
    EXPECT_EQ(info, L"3 files restored, 2 errors");
    EXPECT_EQ(lines, kLines);
    EXPECT_EQ(icon, static_cast<int>(c.Icon));
    // Enter and Esc both end the dialog with mrOk.
    EXPECT_EQ(dialog.ModalResult(), mrOk);
  }

  // The shared dialog is made for the call and freed after it, so an
  // empty title shows the form's own caption.
  std::wstring caption;
  bool current = false;
  Application.OnModalShown = [&](TForm& Form) {
    caption = Form.Caption();
    // DetailInfoDialog points at the form only while ShowDetailInfo runs; the fixture's teardown
    // checks that it is null again afterwards.
    current = DetailInfoDialog == &Form;
    Form.SetModalResult(mrOk);
  };
  ShowDetailInfo(CenterPos, L"", L"Done", iiInfo, {});
  EXPECT_EQ(caption, L"Information");
  EXPECT_TRUE(current);
}

TEST_F(DetailInfoDlg, EveryControlCarriesItsDesignNameAndTheTextsAreGerman) {
  TDetailInfoDialog dialog;
  for (const wchar_t* name : {L"pnTop", L"laInfo", L"imIcon", L"btDetails", L"OKBtn", L"lbDetails"}) {
    const TControl* control = dialog.FindChildControl(name);
    ASSERT_NE(control, nullptr) << testing::PrintToString(std::wstring(name));
    // Each control's window carries a property named after its design name, so GetPropW with that
    // name finds a value.
    EXPECT_NE(GetPropW(control->Handle(), name), nullptr);
  }
  test::UseGerman();
  // A new dialog is made after UseGerman to read the German texts.
  TDetailInfoDialog german;
  EXPECT_EQ(german.Caption(), L"Information");
  EXPECT_EQ(german.btDetails.Caption(), L"Details");
  EXPECT_EQ(german.OKBtn.Caption(), L"OK");
}

TEST_F(DetailInfoDlg, ScreenshotsFoldedAndUnfoldedInBothStylesAtTwoDpisInEnglishAndGerman) {
  int saved = 0;
  // ForEachLook runs every pairing of two styles, two DPIs and two languages, eight looks in all,
  // and each look saves a folded and an unfolded picture, hence 16.
  test::ForEachLook(L"", [&](const std::wstring& Look, int Dpi, bool German) {
    TDetailInfoDialog dialog;
    dialog.ChangeDpi(Dpi);
    Application.OnModalShown = [&](TForm& Form) {
      auto& d = dynamic_cast<TDetailInfoDialog&>(Form);
      if (test::SettleAndSave(L"detailinfodlg" + Look)) ++saved;
      // The folded picture is taken first, so Details unfolds the dialog for the second.
      FormDriver::Click(d.btDetails);
      if (test::SettleAndSave(L"detailinfodlg-details" + Look)) ++saved;
      d.SetModalResult(mrOk);
    };
    dialog.Execute(CenterPos, German ? L"Wiederherstellen" : L"Restore",
                   German ? L"3 Dateien wiederhergestellt, 2 Fehler" : L"3 files restored, 2 errors", iiError, kLines);
  });
  EXPECT_EQ(saved, 16);
}

}  // namespace
