// The one file that defines the interface and class IDs of the Task
// Scheduler (taskschd.h only declares them), hence <initguid.h> first.
#include <initguid.h>

#include "tasksched/TaskSchedApi.h"

#include "platform/ComObj.h"
#include "platform/Gettext.h"
#include "platform/Replaceable.h"
#include "platform/SysUtils.h"

// These IDs repeat the uuids of the trigger interfaces declared in TaskSchedApi.h. Because
// <initguid.h> comes first, each DEFINE_GUID here gives its IID storage rather than only declaring
// it.
DEFINE_GUID(IID_IWeeklyTrigger, 0x5038fc98, 0x82ff, 0x436d, 0x87, 0x28, 0xa5, 0x12, 0xa5, 0x7c, 0x9d, 0xc1);
DEFINE_GUID(IID_IMonthlyTrigger, 0x97c45ef1, 0x6b02, 0x4a1a, 0x9c, 0x0e, 0x1e, 0xbf, 0xba, 0x15, 0x00, 0xac);
DEFINE_GUID(IID_IMonthlyDOWTrigger, 0x77d025a3, 0x90fa, 0x43aa, 0xb5, 0x2e, 0xcd, 0xa5, 0x49, 0x9b, 0x94, 0x6a);
DEFINE_GUID(IID_IIdleTrigger, 0xd537d2b0, 0x9fb3, 0x4d34, 0x97, 0x39, 0x1f, 0xf5, 0xce, 0x7b, 0x1e, 0xf3);
DEFINE_GUID(IID_ILogonTrigger, 0x72dade38, 0xfae4, 0x4b3e, 0xba, 0xf4, 0x5d, 0x00, 0x9a, 0xf0, 0x2b, 0x1c);
DEFINE_GUID(IID_IBootTrigger, 0x2a9c35da, 0xd357, 0x41f4, 0xbb, 0xc1, 0x20, 0x7a, 0xc1, 0xb1, 0xf3, 0xcb);
DEFINE_GUID(IID_IEventTrigger, 0xd45b0167, 0x9653, 0x4eef, 0xb9, 0x4f, 0x07, 0x32, 0xca, 0x7a, 0xf2, 0x51);

namespace {

using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);

// The implementation that calls Windows itself. GSystem holds it unless a test has put a double in
// its place.
class TRealTaskSchedSystem : public ITaskSchedSystem {
public:
  // Failure codes are returned unchanged, so CoTaskScheduler_::Create can raise them.
  HRESULT CreateTaskService(TComPtr<ITaskService>& Service) override {
    return CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&Service));
  }

  HRESULT InitializeSecurity() override {
    // The process gets default authentication services at packet level, and the impersonate level
    // lets the service act as the caller. The call affects the whole process, so only the first
    // call can succeed.
    return CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT, RPC_C_IMP_LEVEL_IMPERSONATE,
                                nullptr, EOAC_NONE, nullptr);
  }

  DWORD ServiceState(const std::wstring& MachineName, const std::wstring& ServiceName) override {
    // The manager is opened on the local machine when MachineName is empty, asking only for
    // connect, enumerate and lock-status rights.
    SC_HANDLE manager =
        OpenSCManagerW(MachineName.empty() ? nullptr : MachineName.c_str(), nullptr,
                       SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS);
    // Every failure reports 0, which is no valid service state, so callers can tell "unknown" from
    // a real state.
    if (!manager) return 0;
    DWORD state = 0;
    // Querying the status is all that is asked: a standard user may be
    // refused wider access to a system service.
    if (SC_HANDLE service = OpenServiceW(manager, ServiceName.c_str(), SERVICE_QUERY_STATUS)) {
      SERVICE_STATUS status{};
      // The mask keeps the low byte. The states 1 to 7 pass unchanged (SERVICE_RUNNING, 4, stays
      // 4), and a failed query leaves 0.
      if (QueryServiceStatus(service, &status)) state = status.dwCurrentState & 0xFF;
      CloseServiceHandle(service);
    }
    // The manager is closed on every path after it was opened, whether or not the service could be
    // opened.
    CloseServiceHandle(manager);
    return state;
  }

  OSVERSIONINFOEXW WindowsVersion() override {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // RtlGetVersion is looked up at run time in ntdll rather than linked, and it reports the true
    // version.
    auto get = reinterpret_cast<TRtlGetVersion>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    // A missing export or a nonzero NTSTATUS gives back a zeroed structure with only its size set,
    // so callers see major version 0 rather than half-filled fields.
    if (!get || get(reinterpret_cast<OSVERSIONINFOW*>(&info)) != 0) {
      info = {};
      info.dwOSVersionInfoSize = sizeof info;
    }
    return info;
  }
};

