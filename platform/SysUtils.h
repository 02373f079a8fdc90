#pragma once
// What the run-time library gave every module: the number syntax of
// settings files and command lines, the system's text for an error code,
// trimming, and the system's random generator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Blanks, an optional sign, then decimal digits, or hexadecimal ones after
// "$" or "0x". False for anything else or a value out of range. Decimal
// values stay within the signed range; hexadecimal ones may use all the bits
// ($FFFFFFFF is -1 for 32 bits).
bool TryStrToInt64(std::wstring_view S, int64_t& Value);
bool TryStrToInt(std::wstring_view S, int32_t& Value);

// S without the blanks and control characters (up to U+0020) at either end;
// a view into S, so S must outlive it.
std::wstring_view Trim(std::wstring_view S);

// The full, normalised form of a path (GetFullPathName: relative to the
// current folder, "." and ".." resolved), of any length; the path as given
// when the system cannot make one.
std::wstring ExpandFileName(const std::wstring& Path);

// The system's own text for an error code or HRESULT, without trailing
// blanks, line breaks and full stop; empty when the system has none.
std::wstring SysErrorMessage(uint32_t Code);
// SysErrorMessage, or "Error code = 0x80040154" where the system has no text
// (Wine knows few texts of COM's codes).
std::wstring SysErrorMessageOrCode(uint32_t Code);

// The system's cryptographic random generator, behind one seam: salts and
// password padding come from it, and a test puts a failing or a fixed source
// in its place.
class IRandomSource {
public:
  virtual ~IRandomSource() = default;
  // True when Count random bytes were written to Buffer.
  virtual bool Fill(void* Buffer, size_t Count) = 0;
};
// The source in use: the system's, unless a test put a double in its place.
IRandomSource& RandomSource();
// Puts Source in place (nullptr: the system's again) and returns the one that was.
IRandomSource* SetRandomSource(IRandomSource* Source);
