#pragma once
// Icon sets: zip archives of SVG files in the program's images folder, one
// per group of forms and icon style, named <group>-<style>.zip. At start a
// program chooses the style and reads the archives of its groups into
// memory; each form, when created, replaces every picture whose icon name
// has a file <name>.svg in the archive of its group. Pictures without a
// file, and all pictures under the style "none", stay as designed.
//
// An icon set is decoration: a missing, unreadable or damaged archive, or a
// picture in it that does not parse, leaves the designed pictures and never
// keeps a program from starting.
#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Classes.h"
#include "platform/MemZip.h"
#include "platform/SvgImageList.h"

// The icon styles by index; 0 keeps the designed pictures.
inline constexpr std::array<std::wstring_view, 2> IconStyleNames = {L"none", L"plain"};

// The groups' archives as found at start.
class TZipImages {
public:
  TMemoryStream Data;  // the archive file's bytes
  std::wstring ImgGroup;
  std::unique_ptr<TMemZip> ZipFile;  // null when the file was empty
};

class TZipImageCollection {
public:
  // Reads the archive AZipName for the group AImgGroup into a new item; null
  // and nothing added when the file is missing, cannot be read or is not an
  // archive we can read. An empty file gives an item without archive.
  TZipImages* AddZipImages(const std::wstring& AImgGroup, const std::wstring& AZipName);
  // The archive of the first item of that group (without regard to case);
  // null when there is none or its file was empty.
  const TMemZip* GetZipFile(std::wstring_view AImgGroup) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  TZipImages& operator[](int Index) { return *FItems.at(static_cast<size_t>(Index)); }
  void Clear() { FItems.clear(); }

private:
  std::vector<std::unique_ptr<TZipImages>> FItems;
};

// The archives of this program, kept until it ends.
extern TZipImageCollection ZipImageCollection;

// The icon style chosen by the "design" switch (/design:<style>, the name
// abbreviated down to "d", the value down to a style's first letter; the
// last switch wins), else by [Config] IconStyle of Corvane.cfg (CfgFileName),
// else of a file of that name in the program folder, else 0. An index
// outside IconStyleNames counts as 0. The form with Args reads those
// arguments instead of the command line.
int GetIconStyle();

// Where GetIconStyle looks. The defaults are the suite's; the maintenance
// tools read the switch "style" and the key ImageStyle, and only the
// settings file itself.
struct TIconStyleOptions {
  std::wstring_view Switch = L"design";
  std::wstring_view Key = L"IconStyle";
  // A Corvane.cfg in the program folder stands in for a missing settings file.
  bool ProgramFolderFile = true;
};
// Puts Options in place for the style choices from now on; the ones before.
TIconStyleOptions SetIconStyleOptions(const TIconStyleOptions& Options);
int GetIconStyle(const std::vector<std::wstring>& Args);

// The archive of Group for the style in use: the images folder (relative to
// the program folder unless absolute), Group, "-", the style's name, ".zip".
std::wstring IconZipName(std::wstring_view Group);

// At start, before the first form: sets the images folder and the icon style
// and reads the archives of the group "default" and of Groups. Called again,
// it replaces what was read before.
void LoadIconSets(const std::wstring& ImageFolder, const std::vector<std::wstring>& Groups);
void LoadIconSets(const std::wstring& ImageFolder, const std::vector<std::wstring>& Groups,
                  const std::vector<std::wstring>& Args);

// Replaces the pictures of the lists, in order, from the archive of Group
// (empty: "default"); does nothing under the style "none".
void LoadIcons(std::wstring_view Group, std::initializer_list<TSVGIconItems*> IconLists);
void LoadDefaultIcons(std::initializer_list<TSVGIconItems*> IconLists);

namespace ImageLoaderDetail {
// GetIconStyle with the settings file and its stand-in in the program folder.
int GetIconStyle(const std::vector<std::wstring>& Args, const std::wstring& CfgFile, const std::wstring& PrgCfgFile);
}  // namespace ImageLoaderDetail