TRealTaskSchedSystem GRealSystem;
TReplaceable<ITaskSchedSystem> GSystem(GRealSystem);

#ifndef SCHED_E_UNEXPECTEDNODE
// The Task Scheduler 2.0 codes the toolchain's winerror.h stops short of.
constexpr HRESULT SCHED_E_UNEXPECTEDNODE = static_cast<HRESULT>(0x80041316);
constexpr HRESULT SCHED_E_NAMESPACE = static_cast<HRESULT>(0x80041317);
constexpr HRESULT SCHED_E_INVALIDVALUE = static_cast<HRESULT>(0x80041318);
constexpr HRESULT SCHED_E_MISSINGNODE = static_cast<HRESULT>(0x80041319);
constexpr HRESULT SCHED_E_MALFORMEDXML = static_cast<HRESULT>(0x8004131A);
constexpr HRESULT SCHED_E_TOO_MANY_NODES = static_cast<HRESULT>(0x8004131D);
constexpr HRESULT SCHED_E_ALREADY_RUNNING = static_cast<HRESULT>(0x8004131F);
constexpr HRESULT SCHED_E_USER_NOT_LOGGED_ON = static_cast<HRESULT>(0x80041320);
constexpr HRESULT SCHED_E_SERVICE_NOT_AVAILABLE = static_cast<HRESULT>(0x80041322);
constexpr HRESULT SCHED_E_SERVICE_TOO_BUSY = static_cast<HRESULT>(0x80041323);
constexpr HRESULT SCHED_E_TASK_DISABLED = static_cast<HRESULT>(0x80041326);
constexpr HRESULT SCHED_E_TASK_NOT_V1_COMPAT = static_cast<HRESULT>(0x80041327);
constexpr HRESULT SCHED_E_START_ON_DEMAND = static_cast<HRESULT>(0x80041328);
#endif

