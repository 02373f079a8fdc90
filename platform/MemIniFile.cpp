#include "platform/MemIniFile.h"
