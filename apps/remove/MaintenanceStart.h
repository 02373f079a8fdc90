#pragma once
// The maintenance tools keep the boxes, placement, language codes, icon
// switches, folders, version record and engine lookup their users have
// always had: each selects these variants of the shared routines before
// anything else runs.

enum TMaintenanceTool { mtRemove, mtHalt };

// CorvaneHalt's box differs once more: it speaks in the catalogue domain
// "dialogs", and no point centres it on the screen.
void SelectMaintenanceVariants(TMaintenanceTool Tool);
