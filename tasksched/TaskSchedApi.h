#pragma once
// The Task Scheduler 2.0 service as the component reaches it: the trigger
// interfaces the toolchain's taskschd.h leaves out, the creation of the
// service object, and the calls to the system around it (process security,
// the service's state, the Windows version), each behind one seam a test
// replaces.
#include <windows.h>

#include <taskschd.h>

#include <string>

#include "platform/Handles.h"

// The kinds of trigger that taskschd.h does not declare, in the order of
// their published vtables. Each derives from ITrigger. (COM interfaces are
// released, never deleted: they have no virtual destructor.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
MIDL_INTERFACE("5038fc98-82ff-436d-8728-a512a57c9dc1")
IWeeklyTrigger : public ITrigger {
  virtual HRESULT STDMETHODCALLTYPE get_DaysOfWeek(short* Days) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DaysOfWeek(short Days) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WeeksInterval(short* Weeks) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_WeeksInterval(short Weeks) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RandomDelay(BSTR * Delay) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_RandomDelay(BSTR Delay) = 0;
};

MIDL_INTERFACE("97c45ef1-6b02-4a1a-9c0e-1ebfba1500ac")
IMonthlyTrigger : public ITrigger {
  virtual HRESULT STDMETHODCALLTYPE get_DaysOfMonth(LONG * Days) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DaysOfMonth(LONG Days) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MonthsOfYear(short* Months) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_MonthsOfYear(short Months) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RunOnLastDayOfMonth(VARIANT_BOOL * LastDay) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_RunOnLastDayOfMonth(VARIANT_BOOL LastDay) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RandomDelay(BSTR * Delay) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_RandomDelay(BSTR Delay) = 0;
};

MIDL_INTERFACE("77d025a3-90fa-43aa-b52e-cda5499b946a")
IMonthlyDOWTrigger : public ITrigger {
  virtual HRESULT STDMETHODCALLTYPE get_DaysOfWeek(short* Days) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_DaysOfWeek(short Days) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_WeeksOfMonth(short* Weeks) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_WeeksOfMonth(short Weeks) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MonthsOfYear(short* Months) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_MonthsOfYear(short Months) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RunOnLastWeekOfMonth(VARIANT_BOOL * LastWeek) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_RunOnLastWeekOfMonth(VARIANT_BOOL LastWeek) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RandomDelay(BSTR * Delay) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_RandomDelay(BSTR Delay) = 0;
};

MIDL_INTERFACE("d537d2b0-9fb3-4d34-9739-1ff5ce7b1ef3")
IIdleTrigger : public ITrigger{};

MIDL_INTERFACE("72dade38-fae4-4b3e-baf4-5d009af02b1c")
ILogonTrigger : public ITrigger {
  virtual HRESULT STDMETHODCALLTYPE get_Delay(BSTR * Delay) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Delay(BSTR Delay) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_UserId(BSTR * User) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_UserId(BSTR User) = 0;
};

MIDL_INTERFACE("2a9c35da-d357-41f4-bbc1-207ac1b1f3cb")
IBootTrigger : public ITrigger {
  virtual HRESULT STDMETHODCALLTYPE get_Delay(BSTR * Delay) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Delay(BSTR Delay) = 0;
};

MIDL_INTERFACE("d45b0167-9653-4eef-b94f-0732ca7af251")
IEventTrigger : public ITrigger {
  virtual HRESULT STDMETHODCALLTYPE get_Subscription(BSTR * Query) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Subscription(BSTR Query) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Delay(BSTR * Delay) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Delay(BSTR Delay) = 0;
  // The named value queries of the event; not used by the suite.
  virtual HRESULT STDMETHODCALLTYPE get_ValueQueries(IUnknown * *Queries) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ValueQueries(IUnknown * Queries) = 0;
};

#pragma GCC diagnostic pop

