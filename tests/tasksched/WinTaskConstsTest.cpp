// The enumerations' mapping to and from the service's values, and their names.
#include <gtest/gtest.h>

#include "tasksched/WinTaskConsts.h"
#include "tests/tasksched/TaskTestHelpers.h"

using namespace tasktest;

namespace {

TEST(Enumerations, EveryPlatformValueHasAMember) {
  const struct {
    int Value;
    TWinTaskTriggerType Type;
  } triggers[] = {{0, ttEvent},   {5, ttMonthlyDow}, {9, ttLogon},  {10, ttCustom}, {11, ttSessionStateChange},
                  {12, ttCustom}, {13, ttCustom},    {-1, ttCustom}};
  // 10, 12, 13 and -1 all map to ttCustom. Values the enumeration does not know fall to the custom
  // member instead of failing.
  for (const auto& c : triggers) EXPECT_EQ(TriggerTypeFromPlatform(c.Value), c.Type) << c.Value;
  EXPECT_EQ(TriggerTypeToPlatform(ttSessionStateChange), 11);
  // The mapping is not symmetric: ttCustom goes out as 12, although 10 also reads back as
  // ttCustom.
  EXPECT_EQ(TriggerTypeToPlatform(ttCustom), 12);
  EXPECT_EQ(TriggerTypeToPlatform(ttLogon), 9);

  const struct {
    int Value;
    TThreadPriority Priority;
  } priorities[] = {{0, tpTimeCritical}, {1, tpHighest}, {2, tpHigher}, {3, tpHigher}, {4, tpNormal},  {6, tpNormal},
                    {7, tpLower},        {8, tpLower},   {9, tpLowest}, {10, tpIdle},  {11, tpNormal}, {-1, tpNormal}};
  // The platform scale runs from 0 (tpTimeCritical) to 10 (tpIdle). Neighbouring values share a
  // member (2 and 3 give tpHigher, 7 and 8 give tpLower), and values outside the scale, such as 11
  // and -1, fall to tpNormal.
  for (const auto& c : priorities) EXPECT_EQ(PriorityFromPlatform(c.Value), c.Priority) << c.Value;
  // Whatever value each member is sent as must read back as the same member, even where several
  // values share it.
  for (TThreadPriority p : {tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical})
    EXPECT_EQ(PriorityFromPlatform(PriorityToPlatform(p)), p);

  EXPECT_EQ(CompatibilityFromPlatform(3), tcWin7);
  EXPECT_EQ(CompatibilityFromPlatform(4), tcWin10);
  // A level above the highest known one reads as tcWin10, while tcWin10 itself is sent as 4.
  EXPECT_EQ(CompatibilityFromPlatform(5), tcWin10);
  EXPECT_EQ(CompatibilityToPlatform(tcWin10), 4);

  const struct {
    int Value;
    TWinTaskStatus Status;
  } states[] = {{0, tsUnknown}, {1, tsDisabled}, {2, tsQueued}, {3, tsReady}, {4, tsRunning}, {5, tsUnknown}};
  // Both 0 and the out-of-range 5 read as tsUnknown.
  for (const auto& c : states) EXPECT_EQ(StatusFromPlatform(c.Value), c.Status) << c.Value;

  EXPECT_EQ(LogonTypeFromPlatform(0), ltNone);
  EXPECT_EQ(LogonTypeFromPlatform(6), ltTokenPassword);
  // 6 is the highest logon value tested to map to a member other than ltNone; 7 falls back to
  // ltNone.
  EXPECT_EQ(LogonTypeFromPlatform(7), ltNone);
  EXPECT_EQ(ActionTypeFromPlatform(1), taExec);
  EXPECT_EQ(ActionTypeFromPlatform(7), taMessage);
  EXPECT_EQ(ActionTypeToPlatform(taCom), 5);
  EXPECT_EQ(MultipleInstancesFromPlatform(4), miParallel);
  EXPECT_EQ(MultipleInstancesFromPlatform(3), miStopExisting);
}

TEST(Enumerations, NamesOfKindsShareTheMonthlyName) {
  // The two monthly kinds share one display name, so a name alone cannot tell them apart.
  EXPECT_EQ(TriggerTypeName(ttMonthly), TriggerTypeName(ttMonthlyDow));
  EXPECT_EQ(TriggerTypeName(ttSessionStateChange), L"On session state change");
  EXPECT_EQ(TriggerTypeName(ttCustom), L"Custom trigger");
  EXPECT_EQ(CompatibilityName(tcAT), L"deprecated");
  EXPECT_EQ(StatusName(tsUnknown), L"Unknown");
}

}  // namespace
