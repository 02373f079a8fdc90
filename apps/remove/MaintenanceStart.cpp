/*
 * Picks the shared library options a maintenance tool runs with. Only the halt tool differs, in
 * its message dialog domain and its window placement. The halt box's button and title texts are
 * listed here only to mark them for the "dialogs" catalogue.
 */
#include "apps/remove/MaintenanceStart.h"

#include "foundation/CvUtils.h"
#include "foundation/LangUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinShell.h"
#include "platform/Gettext.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

// CorvaneHalt's box speaks in the catalogue domain "dialogs": its captions
// and titles are marked here so that catalogue has them.
[[maybe_unused]] constexpr const wchar_t* kHaltBoxTexts[] = {
    DN_(L"dialogs", L"&Yes"),    DN_(L"dialogs", L"&No"),    DN_(L"dialogs", L"No"),
    DN_(L"dialogs", L"&Close"),  DN_(L"dialogs", L"Cancel"), DN_(L"dialogs", L"&Retry"),
    DN_(L"dialogs", L"Warning"), DN_(L"dialogs", L"Error"),  DN_(L"dialogs", L"Information"),
    DN_(L"dialogs", L"Confirm"),
};

}  // namespace

void SelectMaintenanceVariants(TMaintenanceTool Tool) {
  // Tools other than halt take Domain from a default TMessageDialogOptions, so they keep the
  // default domain.
  const bool halt = Tool == mtHalt;
  SetLanguageOptions({.TwoLetterCodes = true});
  SetIconStyleOptions({.Switch = L"style", .Key = L"ImageStyle", .ProgramFolderFile = false});
  SetMessageDialogOptions({.TitleBeforeBar = false,
                           .SelfClosingIsInformation = true,
                           .Domain = halt ? L"dialogs" : TMessageDialogOptions{}.Domain});
  // The halt box is not centred on the screen point; the boxes of the other tools are.
  SetPlacementOptions({.ScreenCenterPoint = !halt, .NegativeCentersOnMainForm = true});
  SetStandardFolderOptions({.CsidlOnly = true});
  SetVersionInfoOptions({.ShortRecord = true});
  SetEngineLookupOptions({.CurrentFolder = false, .OtherRegistryView = false});
}
