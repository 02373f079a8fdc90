#pragma once
// A style for the life of a scope, for tests that read what a control
// paints in it; Windows' own style comes back at the end, also when an
// assertion leaves the test early.
#include <gtest/gtest.h>

#include <string>

#include "platform/Themes.h"

namespace test {

class TStyleScope {
public:
  explicit TStyleScope(const std::wstring& Name) { EXPECT_TRUE(TStyleManager::TrySetStyle(Name, false)); }
  ~TStyleScope() { TStyleManager::TrySetStyle(L"Windows", false); }
  TStyleScope(const TStyleScope&) = delete;
  TStyleScope& operator=(const TStyleScope&) = delete;
};

}  // namespace test