// Texts of the codes a user meets when a task is registered, run or listed.
std::wstring SchedText(HRESULT Code) {
  // Returns an empty text for any code not listed, which tells TaskSchedErrorMessage to fall back
  // to the code itself. Each text goes through gettext's _() for translation.
  switch (Code) {
    case SCHED_E_SERVICE_NOT_INSTALLED: return _(L"The Task Scheduler service is not installed on this computer.");
    case SCHED_E_CANNOT_OPEN_TASK: return _(L"The task object could not be opened.");
    case SCHED_E_INVALID_TASK: return _(L"The object is either an invalid task object or is not a task object.");
    case SCHED_E_ACCOUNT_INFORMATION_NOT_SET: return _(L"No account information could be found for the task.");
    case SCHED_E_ACCOUNT_NAME_NOT_FOUND: return _(L"The account specified for the task could not be found.");
    case SCHED_E_UNSUPPORTED_ACCOUNT_OPTION:
      return _(
          L"The task has been configured with an unsupported combination of account settings and run time options.");
    case SCHED_E_SERVICE_NOT_RUNNING: return _(L"The Task Scheduler service is not running.");
    case SCHED_E_UNEXPECTEDNODE: return _(L"The task definition contains an unexpected element.");
    case SCHED_E_NAMESPACE:
      return _(L"The task definition contains an element or attribute from an unexpected namespace.");
    case SCHED_E_INVALIDVALUE:
      return _(L"The task definition contains a value which is incorrectly formatted or out of range.");
    case SCHED_E_MISSINGNODE: return _(L"The task definition is missing a required element or attribute.");
    case SCHED_E_MALFORMEDXML: return _(L"The task definition is malformed.");
    case SCHED_E_TOO_MANY_NODES: return _(L"The task definition contains too many elements of the same type.");
    case SCHED_E_ALREADY_RUNNING: return _(L"An instance of this task is already running.");
    case SCHED_E_USER_NOT_LOGGED_ON: return _(L"The task will not run because the user is not logged on.");
    case SCHED_E_SERVICE_NOT_AVAILABLE: return _(L"The Task Scheduler service is not available.");
    case SCHED_E_SERVICE_TOO_BUSY: return _(L"The Task Scheduler service is too busy to handle the request.");
    case SCHED_E_TASK_DISABLED: return _(L"The task is disabled.");
    case SCHED_E_TASK_NOT_V1_COMPAT:
      return _(L"The task has properties that are not compatible with earlier versions of Windows.");
    case SCHED_E_START_ON_DEMAND: return _(L"The task settings do not allow the task to start on demand.");
    // The suite's own code, for which the system can have no text at all.
    case SchedNoTaskScheduler2: return _(L"Task Scheduler 2.0 is not available on this version of Windows.");
    default: return {};
  }
}

}  // namespace

// Returns whatever GSystem currently holds, so each call below follows a double as soon as a test
// sets one.
ITaskSchedSystem& TaskSchedSystem() { return GSystem.Get(); }

ITaskSchedSystem* SetTaskSchedSystem(ITaskSchedSystem* System) { return GSystem.Replace(System); }

TComPtr<ITaskService> CoTaskScheduler_::Create() {
  TComPtr<ITaskService> service;
  // OleCheck raises for a failed HRESULT.
  OleCheck(TaskSchedSystem().CreateTaskService(service));
  // A success code that still leaves the pointer null is raised as E_NOINTERFACE, so callers never
  // receive a null service.
  if (!service) OleCheck(E_NOINTERFACE);
  return service;
}

TComPtr<ITaskService> CoTaskScheduler_::CreateRemote(const std::wstring& MachineName) {
  // COSERVERINFO takes a non-const name, so a local copy is used, and it stays alive for the whole
  // call.
  std::wstring name = MachineName;
  COSERVERINFO server{};
  server.pwszName = name.data();
  // One MULTI_QI asks for ITaskService alone. Its hr field reports that interface's own outcome,
  // separate from the call's result.
  MULTI_QI result{&IID_ITaskService, nullptr, S_OK};
  OleCheck(CoCreateInstanceEx(CLSID_TaskScheduler, nullptr, CLSCTX_REMOTE_SERVER, &server, 1, &result));
  TComPtr<ITaskService> service(static_cast<ITaskService*>(result.pItf));
  // The per-interface code is checked after the pointer is wrapped, so a failure here still leaves
  // the pointer in service's hands.
  OleCheck(result.hr);
  return service;
}

DWORD GetServiceState(const std::wstring& MachineName, const std::wstring& ServiceName) {
  return TaskSchedSystem().ServiceState(MachineName, ServiceName);
}

std::wstring TaskSchedErrorMessage(HRESULT Code) {
  // SysErrorMessage takes the code as an unsigned value.
  const auto code = static_cast<uint32_t>(Code);
  if (std::wstring text = SysErrorMessage(code); !text.empty()) return text;
  // Our own texts come second, so a system that has a text for a code wins. On a system without
  // one, 0x80041322 gives "The Task Scheduler service is not available."
  if (std::wstring text = SchedText(Code); !text.empty()) return text;
  // The last resort, used when neither the system nor SchedText knows the code.
  return SysErrorMessageOrCode(code);
}
