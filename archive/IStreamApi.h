#pragma once
// The COM stream interfaces through which a file's data is handed on:
// ISequentialStream {0C733A30-2A1C-11CE-ADE5-00AA0044773D} and IStream
// {0000000C-0000-0000-C000-000000000046}, as the system declares them. A
// reference to such a stream is held in a TComPtr (platform/Handles.h).
#include <objidl.h>
