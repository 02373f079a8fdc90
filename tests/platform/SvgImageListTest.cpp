// Icon image lists: pictures replaced by name from icon-set archives (and
// only those), damaged archives and pictures that leave the designed icons,
// scaling to the DPI, the disabled look, drawing with alpha and the image
// control; the in-memory zip reader underneath.
#include <windows.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/MemZip.h"
#include "platform/SvgImageList.h"

namespace {

// --- a small zip writer for the fixtures ----------------------------------------

void Put16(std::string& Out, uint32_t V) {
  Out += static_cast<char>(V & 0xFF);
  Out += static_cast<char>((V >> 8) & 0xFF);
}
void Put32(std::string& Out, uint32_t V) {
  Put16(Out, V & 0xFFFF);
  Put16(Out, V >> 16);
}

struct TZipFile {
  std::string Name;  // UTF-8
  std::string Data;
  bool Deflate = true;
};

std::string Deflated(const std::string& Data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(Data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
  z.avail_in = static_cast<uInt>(Data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string MakeZip(const std::vector<TZipFile>& Files) {
  std::string out, dir;
  for (const auto& f : Files) {
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(f.Data.data()), static_cast<uInt>(f.Data.size()));
    const std::string body = f.Deflate ? Deflated(f.Data) : f.Data;
    const auto offset = static_cast<uint32_t>(out.size());
    Put32(out, 0x04034B50);
    Put16(out, 20);
    Put16(out, 0x800);  // UTF-8 names
    Put16(out, f.Deflate ? 8 : 0);
    Put32(out, 0);  // time and date
    Put32(out, crc);
    Put32(out, static_cast<uint32_t>(body.size()));
    Put32(out, static_cast<uint32_t>(f.Data.size()));
    Put16(out, static_cast<uint32_t>(f.Name.size()));
    Put16(out, 0);
    out += f.Name + body;
    Put32(dir, 0x02014B50);
    Put16(dir, 20);
    Put16(dir, 20);
    Put16(dir, 0x800);
    Put16(dir, f.Deflate ? 8 : 0);
    Put32(dir, 0);
    Put32(dir, crc);
    Put32(dir, static_cast<uint32_t>(body.size()));
    Put32(dir, static_cast<uint32_t>(f.Data.size()));
    Put16(dir, static_cast<uint32_t>(f.Name.size()));
    Put16(dir, 0);
    Put16(dir, 0);
    Put16(dir, 0);
    Put16(dir, 0);
    Put32(dir, 0);
    Put32(dir, offset);
    dir += f.Name;
  }
  const auto dirOffset = static_cast<uint32_t>(out.size());
  out += dir;
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(Files.size()));
  Put16(out, static_cast<uint32_t>(Files.size()));
  Put32(out, static_cast<uint32_t>(dir.size()));
  Put32(out, dirOffset);
  Put16(out, 0);
  return out;
}

std::vector<uint8_t> Bytes(const std::string& S) { return {S.begin(), S.end()}; }

// --- icons -------------------------------------------------------------------------

std::string Square(const char* Color) {
  return std::string(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><rect x=\"1\" y=\"1\" width=\"6\" "
             "height=\"6\" fill=\"") +
         Color + "\"/></svg>";
}

// A list as a dialog designs it.
void AddDesigned(TSVGIconImageList& List) {
  List.SVGIconItems().Add(L"close", Square("gray"));
  List.SVGIconItems().Add(L"cancel", Square("red"));
  List.SVGIconItems().Add(L"ok", Square("green"));
  List.SVGIconItems().Add(L"error", Square("maroon"));
}

// What an icon set does to the lists of a form: every item whose name has a
// file in the archive takes that picture; a damaged archive changes nothing.
void LoadIconSet(const std::string& Archive, TSVGIconImageList& List) {
  try {
    const TMemZip zip(Bytes(Archive));
    for (int i = 0; i < List.Count(); ++i) {
      TSVGIconItem& item = List.SVGIconItems()[i];
      TMemoryStream stream;
      if (zip.Read(item.IconName + L".svg", stream)) item.LoadFromStream(stream);
    }
  } catch (const EMemZipError&) {
  } catch (const ESvgError&) {
  }
}

std::vector<std::vector<uint32_t>> AllPixels(TSVGIconImageList& List) {
  std::vector<std::vector<uint32_t>> out;
  for (int i = 0; i < List.Count(); ++i) out.push_back(List.Pixels(i));
  return out;
}

TEST(SvgImageList, IconSetReplacesOnlyTheIconsItHolds) {
  TSVGIconImageList list(24);
  AddDesigned(list);
  const auto designed = AllPixels(list);
  LoadIconSet(MakeZip({{"OK.svg", Square("blue")}, {"readme.txt", "not an icon"}}), list);
  const auto after = AllPixels(list);
  for (int i = 0; i < list.Count(); ++i) {
    if (list.SVGIconItems()[i].IconName == L"ok") {
      EXPECT_NE(after[static_cast<size_t>(i)], designed[static_cast<size_t>(i)]);
      EXPECT_EQ(after[static_cast<size_t>(i)][12 * 24 + 12], 0xFF0000FFu);  // blue, opaque
    } else {
      EXPECT_EQ(after[static_cast<size_t>(i)], designed[static_cast<size_t>(i)]) << i;
    }
  }
}

TEST(SvgImageList, DamagedIconSetsLeaveTheDesignedIcons) {
  const std::string good = MakeZip({{"ok.svg", Square("blue")}, {"cancel.svg", Square("blue"), false}});
  std::map<std::string, std::string> cases;
  cases["empty file"] = "";
  cases["not a zip"] = std::string(200, 'x');
  cases["cut in half"] = good.substr(0, good.size() / 2);
  cases["end record only"] = good.substr(good.size() - 22);
  std::string s = good;
  s[good.size() - 3] = '\x7F';  // central directory offset far beyond the end
  cases["directory offset"] = s;
  s = good;
  s[good.size() - 7] = '\x7F';  // central directory size beyond the end
  cases["directory size"] = s;
  s = good;
  s[good.find("PK\x01\x02") + 16] ^= 1;
  cases["checksum"] = s;
  s = good;
  s[40] ^= 0x55;  // inside the deflated data of ok.svg
  cases["deflate data"] = s;
  s = good;
  s[good.find("PK\x01\x02") + 45] = '\x7F';  // local header offset out of range
  cases["local offset"] = s;
  s = good;
  s[good.find("PK\x01\x02") + 24] = '\x7F';  // uncompressed size wrong
  cases["entry size"] = s;
  // A valid archive whose picture is not an SVG: that icon keeps its picture too.
  cases["broken picture"] = MakeZip({{"ok.svg", "<svg><rect"}});
  for (const auto& [name, archive] : cases) {
    TSVGIconImageList list(24);
    AddDesigned(list);
    const auto designed = AllPixels(list);
    LoadIconSet(archive, list);
    EXPECT_EQ(AllPixels(list), designed) << name;
  }
  // The intact archive does replace both pictures.
  TSVGIconImageList list(24);
  AddDesigned(list);
  LoadIconSet(good, list);
  EXPECT_EQ(list.Pixels(1)[12 * 24 + 12], 0xFF0000FFu);
  EXPECT_EQ(list.Pixels(2)[12 * 24 + 12], 0xFF0000FFu);
}

TEST(SvgImageList, ScalesWithTheDpi) {
  TSVGIconImageList list(24);
  AddDesigned(list);
  const HIMAGELIST handle = list.Handle();
  ASSERT_NE(handle, nullptr);
  const struct { int Dpi, Pixels; } cases[] = {{96, 24}, {144, 36}, {120, 30}, {192, 48}, {96, 24}};
  for (const auto& c : cases) {
    list.DPIChanged(c.Dpi);
    EXPECT_EQ(list.Width(), c.Pixels) << c.Dpi;
    EXPECT_EQ(list.Pixels(0).size(), static_cast<size_t>(c.Pixels * c.Pixels)) << c.Dpi;
    // The same Win32 image list, rebuilt at the new size.
    EXPECT_EQ(list.Handle(), handle);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(handle, &cx, &cy);
    EXPECT_EQ(cx, c.Pixels) << c.Dpi;
    EXPECT_EQ(cy, c.Pixels) << c.Dpi;
    EXPECT_EQ(ImageList_GetImageCount(handle), list.Count()) << c.Dpi;
  }
}

TEST(SvgImageList, AFormsListFollowsItsDpiChangeBeforeTheFormsHandler) {
  std::unique_ptr<TSVGIconImageList> outliving;
  {
    TForm form({.Caption = L"Icons", .ClientWidth = 200, .ClientHeight = 100});
    const int start = form.PixelsPerInch();
    const int target = start == 144 ? 192 : 144;
    TSVGIconImageList owned(&form, 24);
    // Made with the form, the list is not scaled until the form says so.
    EXPECT_EQ(owned.PixelsPerInch(), 96);
    owned.DPIChanged(start);
    AddDesigned(owned);
    // A list that goes first leaves the form.
    std::make_unique<TSVGIconImageList>(&form, 16).reset();
    outliving = std::make_unique<TSVGIconImageList>(&form, 16);
    std::vector<int> seenInHandler;
    form.OnAfterMonitorDpiChanged = [&](TControl*, int, int) { seenInHandler.push_back(owned.Width()); };
    RECT suggested{40, 40, 40, 40};
    SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(target, target), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(owned.PixelsPerInch(), target);
    EXPECT_EQ(seenInHandler, std::vector<int>{MulDiv(24, target, 96)});
    EXPECT_EQ(owned.Pixels(0).size(), static_cast<size_t>(owned.Width() * owned.Width()));
    EXPECT_EQ(outliving->PixelsPerInch(), target);
    EXPECT_EQ(form.ImageLists(), (std::vector<TSVGIconImageList*>{&owned, outliving.get()}));
  }
  // The form went first: the list goes later without telling it anything.
  outliving.reset();
}

TEST(SvgImageList, ChangesReachLinksAndTheWin32List) {
  TSVGIconImageList list(16);
  AddDesigned(list);
  int notified = 0;
  {
    TChangeLink link;
    link.OnChange = [&] { ++notified; };
    link.SetImages(&list);
    const HIMAGELIST handle = list.Handle();
    list.SVGIconItems().Add(L"warning", Square("gold"));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(ImageList_GetImageCount(list.Handle()), 5);
    EXPECT_EQ(list.Handle(), handle);
    TMemoryStream stream;
    const std::string svg = Square("blue");
    stream.WriteBuffer(svg.data(), static_cast<int64_t>(svg.size()));
    stream.SetPosition(0);
    list.SVGIconItems()[0].LoadFromStream(stream);
    EXPECT_EQ(notified, 2);
  }
  // The link is gone: no call into it.
  list.SetSize(20);
  EXPECT_EQ(notified, 2);
  // A list that goes first leaves its links without images.
  TChangeLink late;
  {
    TSVGIconImageList temporary(16);
    late.SetImages(&temporary);
  }
  EXPECT_EQ(late.Images(), nullptr);
}

TEST(SvgImageList, DisabledLookIsGreyAndFaded) {
  TSVGIconImageList list(16);
  list.SVGIconItems().Add(L"ok", Square("#20c040"));
  const uint32_t enabled = list.Pixels(0, true)[8 * 16 + 8];
  const uint32_t disabled = list.Pixels(0, false)[8 * 16 + 8];
  EXPECT_EQ(enabled >> 24, 255u);
  EXPECT_LT(disabled >> 24, 200u);
  EXPECT_GT(disabled >> 24, 50u);
  EXPECT_EQ((disabled >> 16) & 0xFF, disabled & 0xFF);
  EXPECT_EQ((disabled >> 8) & 0xFF, disabled & 0xFF);
  EXPECT_EQ(list.Pixels(0, false)[0], 0u);  // transparent stays transparent
}

// A white 32-bit DIB to draw on, read back pixel by pixel.
class TCanvasBitmap {
public:
  TCanvasBitmap(int W, int H) : FW(W) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    FBitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&FBits), nullptr, 0);
    FDC = CreateCompatibleDC(nullptr);
    FOld = SelectObject(FDC, FBitmap);
    std::fill(FBits, FBits + W * H, 0x00FFFFFFu);
  }
  ~TCanvasBitmap() {
    SelectObject(FDC, FOld);
    DeleteDC(FDC);
    DeleteObject(FBitmap);
  }
  HDC DC() const { return FDC; }
  uint32_t At(int X, int Y) const {
    GdiFlush();
    return FBits[Y * FW + X] & 0xFFFFFF;
  }

