#include "ui/ImageLoader.h"

#include <utility>

#include "files/XlFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/CommandLine.h"
#include "platform/MemIniFile.h"

TZipImageCollection ZipImageCollection;

namespace {

// Set once at start by LoadIconSets.
int FIconStyle = 0;
TIconStyleOptions FStyleOptions;
std::wstring FImageFolder;

// Icon sets are a few dozen KiB; a file far beyond that is not one of ours
// and is not read into memory.
constexpr int64_t kMaxArchiveBytes = 64 * 1024 * 1024;

const std::wstring kDefaultGroup = L"default";

bool ValidIconStyle(int Style) { return Style >= 0 && Style < static_cast<int>(IconStyleNames.size()); }

// The style named by a "design" value: the last style name the value begins.
int StyleOfDesignValue(const std::wstring& Value) {
  int style = 0;
  for (size_t i = 0; i < IconStyleNames.size(); ++i)
    if (MatchOption(Value, IconStyleNames[i])) style = static_cast<int>(i);
  return style;
}

// [Config] IconStyle of the file; false when there is no such file or it
// cannot be read, which counts as no file at all.
bool ReadIconStyle(const std::wstring& FileName, int& Style) {
  if (FileName.empty() || !XlFileExists(FileName, true)) return false;
  try {
    const TMemIniFile ini(FileName);
    Style = ini.ReadInteger(L"Config", FStyleOptions.Key, 0);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// The whole file, or false when it cannot be opened or read in full.
bool ReadArchiveFile(const std::wstring& FileName, std::vector<uint8_t>& Data) {
  try {
    TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
    const int64_t size = file.Size();
    if (size < 0 || size > kMaxArchiveBytes) return false;
    Data.resize(static_cast<size_t>(size));
    if (size > 0) file.ReadBuffer(Data.data(), size);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

TZipImages* TZipImageCollection::AddZipImages(const std::wstring& AImgGroup, const std::wstring& AZipName) {
  if (!XlFileExists(AZipName, true)) return nullptr;
  std::vector<uint8_t> bytes;
  if (!ReadArchiveFile(AZipName, bytes)) return nullptr;
  auto item = std::make_unique<TZipImages>();
  item->ImgGroup = AImgGroup;
  if (!bytes.empty()) {
    try {
      item->ZipFile = std::make_unique<TMemZip>(bytes);
    } catch (const EMemZipError&) {
      return nullptr;  // a damaged icon set is no icon set: the designed pictures stay
    }
  }
  item->Data = TMemoryStream(std::move(bytes));
  FItems.push_back(std::move(item));
  return FItems.back().get();
}

const TMemZip* TZipImageCollection::GetZipFile(std::wstring_view AImgGroup) const {
  for (const auto& item : FItems)
    if (SameFileName(item->ImgGroup, AImgGroup)) return item->ZipFile.get();
  return nullptr;
}

TIconStyleOptions SetIconStyleOptions(const TIconStyleOptions& Options) {
  return std::exchange(FStyleOptions, Options);
}

namespace ImageLoaderDetail {

int GetIconStyle(const std::vector<std::wstring>& Args, const std::wstring& CfgFile, const std::wstring& PrgCfgFile) {
  std::wstring design;
  for (const std::wstring& arg : Args) {
    if (arg.empty() || (arg[0] != L'/' && arg[0] != L'-')) continue;
    std::wstring s = arg.substr(1);
    // "/:plain" has no switch name at all; the shortest name is "d".
    if (s.empty() || s[0] == L':') continue;
    if (MatchOptionValue(s, FStyleOptions.Switch)) design = std::move(s);
  }
  int style = 0;
  if (!design.empty())
    style = StyleOfDesignValue(design);
  else if (!ReadIconStyle(CfgFile, style) && FStyleOptions.ProgramFolderFile)
    ReadIconStyle(PrgCfgFile, style);
  // A number the settings file may hold but no style has: the designed pictures.
  return ValidIconStyle(style) ? style : 0;
}

}  // namespace ImageLoaderDetail

int GetIconStyle(const std::vector<std::wstring>& Args) {
  const std::wstring name = CfgFileName.empty() ? std::wstring(L"Corvane.cfg") : ExtractFileName(CfgFileName);
  return ImageLoaderDetail::GetIconStyle(Args, CfgFileName, PrgPath + name);
}

int GetIconStyle() { return GetIconStyle(CommandLineArgs()); }

std::wstring IconZipName(std::wstring_view Group) {
  return AddPathDelimiter(MakeAbsolutePath(PrgPath, FImageFolder)) + std::wstring(Group) + L"-" +
         std::wstring(IconStyleNames[static_cast<size_t>(FIconStyle)]) + L".zip";
}

void LoadIconSets(const std::wstring& ImageFolder, const std::vector<std::wstring>& Groups,
                  const std::vector<std::wstring>& Args) {
  FImageFolder = ImageFolder;
  FIconStyle = GetIconStyle(Args);
  ZipImageCollection.Clear();
  ZipImageCollection.AddZipImages(kDefaultGroup, IconZipName(kDefaultGroup));
  for (const std::wstring& group : Groups) ZipImageCollection.AddZipImages(group, IconZipName(group));
}

void LoadIconSets(const std::wstring& ImageFolder, const std::vector<std::wstring>& Groups) {
  LoadIconSets(ImageFolder, Groups, CommandLineArgs());
}

void LoadIcons(std::wstring_view Group, std::initializer_list<TSVGIconItems*> IconLists) {
  if (FIconStyle == 0) return;
  const TMemZip* zip = ZipImageCollection.GetZipFile(Group.empty() ? std::wstring_view(kDefaultGroup) : Group);
  if (!zip) return;
  TMemoryStream stream;
  for (TSVGIconItems* list : IconLists) {
    if (!list) continue;
    for (int i = 0; i < list->Count(); ++i) {
      TSVGIconItem& item = (*list)[i];
      try {
        if (zip->Read(item.IconName + L".svg", stream)) item.LoadFromStream(stream);
      } catch (const ESvgError&) {
        // The item keeps its designed picture.
      } catch (const EMemZipError&) {
      }
    }
  }
}

void LoadDefaultIcons(std::initializer_list<TSVGIconItems*> IconLists) { LoadIcons(kDefaultGroup, IconLists); }
