/*
 * Keeps a list of SVG icons, renders each one to premultiplied 32-bit pixels at the list's size,
 * caches those pixels, and hands them to GDI either by alpha blending them directly or through a
 * Windows image list built from straight-alpha bitmaps. Items report edits to their owning
 * collection, which forwards them to the image list; the list then clears cache entries, marks its
 * image list handle stale and calls the OnChange of every registered change link. The image
 * control holds such a link, repaints when notified, and renders its picture at its own client
 * size instead of from the cache.
 */
#include "platform/SvgImageList.h"

#include <algorithm>

#include "platform/Forms.h"
#include "platform/Gettext.h"
#include "platform/Graphics.h"

namespace {

// The limit LoadFromStream puts on the bytes left in a stream: 4 MiB, or 4194304 bytes.
constexpr int64_t kMaxPictureBytes = 4 * 1024 * 1024;

// A 32-bit top-down DIB section and a memory DC with it selected.
class TDibDC {
public:
  TDibDC(int Width, int Height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = Width;
    // A negative height makes the DIB top-down, so row 0 comes first in memory, the same order the
    // rendered pixels use.
    bi.bmiHeader.biHeight = -Height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    FBitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &FBits, nullptr, 0);
    FDC = CreateCompatibleDC(nullptr);
    if (FBitmap && FDC) FOld = SelectObject(FDC, FBitmap);
  }
  ~TDibDC() {
    if (FDC) {
      if (FOld) SelectObject(FDC, FOld);
      DeleteDC(FDC);
    }
    if (FBitmap) DeleteObject(FBitmap);
  }
  TDibDC(const TDibDC&) = delete;
  TDibDC& operator=(const TDibDC&) = delete;
  // FOld is set only when the bitmap and the DC both exist, so this also fails when the selection
  // was never made.
  bool Valid() const { return FBitmap && FDC && FBits && FOld; }
  HDC DC() const { return FDC; }
  uint32_t* Bits() const { return static_cast<uint32_t*>(FBits); }
  // Gives up the bitmap (deselected) to a caller that owns it from now on.
  HBITMAP DetachBitmap() {
    // Puts the original object back so the bitmap is no longer selected into FDC; with FBitmap
    // cleared, the destructor then deletes only the DC.
    if (FOld) SelectObject(FDC, FOld);
    FOld = nullptr;
    const HBITMAP b = FBitmap;
    FBitmap = nullptr;
    return b;
  }

private:
  HBITMAP FBitmap = nullptr;
  HDC FDC = nullptr;
  HGDIOBJ FOld = nullptr;
  void* FBits = nullptr;
};

// The disabled look: grey by luminance, faded to Opacity. Premultiplied
// values stay premultiplied, as both steps are linear.
std::vector<uint32_t> Disabled(const std::vector<uint32_t>& Pixels, uint8_t Opacity) {
  std::vector<uint32_t> out(Pixels.size());
  for (size_t i = 0; i < Pixels.size(); ++i) {
    const uint32_t p = Pixels[i];
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF, a = p >> 24;
    // The weights add up to 256, so white (255,255,255) gives (65280+128)>>8 = 255 and stays fully
    // white.
    const uint32_t grey = (r * 77 + g * 150 + b * 29 + 128) >> 8;
    // Clamping grey to alpha keeps each channel at or below alpha, as premultiplied pixels
    // require; for a=128 and Opacity=128, ga = (16384+127)/255 = 64.
    const uint32_t ga = (a * Opacity + 127) / 255, gg = (std::min(grey, a) * Opacity + 127) / 255;
    out[i] = ga << 24 | gg << 16 | gg << 8 | gg;
  }
  return out;
}

// Draws premultiplied pixels with their alpha.
void BlendPixels(HDC DC, int X, int Y, int Width, int Height, const uint32_t* Pixels) {
  TDibDC dib(Width, Height);
  if (!dib.Valid()) return;
  // The caller must supply at least Width*Height pixels.
  std::copy_n(Pixels, static_cast<size_t>(Width) * static_cast<size_t>(Height), dib.Bits());
  GdiFlush();
  // Source alpha with a constant alpha of 255 blends by each pixel's own premultiplied alpha.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(DC, X, Y, Width, Height, dib.DC(), 0, 0, Width, Height, blend);
}

}  // namespace

// --- items ----------------------------------------------------------------------

void TSVGIconItem::SetSVGText(std::string_view Source) {
  FSVG = TSvgPicture::Parse(Source);
  if (FOwner) {
    // The item finds its own index by address, then reports that index to its owner.
    for (int i = 0; i < FOwner->Count(); ++i)
      if (&(*FOwner)[i] == this) FOwner->Changed(i);
  }
}