private:
  int FW;
  HBITMAP FBitmap;
  HDC FDC;
  HGDIOBJ FOld;
  uint32_t* FBits = nullptr;
};

TEST(SvgImageList, DrawsWithAlpha) {
  TSVGIconImageList list(16);
  list.SVGIconItems().Add(L"half",
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">"
                          "<rect width=\"8\" height=\"16\" fill=\"red\"/>"
                          "<rect x=\"8\" width=\"8\" height=\"16\" fill=\"blue\" opacity=\"0.5\"/></svg>");
  TCanvasBitmap canvas(40, 20);
  list.Draw(canvas.DC(), 10, 2, 0);
  list.Draw(canvas.DC(), 10, 2, 5);         // out of range: nothing
  EXPECT_EQ(canvas.At(5, 5), 0xFFFFFFu);    // beside the picture
  EXPECT_EQ(canvas.At(12, 5), 0xFF0000u);   // opaque red
  const uint32_t mixed = canvas.At(22, 5);  // half blue over white
  EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 255, 2);
  EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 127, 3);
}

TEST(SvgIconImage, ShowsItsItemScaledIntoItsBounds) {
  TForm form({.Caption = L"Icons", .ClientWidth = 200, .ClientHeight = 100});
  TSVGIconImageList list(32);
  list.SVGIconItems().Add(L"red", Square("red"));
  list.SVGIconItems().Add(L"blue", Square("blue"));
  TSVGIconImage image(&form, {.Left = 5, .Top = 10, .Width = 48, .Height = 36});
  image.SetImageList(&list);
  image.SetImageIndex(1);
  auto paint = [&](TCanvasBitmap& canvas) {
    SendMessageW(image.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.DC()), PRF_CLIENT);
  };
  TCanvasBitmap canvas(48, 36);
  paint(canvas);
  // A 36 x 36 picture centred in 48 x 36: the square spans 6/8 of it.
  EXPECT_EQ(canvas.At(24, 18), 0x0000FFu);
  const uint32_t background = canvas.At(2, 18);
  EXPECT_NE(background, 0x0000FFu);
  EXPECT_EQ(background, canvas.At(45, 18));
  image.SetImageIndex(0);
  paint(canvas);
  EXPECT_EQ(canvas.At(24, 18), 0xFF0000u);
  // Disabled: grey.
  image.SetEnabled(false);
  paint(canvas);
  const uint32_t grey = canvas.At(24, 18);
  EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
  EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
  // A list that goes away leaves an empty image, not a dangling one.
  image.SetImageList(nullptr);
  paint(canvas);
  EXPECT_EQ(canvas.At(24, 18), background);
}

