#pragma once
// Folders reported as junctions or symbolic links, in place of the system's
// answer: Wine's CreateSymbolicLinkW makes nothing the walks could find.
#include <string>

#include "apps/recover/ReparsePoints.h"
#include "foundation/PathUtils.h"

namespace recovertest {

// Every folder named Name (whatever its path) is a link while this lives.
class TReparseDouble : public IReparsePoints {
public:
  explicit TReparseDouble(std::wstring Name) : FName(std::move(Name)) { FPrevious = SetReparsePoints(this); }
  ~TReparseDouble() override { SetReparsePoints(FPrevious); }
  TReparseDouble(const TReparseDouble&) = delete;
  TReparseDouble& operator=(const TReparseDouble&) = delete;

  bool IsReparsePoint(const std::wstring& Path, DWORD) override {
    ++Asked;
    std::wstring path = Path;
    if (!path.empty() && path.back() == L'\\') path.pop_back();
    return ExtractFileName(path) == FName;
  }
  int Asked = 0;

private:
  std::wstring FName;
  IReparsePoints* FPrevious;
};

}  // namespace recovertest
