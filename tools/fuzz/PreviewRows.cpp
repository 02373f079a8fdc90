// The preview dialog's handling of a list, apart from the targets: the
// dialog's header brings the controls' colour names, which the archive's
// compression levels share.
#include "apps/recover/PreviewDlg.h"
#include "tools/fuzz/Targets.h"

namespace fuzz {

void ShowPreviewList(TPreviewOptions Options, const TPreviewList& List) {
  for (const TPreviewDirs dirs : {pdAll, pdSelected, pdNotEmpty}) {
    const std::vector<int> shown = FilterPreviewList(List, dirs);
    for (const int line : shown) PreviewRow(List[static_cast<size_t>(line)], (Options & poExclude) != 0);
    int next = 0;
    while (FindPreviewRow(List, shown, PreviewSearchMask(L"."), next) >= 0) {
    }
  }
}

}  // namespace fuzz