void TSVGIconItem::LoadFromStream(TStream& Stream) {
  // Counts the bytes from the current position to the end; the count is negative when the position
  // lies past the end.
  const int64_t size = Stream.Size() - Stream.Position();
  if (size < 0 || size > kMaxPictureBytes) throw ESvgError(_(L"The SVG picture is too large."));
  std::string source(static_cast<size_t>(size), '\0');
  // An empty stream is not read, but its empty text is still parsed.
  if (size > 0) Stream.ReadBuffer(source.data(), size);
  SetSVGText(source);
}

TSVGIconItem& TSVGIconItems::Add(const std::wstring& IconName, std::string_view Source) {
  auto item = std::make_unique<TSVGIconItem>(IconName, TSvgPicture::Parse(Source));
  item->FOwner = this;
  FItems.push_back(std::move(item));
  FOwner.Change();
  return *FItems.back();
}

void TSVGIconItems::Delete(int Index) {
  // An index out of range is ignored, with no notification.
  if (Index < 0 || Index >= Count()) return;
  FItems.erase(FItems.begin() + Index);
  FOwner.Change();
}

void TSVGIconItems::Clear() {
  FItems.clear();
  FOwner.Change();
}

int TSVGIconItems::IndexOf(const std::wstring& IconName) const {
  for (size_t i = 0; i < FItems.size(); ++i) {
    const std::wstring& n = FItems[i]->IconName;
    // The final TRUE makes the comparison ignore case; the first match wins.
    if (CompareStringOrdinal(n.c_str(), static_cast<int>(n.size()), IconName.c_str(), static_cast<int>(IconName.size()),
                             TRUE) == CSTR_EQUAL)
      return static_cast<int>(i);
  }
  return -1;
}

void TSVGIconItems::Changed(int Index) { FOwner.ItemChanged(Index); }

// --- change links -------------------------------------------------------------------

TChangeLink::~TChangeLink() { SetImages(nullptr); }

void TChangeLink::SetImages(TSVGIconImageList* Value) {
  if (FImages == Value) return;
  // Removes every entry of this link from the old list before it joins the new one.
  if (FImages) std::erase(FImages->FLinks, this);
  FImages = Value;
  if (FImages) FImages->FLinks.push_back(this);
}

// --- the list -----------------------------------------------------------------------

TSVGIconImageList::TSVGIconImageList(int ASize) : FSize(std::max(1, ASize)) {}

// The size is clamped to at least 1, while SetSize simply ignores values below 1.
TSVGIconImageList::TSVGIconImageList(TForm* AOwner, int ASize) : FOwnerForm(AOwner), FSize(std::max(1, ASize)) {
  if (FOwnerForm) FOwnerForm->AddImageList(this);
}

TSVGIconImageList::~TSVGIconImageList() {
  if (FOwnerForm) FOwnerForm->RemoveImageList(this);
  // Clears each link's pointer so that a link destroyed later does not reach into this freed list.
  for (TChangeLink* link : FLinks) link->FImages = nullptr;
  if (FHandle) ImageList_Destroy(FHandle);
}

void TSVGIconImageList::SetSize(int Value) {
  if (Value < 1 || Value == FSize) return;
  FSize = Value;
  Change();
}

void TSVGIconImageList::DPIChanged(int NewDPI) {
  if (NewDPI < 1 || NewDPI == FPixelsPerInch) return;
  FPixelsPerInch = NewDPI;
  Change();
}

void TSVGIconImageList::Change() {
  // Resizes the cache to the item count, with every entry invalid.
  FCache.assign(FItems.FItems.size(), {});
  FHandleValid = false;
  Notify();
}

void TSVGIconImageList::ItemChanged(int Index) {
  // A negative index becomes huge after the unsigned cast and is ignored along with indexes past
  // the end.
  if (static_cast<size_t>(Index) < FCache.size()) FCache[static_cast<size_t>(Index)] = {};
  FHandleValid = false;
  Notify();
}

void TSVGIconImageList::Notify() {
  // A handler may drop its link while we walk them.
  const std::vector<TChangeLink*> links = FLinks;
  // Calls only the links that are still registered at that moment.
  for (TChangeLink* link : links)
    if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end() && link->OnChange) link->OnChange();
}

const std::vector<uint32_t>& TSVGIconImageList::Pixels(int Index, bool Enabled) {
  static const std::vector<uint32_t> none;
  if (Index < 0 || Index >= Count()) return none;
  // Keeps the cache as long as the item list so that Index is always in range.
  FCache.resize(FItems.FItems.size());
  TCache& c = FCache[static_cast<size_t>(Index)];
  if (!c.Valid) {
    // The enabled pixels are rendered at the list's size; the disabled copy is made from them only
    // when first asked for.
    c.Enabled = FItems[Index].SVG().Render(Width(), Height());
    c.Valid = true;
    c.DisabledValid = false;
  }
  if (Enabled) return c.Enabled;
  if (!c.DisabledValid) {
    c.Disabled = Disabled(c.Enabled, DisabledOpacity);
    c.DisabledValid = true;
  }
  return c.Disabled;
}

