#pragma once
// Image lists of SVG icons: each item is a named SVG picture, the list draws
// them at its size (96-dpi design pixels scaled to its DPI) and keeps a
// Win32 image list of 32-bit pictures with alpha for the controls that want
// one. Icon sets replace single pictures by name at run time; the list
// renders anew whatever changed the next time it is drawn.
#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Svg.h"

class TForm;
class TSVGIconImageList;
class TSVGIconItems;

class TSVGIconItem {
public:
  TSVGIconItem(std::wstring AIconName, TSvgPicture APicture)
      : IconName(std::move(AIconName)), FSVG(std::move(APicture)) {}
  std::wstring IconName;
  const TSvgPicture& SVG() const { return FSVG; }
  // The SVG text as the picture of this item; ESvgError leaves the old one.
  void SetSVGText(std::string_view Source);
  // Reads the stream from its position to the end as the new picture; a
  // picture that does not parse raises ESvgError and the item keeps the
  // picture it had, so a broken icon set cannot blank a designed icon.
  void LoadFromStream(TStream& Stream);

private:
  friend class TSVGIconItems;
  TSvgPicture FSVG;
  TSVGIconItems* FOwner = nullptr;
};

class TSVGIconItems {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TSVGIconItem& operator[](int Index) { return *FItems.at(static_cast<size_t>(Index)); }
  const TSVGIconItem& operator[](int Index) const { return *FItems.at(static_cast<size_t>(Index)); }
  // Adds a picture from its SVG text; ESvgError when it does not parse.
  TSVGIconItem& Add(const std::wstring& IconName, std::string_view Source);
  void Delete(int Index);
  void Clear();
  // The index of the first item of that name (case-insensitive), or -1.
  int IndexOf(const std::wstring& IconName) const;

private:
  friend class TSVGIconImageList;
  friend class TSVGIconItem;
  explicit TSVGIconItems(TSVGIconImageList& Owner) : FOwner(Owner) {}
  void Changed(int Index);
  TSVGIconImageList& FOwner;
  std::vector<std::unique_ptr<TSVGIconItem>> FItems;
};

// Tells a control that the pictures of a list changed (a button repaints).
// Registers itself with the list and unregisters when it goes.
class TChangeLink {
public:
  TChangeLink() = default;
  ~TChangeLink();
  TChangeLink(const TChangeLink&) = delete;
  TChangeLink& operator=(const TChangeLink&) = delete;
  TSVGIconImageList* Images() const { return FImages; }
  void SetImages(TSVGIconImageList* Value);
  std::function<void()> OnChange;

private:
  friend class TSVGIconImageList;
  TSVGIconImageList* FImages = nullptr;
};

class TSVGIconImageList {
public:
  // Size is the width and height of the pictures in 96-dpi design pixels.
  explicit TSVGIconImageList(int ASize = 16);
  // A list of a form follows the form's DPI changes by itself, before the
  // form's OnAfterMonitorDpiChanged runs; the first scale, to the DPI the
  // form is made at, is the form's to make.
  TSVGIconImageList(TForm* AOwner, int ASize);
  ~TSVGIconImageList();
  TSVGIconImageList(const TSVGIconImageList&) = delete;
  TSVGIconImageList& operator=(const TSVGIconImageList&) = delete;

  TSVGIconItems& SVGIconItems() { return FItems; }
  const TSVGIconItems& SVGIconItems() const { return FItems; }
  int Count() const { return FItems.Count(); }

  int Size() const { return FSize; }
  void SetSize(int Value);
  // The DPI the pictures are drawn for (96 to start with); Width and Height
  // are the design size scaled to it.
  int PixelsPerInch() const { return FPixelsPerInch; }
  void DPIChanged(int NewDPI);
  int Width() const { return ScaleFrom96(FSize, FPixelsPerInch); }
  int Height() const { return Width(); }

  // Opacity (0..255) of the disabled look, which is also grey.
  uint8_t DisabledOpacity = 125;

  // The item's picture at the current size: premultiplied BGRA, top-down;
  // disabled gives the grey and faded look. Empty for an index out of range.
  const std::vector<uint32_t>& Pixels(int Index, bool Enabled = true);
  // Draws the item with its alpha at (X, Y); nothing for an index out of range.
  void Draw(HDC DC, int X, int Y, int Index, bool Enabled = true);
  // The Win32 image list (ILC_COLOR32 with alpha), brought up to date with
  // the pictures; owned by this object, the same handle for its lifetime.
  HIMAGELIST Handle();

  // Whatever changed is rendered anew on next use, and change links are told.
  void Change();

  // Its form goes before it.
  void FormGone() { FOwnerForm = nullptr; }

private:
  friend class TSVGIconItems;
  friend class TChangeLink;
  struct TCache {
    std::vector<uint32_t> Enabled, Disabled;
    bool Valid = false, DisabledValid = false;
  };
  void ItemChanged(int Index);
  void Notify();
  TSVGIconItems FItems{*this};
  std::vector<TCache> FCache;
  std::vector<TChangeLink*> FLinks;
  TForm* FOwnerForm = nullptr;
  HIMAGELIST FHandle = nullptr;
  bool FHandleValid = false;
  int FSize;
  int FPixelsPerInch = 96;
};

// A control that shows one picture of an image list, scaled to fit its
// bounds and centred, drawn with alpha over the parent's background.
class TSVGIconImage : public TCustomPaintControl {
public:
  TSVGIconImage(TWinControl* AParent, const TCreateArgs& Args);
  TSVGIconImageList* ImageList() const { return FLink.Images(); }
  void SetImageList(TSVGIconImageList* Value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);

protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

  void Paint(HDC DC) override;

private:
  TChangeLink FLink;
  int FImageIndex = -1;
};
