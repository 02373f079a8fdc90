#pragma once
// Junctions and symbolic links below the folders the restore modes walk:
// the schedule scan, the whole-directory restore and its preview, and the
// removal of empty folders after a run. Such a folder is never entered,
// neither restored from nor removed: what it points to lies elsewhere, may
// be the walk's own folder again, and is not the run's to change. The
// folder the user chose as the source is taken as it is.
//
// The question goes through a seam: Wine's CreateSymbolicLinkW makes
// nothing a test could find, so the tests put a double in place.
#include <windows.h>

#include <string>

class IReparsePoints {
public:
  virtual ~IReparsePoints() = default;
  // Whether the folder Path, whose directory entry carries Attributes, is
  // a junction or a symbolic link.
  virtual bool IsReparsePoint(const std::wstring& Path, DWORD Attributes) = 0;
};

// Puts Calls in place (nullptr: the system's again) and returns the ones that were.
IReparsePoints* SetReparsePoints(IReparsePoints* Calls);

// The folder Path found with Attributes is a junction or a link.
bool IsJunctionOrLink(const std::wstring& Path, DWORD Attributes);
// The same with the attributes of Path itself (a link not followed); false
// when the path does not exist.
bool IsJunctionOrLink(const std::wstring& Path);
