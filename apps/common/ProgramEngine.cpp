#include "apps/common/ProgramEngine.h"

#include "foundation/CvUtils.h"
#include "foundation/EngineApi.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"

namespace {

constexpr int kNotStarted = 7;
constexpr int kWaitFailed = 8;
// An exit code beyond the engine's byte: its low byte could read as success
// or as one of the engine's own errors.
constexpr int kUnexpectedExit = 255;

}  // namespace

TEngineResult DecodeEngineWait(uint32_t WaitResult) {
  if (WaitResult == 0) return {};
  if (IsEngineExit(WaitResult)) {
    const uint32_t code = EngineExitCode(WaitResult);
    return {code >= 1 && code <= 255 ? static_cast<int>(code) : kUnexpectedExit,
            Format(_(L"Error reported by Corvane: %s"), {EngineExitText(WaitResult)})};
  }
  return {kWaitFailed, Format(_(L"Error on executing Corvane: %s"), {SysErrorMessageOrCode(WaitResult)})};
}

TEngineResult EngineStartFailure(const std::wstring& Message) {
  return {kNotStarted, Format(_(L"Error on starting Corvane: %s"), {Message})};
}

std::wstring EngineNotFoundText() { return Format(_(L"\"%s\" not found on this system!"), {EngineExeName}); }