__CRT_UUID_DECL(IWeeklyTrigger, 0x5038fc98, 0x82ff, 0x436d, 0x87, 0x28, 0xa5, 0x12, 0xa5, 0x7c, 0x9d, 0xc1)
__CRT_UUID_DECL(IMonthlyTrigger, 0x97c45ef1, 0x6b02, 0x4a1a, 0x9c, 0x0e, 0x1e, 0xbf, 0xba, 0x15, 0x00, 0xac)
__CRT_UUID_DECL(IMonthlyDOWTrigger, 0x77d025a3, 0x90fa, 0x43aa, 0xb5, 0x2e, 0xcd, 0xa5, 0x49, 0x9b, 0x94, 0x6a)
__CRT_UUID_DECL(IIdleTrigger, 0xd537d2b0, 0x9fb3, 0x4d34, 0x97, 0x39, 0x1f, 0xf5, 0xce, 0x7b, 0x1e, 0xf3)
__CRT_UUID_DECL(ILogonTrigger, 0x72dade38, 0xfae4, 0x4b3e, 0xba, 0xf4, 0x5d, 0x00, 0x9a, 0xf0, 0x2b, 0x1c)
__CRT_UUID_DECL(IBootTrigger, 0x2a9c35da, 0xd357, 0x41f4, 0xbb, 0xc1, 0x20, 0x7a, 0xc1, 0xb1, 0xf3, 0xcb)
__CRT_UUID_DECL(IEventTrigger, 0xd45b0167, 0x9653, 0x4eef, 0xb9, 0x4f, 0x07, 0x32, 0xca, 0x7a, 0xf2, 0x51)

// The later trigger kinds and levels the toolchain's enumerations stop short of.
inline constexpr TASK_TRIGGER_TYPE2 TASK_TRIGGER_CUSTOM_TRIGGER_01 = static_cast<TASK_TRIGGER_TYPE2>(12);
inline constexpr TASK_COMPATIBILITY TASK_COMPATIBILITY_V2_2 = static_cast<TASK_COMPATIBILITY>(4);

// Task Scheduler codes the component names (the SCHED_E family lies in
// FACILITY_ITF, 0x80041300 and up).
inline constexpr HRESULT SchedServiceNotRunning = static_cast<HRESULT>(0x80041315);  // SCHED_E_SERVICE_NOT_RUNNING
// No Task Scheduler 2.0 before Windows Vista: a code of the suite's own.
inline constexpr HRESULT SchedNoTaskScheduler2 = static_cast<HRESULT>(0xA0001322);

// What the component asks of the system; a test puts a double in its place.
class ITaskSchedSystem {
public:
  virtual ~ITaskSchedSystem() = default;
  // A new in-process CLSID_TaskScheduler object's ITaskService.
  virtual HRESULT CreateTaskService(TComPtr<ITaskService>& Service) = 0;
  // CoInitializeSecurity for the process (RPC_E_TOO_LATE once it was set).
  virtual HRESULT InitializeSecurity() = 0;
  // The state of a Windows service (SERVICE_STOPPED 1 to SERVICE_PAUSED 7),
  // 0 when it cannot be queried.
  virtual DWORD ServiceState(const std::wstring& MachineName, const std::wstring& ServiceName) = 0;
  // The real Windows version, whatever the manifest says.
  virtual OSVERSIONINFOEXW WindowsVersion() = 0;
};

// The system in use: the real one, unless a test put a double in its place.
ITaskSchedSystem& TaskSchedSystem();
// Puts System in place (nullptr: the real one again); returns the one that was.
ITaskSchedSystem* SetTaskSchedSystem(ITaskSchedSystem* System);

// The creator of the service object.
struct CoTaskScheduler_ {
  // Raises EOleSysError when the object cannot be created or lacks ITaskService.
  static TComPtr<ITaskService> Create();
  static TComPtr<ITaskService> CreateRemote(const std::wstring& MachineName);
};

// The state of a Windows service as TaskSchedSystem reports it.
DWORD GetServiceState(const std::wstring& MachineName, const std::wstring& ServiceName);

// The text to show for a failed Task Scheduler call: the system's own text,
// else ours for the Task Scheduler's codes (Wine has none for them), else
// the code in hexadecimal.
std::wstring TaskSchedErrorMessage(HRESULT Code);