// --- the zip reader ------------------------------------------------------------------

TEST(MemZip, FindsAndReadsEntries) {
  const std::string big(100000, 'a');
  const TMemZip zip(Bytes(MakeZip({{"Icons/OK.svg", "stored", false},
                                   {"deflated.svg", big},
                                   {"\xC3\x9C"
                                    "ber.svg",
                                    "umlaut"},
                                   {"empty.svg", "", true},
                                   {"empty-stored.svg", "", false}})));
  ASSERT_EQ(zip.Count(), 5);
  const struct {
    const wchar_t* Name;
    bool Found;
    std::string Data;
  } cases[] = {
      {L"icons/ok.SVG", true, "stored"},
      {L"ok.svg", false, ""},
      {L"DEFLATED.svg", true, big},
      {L"\u00FCber.svg", true, "umlaut"},
      {L"empty.svg", true, ""},
      {L"empty-stored.svg", true, ""},
      {L"", false, ""},
  };
  for (const auto& c : cases) {
    TMemoryStream stream;
    stream.WriteBuffer("old", 3);
    EXPECT_EQ(zip.Read(c.Name, stream), c.Found) << c.Name;
    if (!c.Found) continue;
    EXPECT_EQ(std::string(stream.Data().begin(), stream.Data().end()), c.Data) << c.Name;
    EXPECT_EQ(stream.Position(), 0) << c.Name;
  }
}

TEST(MemZip, ArchiveComment) {
  std::string zip = MakeZip({{"a.svg", "x"}});
  zip[zip.size() - 2] = 5;  // comment length
  zip += "hello";
  EXPECT_EQ(TMemZip(Bytes(zip)).IndexOf(L"A.SVG"), 0);
  zip += "!";  // the comment length no longer fits
  EXPECT_THROW(TMemZip{Bytes(zip)}, EMemZipError);
}

}  // namespace