void TSVGIconImageList::Draw(HDC DC, int X, int Y, int Index, bool Enabled) {
  const auto& pixels = Pixels(Index, Enabled);
  if (pixels.empty()) return;
  BlendPixels(DC, X, Y, Width(), Height(), pixels.data());
}

HIMAGELIST TSVGIconImageList::Handle() {
  const int w = Width(), h = Height();
  if (!FHandle) {
    // Starts with room for Count() images and grows by 4.
    FHandle = ImageList_Create(w, h, ILC_COLOR32, Count(), 4);
    if (!FHandle) return nullptr;
    FHandleValid = false;
  }
  if (FHandleValid) return FHandle;
  // Setting the size empties the list; the handle stays the same for the
  // controls that hold it.
  ImageList_SetIconSize(FHandle, w, h);
  for (int i = 0; i < Count(); ++i) {
    const auto& pixels = Pixels(i);
    TDibDC dib(w, h);
    // If a DIB fails, the handle keeps only the earlier images, and FHandleValid stays false so
    // the next call rebuilds it.
    if (!dib.Valid()) return FHandle;
    // Image lists take straight alpha and premultiply when they draw.
    uint32_t* bits = dib.Bits();
    for (size_t k = 0; k < pixels.size(); ++k) {
      const uint32_t p = pixels[k], a = p >> 24;
      if (a == 0 || a == 255) {
        bits[k] = a == 0 ? 0 : p;
        continue;
      }
      // Undoes premultiplication with rounding; for a=128 a channel of 64 becomes (16320+64)/128 =
      // 128, and the min clamps channels larger than alpha.
      auto un = [a](uint32_t v) { return std::min<uint32_t>(255, (v * 255 + a / 2) / a); };
      bits[k] = a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
    }
    GdiFlush();
    const HBITMAP bitmap = dib.DetachBitmap();
    ImageList_Add(FHandle, bitmap, nullptr);
    // The image list keeps its own copy of the image, so the detached bitmap is deleted here.
    DeleteObject(bitmap);
  }
  FHandleValid = true;
  return FHandle;
}

// --- the image control ------------------------------------------------------------

namespace {

const wchar_t kIconImageClass[] = L"CorvaneSVGIconImage";

}  // namespace

TSVGIconImage::TSVGIconImage(TWinControl* AParent, const TCreateArgs& Args) : TCustomPaintControl(AParent, Args) {
  RegisterWindowClass(kIconImageClass, CS_HREDRAW | CS_VREDRAW, nullptr);
  CreateHandle(kIconImageClass, WS_CLIPSIBLINGS, 0);
  // The image list calls this on every change, so the control redraws with the new pixels.
  FLink.OnChange = [this] {
    if (FHandle) InvalidateRect(FHandle, nullptr, TRUE);
  };
}

void TSVGIconImage::SetImageList(TSVGIconImageList* Value) {
  FLink.SetImages(Value);
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TSVGIconImage::SetImageIndex(int Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TSVGIconImage::Paint(HDC DC) {
  RECT rc{};
  GetClientRect(FHandle, &rc);
  // The client rectangle starts at 0,0, so right and bottom are its width and height.
  const int w = rc.right, h = rc.bottom;
  if (w <= 0 || h <= 0) return;
  // The parent's background (the dark style answers WM_CTLCOLORSTATIC), then
  // the picture over it, composed off screen so it does not flicker.
  TDibDC buffer(w, h);
  if (!buffer.Valid()) return;
  // The parent's answer to WM_CTLCOLORSTATIC is used as the background brush; COLOR_BTNFACE is the
  // fallback when it answers with none.
  auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
      GetParent(FHandle), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(buffer.DC()), reinterpret_cast<LPARAM>(FHandle)));
  FillRect(buffer.DC(), &rc, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  TSVGIconImageList* list = ImageList();
  if (list && FImageIndex >= 0 && FImageIndex < list->Count()) {
    // Draws a centered square with the shorter side; a 40x24 client gives side 24 at an x offset
    // of 8.
    const int side = std::min(w, h);
    // Renders at the control's own size on every paint, bypassing the list's cache.
    std::vector<uint32_t> pixels = list->SVGIconItems()[FImageIndex].SVG().Render(side, side);
    if (!IsWindowEnabled(FHandle)) pixels = Disabled(pixels, list->DisabledOpacity);
    BlendPixels(buffer.DC(), (w - side) / 2, (h - side) / 2, side, side, pixels.data());
  }
  BitBlt(DC, 0, 0, w, h, buffer.DC(), 0, 0, SRCCOPY);
}

LRESULT TSVGIconImage::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Repaints when the window is enabled or disabled, so the disabled look follows the window's
  // state.
  if (Msg == WM_ENABLE) InvalidateRect(FHandle, nullptr, TRUE);
  return TCustomPaintControl::WndProc(Msg, WParam, LParam);
}
