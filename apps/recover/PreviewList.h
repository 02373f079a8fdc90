#pragma once
// The list the preview dialog shows, built by the directory preview and by
// the schedule restore in its preview form. One line per row; the first
// character tells the kind:
//   '*'  a folder row ("*.\docs"); Count is the number of file rows listed
//        for the folder;
//   '#'  an excluded row;
//   else a file row (the lists built here write a blank).
// After the marker come up to three fields separated by '|': the name, and
// for file rows the time text and the size text.
#include <string>
#include <vector>

struct TPreviewLine {
  std::wstring Text;
  int Count = 0;
};
using TPreviewList = std::vector<TPreviewLine>;

enum TPreviewOption : unsigned {
  poExclude = 1u << 0,   // the list names what is not excluded
  poNotEmpty = 1u << 1,  // start on "Only not empty"
  poNoDirSel = 1u << 2,  // no choice of directories ("Only not empty")
  poShowCrTm = 1u << 3,  // the time column holds creation times
};
using TPreviewOptions = unsigned;
