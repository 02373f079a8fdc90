#pragma once
// CorvaneMail's list of the mail client's profiles, without a window: what
// profiles.ini of Thunderbird's data folder lists (Profile0 to Profile9),
// the default profile named in installs.ini beside it, and the one write
// back into profiles.ini after a profile folder moved. The selection dialog
// and the main form's choice of a profile build on it.
//
// - A profile remembers the section it was read from, and a move writes
//   that section: list positions and section numbers part ways as soon as a
//   section is skipped (missing folder, repeated name, gap). When the section
//   no longer names the profile, nothing is written.
// - A move writes Name, IsRelative and Path only. Default stays as the file
//   has it: the list's default may come from installs.ini, and writing it
//   would leave two Default=1 sections or undo the mail client's choice. The
//   file is written through a temporary file beside it, in the encoding it
//   was read in; the list changes only once the file was written.
// - Default=1 counts only for a listed profile, so the default after a
//   reading is always one the list holds; ProfileName and Default of every
//   profile always follow DefProfile.
// - An empty Name reads as "default-release", as a missing one does; a
//   section with an empty Path is not listed (its folder would be the whole
//   data folder).
// - The mail client writes UTF-8 without byte-order mark; older files may be
//   ANSI. A file without mark is read as ANSI first and again as UTF-8 when
//   a Name or Path holds UTF-8 (judged on the bytes, whatever the ANSI code
//   page). One that is all ASCII counts as UTF-8, so that a path written
//   into it later is one the mail client reads.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/MemIniFile.h"

// profiles.ini no longer describes the profile that AdjustUserProfiles is
// to point elsewhere.
class EProfileError : public Exception {
public:
  using Exception::Exception;
};

// One profile of the mail client.
class TMailProfile {
public:
  TMailProfile(std::wstring AProfileName, std::wstring APath, std::wstring AFull, bool ARelative, bool ADefault,
               std::wstring ASection = {});

  std::wstring ProfileName;  // the name shown: "Default user" for the default profile, else the key
  std::wstring Path;         // the Path value as profiles.ini holds it (relative ones with "/")
  std::wstring FullPath;     // the absolute folder of the profile
  bool Default;              // the list's default profile
  bool Relative;             // Path is relative to the mail client's data folder
  std::wstring Section;      // the section of profiles.ini it was read from ("Profile3"), or empty
};

// The profiles by key (the Name value of profiles.ini), in the order they
// were added; keys compare without regard to case.
class TProfileList {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  const std::wstring& Key(int Index) const { return FItems.at(static_cast<size_t>(Index)).Key; }
  const TMailProfile& Profile(int Index) const { return FItems.at(static_cast<size_t>(Index)).Profile; }
  // The index of the key, ignoring case; -1 when the list does not hold it.
  int IndexOf(std::wstring_view AProfile) const;
  // Empties the list; DefProfile stays.
  void Clear() { FItems.clear(); }

  // The key of the default profile, empty when none.
  const std::wstring& DefProfile() const { return FDefProfile; }
  // The full name of profiles.ini last read.
  const std::wstring& TbProf() const { return FTbProf; }
  // The encoding profiles.ini was last read in (Utf8NoBom for UTF-8 without mark).
  TTextEncoding TbEnc() const { return FTbEnc; }

  // Reads profiles.ini of the data folder ProfilePath (Profile0 to Profile9)
  // and the default from installs.ini: true when the file exists and the
  // list holds at least one profile. A missing profiles.ini gives false and
  // changes nothing; one that cannot be read raises EFOpenError.
  bool ReadUserProfiles(const std::wstring& ProfilePath);
  // Points the profile ProfileName to the folder RootDir: relative to the
  // data folder ProfilePath (with "/") when it lies below it, else absolute,
  // without a trailing delimiter, written into the profile's own section of
  // profiles.ini. The result is the profile's new display path (GetPathName),
  // empty when the list does not hold it (nothing is written then). Raises
  // EWriteError or EFOpenError when profiles.ini cannot be written or read,
  // EProfileError when its section no longer names the profile; the file
  // and the list then stay as they were.
  std::wstring AdjustUserProfiles(const std::wstring& ProfilePath, const std::wstring& RootDir,
                                  const std::wstring& ProfileName);
  // Adds a profile (a repeated key too: IndexOf finds the first); ADefault
  // makes it the default when there is none yet. The new index.
  int AddProfile(const std::wstring& AProfile, const std::wstring& APath, const std::wstring& AFull, bool ARelative,
                 bool ADefault, const std::wstring& ASection = {});
  bool NotInList(std::wstring_view AProfile) const { return IndexOf(AProfile) < 0; }
  bool IsInList(std::wstring_view AProfile) const { return IndexOf(AProfile) >= 0; }

  // The display name: AProfile itself when the list does not hold it.
  std::wstring GetProfileName(std::wstring_view AProfile) const;
  // The display path: the profile's Path, "<Thunderbird>/" in front when it
  // is relative; empty when the list does not hold it.
  std::wstring GetPathName(std::wstring_view AProfile) const;
  // The profile's folder; empty when the list does not hold it.
  std::wstring GetFullPath(std::wstring_view AProfile) const;

  // AProfile becomes the default, also when the list does not hold it.
  void SetDefault(const std::wstring& AProfile);
  // The default profile's key, which SetDefault then makes the default: ""
  // for an empty list; the only key; DefProfile when the list holds it;
  // "default-release"; "default"; the first profile whose folder has the
  // extension ".default-release"; the first key.
  std::wstring DefaultProfile();
  // The first profile whose Path names the folder APath (ignoring case, "/"
  // and "\" alike, trailing delimiters ignored) becomes the default; none
  // does: nothing changes.
  void SetDefaultFromPath(const std::wstring& APath);
  // "Default user" (translated) for the key of the default profile, else Key.
  std::wstring DisplayName(std::wstring_view Key) const;

private:
  struct TItem {
    std::wstring Key;
    TMailProfile Profile;
  };
  // One reading with the given encoding for a file without byte-order mark:
  // true when it was read as ANSI and a Name or Path holds UTF-8.
  bool ReadPass(const std::wstring& ProfilePath, TTextEncoding NoBomEncoding);
  // Every profile's ProfileName and Default after DefProfile.
  void Relabel();

  std::vector<TItem> FItems;
  std::wstring FDefProfile;
  std::wstring FTbProf;
  TTextEncoding FTbEnc = TTextEncoding::Ansi;
};

// The Path value of profiles.ini for the profile folder RootDir: relative
// to the data folder ProfilePath (with "/", Relative := true) when it lies
// below it, else absolute; without a trailing delimiter.
std::wstring ProfilePathValue(const std::wstring& ProfilePath, const std::wstring& RootDir, bool& Relative);

// Some character has bits 7 and 6 set and the next one bit 7 set and bit 6
// clear (a lead and a continuation byte of UTF-8); false for an empty text.
bool LooksLikeUtf8(std::wstring_view Text);
