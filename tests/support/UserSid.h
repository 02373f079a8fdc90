#pragma once
#include <string>

namespace test {
// The SID of the user running this process, as text (S-1-5-...); empty on failure.
std::wstring UserSidText();
}
