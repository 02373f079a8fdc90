#pragma once
// The messages of the result codes that worker threads and zip archives end
// with. A code is 0 for success, else the sum of an operation class (bits
// 12-15: 0x1000 copy ... 0x7000 decrypt), a severity (bits 8-11: 0x100
// error, 0x200 warning, 0x300 error on the second stream of a comparison)
// and a reason (low byte: 1 to 40, 128 for a cancel).
#include <cstdint>
#include <string>

// The severity, the reason and, when given, the file name, the detail and
// the operation class in one line, e.g.
//   Error - Could not read from file: "x.gz" (detail) (-> gunzip)
// Never raises.
std::wstring FileErrorText(int32_t Code, const std::wstring& FileName = {}, const std::wstring& Detail = {});
