#pragma once
// The maintenance tools keep the boxes, language codes and icon switches
// their users have always had: both select these variants of the shared
// routines before anything else runs.
void SelectMaintenanceVariants();
