// The main of every test program: no system error boxes, so a failing test
// ends instead of waiting for a click that never comes; and a crash in the
// program's own code ends it with a failure, also where the system would
// swallow it (a fault inside a window procedure called back from a message
// loop just unwinds to the loop on 64-bit Windows and Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

bool InThisImage(const void* Address) {
  const auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const auto* at = static_cast<const BYTE*>(Address);
  return at >= base && at < base + nt->OptionalHeader.SizeOfImage;
}

LONG CALLBACK EndOnCrash(EXCEPTION_POINTERS* Info) {
  const DWORD code = Info->ExceptionRecord->ExceptionCode;
  const bool crash = code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_ILLEGAL_INSTRUCTION ||
                     code == EXCEPTION_PRIV_INSTRUCTION || code == EXCEPTION_INT_DIVIDE_BY_ZERO ||
                     code == EXCEPTION_STACK_OVERFLOW;
  // The system's own code may probe memory under a handler of its own; a
  // fault in ours never is expected.
  if (crash && InThisImage(Info->ExceptionRecord->ExceptionAddress)) {
    std::fprintf(stderr, "\nCRASH: exception 0x%08lX at %p\n", static_cast<unsigned long>(code),
                 Info->ExceptionRecord->ExceptionAddress);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  AddVectoredExceptionHandler(1, EndOnCrash);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
