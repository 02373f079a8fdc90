/*
 * Asks SystemParametersInfoW for SPI_GETSCREENREADER; a failed query counts as no reader.
 */
#include "foundation/SystemInfo.h"

#include <windows.h>

bool IsScreenReaderActive() {
  BOOL active = FALSE;
  return SystemParametersInfoW(SPI_GETSCREENREADER, 0, &active, 0) && active;
}
