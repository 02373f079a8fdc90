/*
 * Answers whether a folder is a junction or link through a replaceable implementation.
 * GReparsePoints starts with the system one, which reads only the reparse-point bit of the
 * attributes, and SetReparsePoints swaps it.
 */
#include "apps/recover/ReparsePoints.h"

#include <cstdint>

#include "files/XlFileUtils.h"
#include "platform/Replaceable.h"

namespace {

class TSystemReparsePoints : public IReparsePoints {
public:
  bool IsReparsePoint(const std::wstring& /*Path*/, DWORD Attributes) override {
    return (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }
};
TSystemReparsePoints GSystemReparsePoints;
TReplaceable<IReparsePoints> GReparsePoints(GSystemReparsePoints);

}  // namespace

IReparsePoints* SetReparsePoints(IReparsePoints* Calls) { return GReparsePoints.Replace(Calls); }

bool IsJunctionOrLink(const std::wstring& Path, DWORD Attributes) {
  return GReparsePoints.Get().IsReparsePoint(Path, Attributes);
}

bool IsJunctionOrLink(const std::wstring& Path) {
  const int32_t attr = XlFileGetAttr(Path, false);
  // XlFileGetAttr gives -1 when it finds no attributes, and that counts as no link.
  return attr != -1 && IsJunctionOrLink(Path, static_cast<DWORD>(attr));
}
