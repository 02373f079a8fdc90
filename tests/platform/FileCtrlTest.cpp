// Paths shortened to a width: which folders give way, in which order, and
// where the shortening ends.
#include "platform/FileCtrl.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A memory canvas in the forms' font.
class TMeasure {
public:
  TMeasure() : FDC(CreateCompatibleDC(nullptr)), Canvas(FDC) {}
  ~TMeasure() { DeleteDC(FDC); }
  TMeasure(const TMeasure&) = delete;
  TMeasure& operator=(const TMeasure&) = delete;

private:
  HDC FDC;

public:
  TCanvas Canvas;
};

TEST(MinimizeName, TheFoldersNearTheDriveGiveWayFirstThenTheDrive) {
  TMeasure m;
  const std::wstring path = L"C:\\Users\\Public\\Documents\\report.docx";
  struct TCase {
    std::wstring FitsExactly;  // the width allowed is this text's
    std::wstring Expected;
  };
  const TCase cases[] = {
      {path, path},
      {L"C:\\...\\Public\\Documents\\report.docx", L"C:\\...\\Public\\Documents\\report.docx"},
      {L"C:\\...\\Documents\\report.docx", L"C:\\...\\Documents\\report.docx"},
      {L"C:\\...\\report.docx", L"C:\\...\\report.docx"},
      {L"\\...\\report.docx", L"...\\report.docx"},
      {L"...\\report.docx", L"...\\report.docx"},
      {L"report.docx", L"report.docx"},
      {L"r", L"report.docx"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.FitsExactly));
    EXPECT_EQ(MinimizeName(path, m.Canvas, m.Canvas.TextWidth(c.FitsExactly)), c.Expected);
  }
  // A name right under the drive, or without any folder, ends as the name.
  EXPECT_EQ(MinimizeName(L"C:\\report.docx", m.Canvas, 1), L"report.docx");
  EXPECT_EQ(MinimizeName(L"report.docx", m.Canvas, 1), L"report.docx");
  EXPECT_EQ(MinimizeName(L"", m.Canvas, 1), L"");
}

}  // namespace
