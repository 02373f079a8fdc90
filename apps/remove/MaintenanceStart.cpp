#include "apps/remove/MaintenanceStart.h"

#include "foundation/LangUtils.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"

void SelectMaintenanceVariants() {
  SetLanguageOptions({.TwoLetterCodes = true});
  SetIconStyleOptions({.Switch = L"style", .Key = L"ImageStyle", .ProgramFolderFile = false});
  SetMessageDialogOptions({.TitleBeforeBar = false, .SelfClosingIsInformation = true});
}
