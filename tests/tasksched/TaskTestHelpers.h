#pragma once
// What the tests of the Task Scheduler component share: a connected fake
// service, raw trigger set-up through the documented interfaces, a time zone
// of fixed rules, and the date-times the tables speak in.
#include <gtest/gtest.h>

#include <memory>

#include "platform/DateTimeFormat.h"
#include "platform/Handles.h"
#include "tasksched/WinTask.h"
#include "tests/support/FakeTaskService.h"
#include "tests/support/TestSupport.h"

namespace tasktest {

inline TDateTime At(WORD Year, WORD Month, WORD Day, WORD Hour = 0, WORD Minute = 0, WORD Second = 0,
                    WORD Milliseconds = 0) {
  return EncodeSystemTime(test::SystemTimeOf(Year, Month, Day, Hour, Minute, Second, Milliseconds));
}

inline VARIANT Nothing() {
  VARIANT value;
  VariantInit(&value);
  return value;
}

// A service of the fake, connected as the product connects.
inline TComPtr<ITaskService> ConnectedService(fake::TFakeTaskService& Fake) {
  TComPtr<ITaskService> service = Fake.NewService();
  EXPECT_EQ(service->Connect(Nothing(), Nothing(), Nothing(), Nothing()), S_OK);
  return service;
}

inline TComPtr<ITaskDefinition> NewDefinition(fake::TFakeTaskService& Fake) {
  TComPtr<ITaskDefinition> definition;
  EXPECT_EQ(ConnectedService(Fake)->NewTask(0, &definition), S_OK);
  return definition;
}

inline TComPtr<ITrigger> NewRawTrigger(const TComPtr<ITaskDefinition>& Definition, int Type,
                                       const std::wstring& Start = L"") {
  TComPtr<ITriggerCollection> triggers;
  EXPECT_EQ(Definition->get_Triggers(&triggers), S_OK);
  TComPtr<ITrigger> trigger;
  EXPECT_EQ(triggers->Create(static_cast<TASK_TRIGGER_TYPE2>(Type), &trigger), S_OK);
  if (!Start.empty()) {
    EXPECT_EQ(trigger->put_StartBoundary(TBStr(Start).Get()), S_OK);
  }
  return trigger;
}

template <typename TKind>
TComPtr<TKind> KindOf(const TComPtr<ITrigger>& Trigger) {
  TComPtr<TKind> kind;
  EXPECT_EQ(Trigger.As(kind), S_OK);
  return kind;
}

// Central European time: UTC+1, and UTC+2 from the last Sunday in March
// (02:00) to the last Sunday in October (03:00).
class TFixedTimeZone : public ILocalTimeZone {
public:
  explicit TFixedTimeZone(LONG Bias = -60, bool Summer = true) {
    FZone.Bias = Bias;
    if (Summer) {
      FZone.DaylightBias = -60;
      FZone.StandardDate = SYSTEMTIME{0, 10, 0, 5, 3, 0, 0, 0};
      FZone.DaylightDate = SYSTEMTIME{0, 3, 0, 5, 2, 0, 0, 0};
    }
  }
  bool ForYear(USHORT, TIME_ZONE_INFORMATION& Zone) override {
    Zone = FZone;
    return true;
  }

private:
  TIME_ZONE_INFORMATION FZone{};
};

// Every test ends with every object of the fake released.
class TFakeServiceTest : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_EQ(fake::TFakeTaskService::LiveObjects(), 0); }
  fake::TFakeTaskService Fake;
};

// The fake service with the folder \\Corvane, connected and opened.
class TCorvaneFolderTest : public TFakeServiceTest {
protected:
  void SetUp() override {
    Fake.AddFolder(L"\\Corvane");
    ASSERT_EQ(InitWinTaskScheduler(FScheduler), S_OK);
    FScheduler->SetPath(L"\\Corvane");
  }
  void TearDown() override {
    FScheduler.reset();
    TFakeServiceTest::TearDown();
  }
  TWinTaskFolder& Folder() { return *FScheduler->TaskFolder(); }
  std::unique_ptr<TWinTaskScheduler> FScheduler;
};

}  // namespace tasktest
