#include "apps/remove/MaintenanceStart.h"

#include "foundation/CvUtils.h"
#include "foundation/LangUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinShell.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

void SelectMaintenanceVariants(TMaintenanceTool Tool) {
  const bool halt = Tool == mtHalt;
  SetLanguageOptions({.TwoLetterCodes = true});
  SetIconStyleOptions({.Switch = L"style", .Key = L"ImageStyle", .ProgramFolderFile = false});
  SetMessageDialogOptions({.TitleBeforeBar = false,
                           .SelfClosingIsInformation = true,
                           .Domain = halt ? L"dialogs" : TMessageDialogOptions{}.Domain});
  SetPlacementOptions({.ScreenCenterPoint = !halt, .NegativeCentersOnMainForm = true});
  SetStandardFolderOptions({.CsidlOnly = true});
  SetVersionInfoOptions({.ShortRecord = true});
  SetEngineLookupOptions({.CurrentFolder = false, .OtherRegistryView = false});
}
