// The one file that defines the interface and class IDs of the Task
// Scheduler (taskschd.h only declares them), hence <initguid.h> first.
#include <initguid.h>

#include "tasksched/TaskSchedApi.h"

#include "platform/ComObj.h"
#include "platform/Gettext.h"
#include "platform/Replaceable.h"
#include "platform/SysUtils.h"

DEFINE_GUID(IID_IWeeklyTrigger, 0x5038fc98, 0x82ff, 0x436d, 0x87, 0x28, 0xa5, 0x12, 0xa5, 0x7c, 0x9d, 0xc1);
DEFINE_GUID(IID_IMonthlyTrigger, 0x97c45ef1, 0x6b02, 0x4a1a, 0x9c, 0x0e, 0x1e, 0xbf, 0xba, 0x15, 0x00, 0xac);
DEFINE_GUID(IID_IMonthlyDOWTrigger, 0x77d025a3, 0x90fa, 0x43aa, 0xb5, 0x2e, 0xcd, 0xa5, 0x49, 0x9b, 0x94, 0x6a);
DEFINE_GUID(IID_IIdleTrigger, 0xd537d2b0, 0x9fb3, 0x4d34, 0x97, 0x39, 0x1f, 0xf5, 0xce, 0x7b, 0x1e, 0xf3);
DEFINE_GUID(IID_ILogonTrigger, 0x72dade38, 0xfae4, 0x4b3e, 0xba, 0xf4, 0x5d, 0x00, 0x9a, 0xf0, 0x2b, 0x1c);
DEFINE_GUID(IID_IBootTrigger, 0x2a9c35da, 0xd357, 0x41f4, 0xbb, 0xc1, 0x20, 0x7a, 0xc1, 0xb1, 0xf3, 0xcb);
DEFINE_GUID(IID_IEventTrigger, 0xd45b0167, 0x9653, 0x4eef, 0xb9, 0x4f, 0x07, 0x32, 0xca, 0x7a, 0xf2, 0x51);

namespace {

using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);

class TRealTaskSchedSystem : public ITaskSchedSystem {
public:
  HRESULT CreateTaskService(TComPtr<ITaskService>& Service) override {
    return CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&Service));
  }

  HRESULT InitializeSecurity() override {
    return CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT, RPC_C_IMP_LEVEL_IMPERSONATE,
                                nullptr, EOAC_NONE, nullptr);
  }

  DWORD ServiceState(const std::wstring& MachineName, const std::wstring& ServiceName) override {
    SC_HANDLE manager =
        OpenSCManagerW(MachineName.empty() ? nullptr : MachineName.c_str(), nullptr,
                       SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS);
    if (!manager) return 0;
    DWORD state = 0;
    // Querying the status is all that is asked: a standard user may be
    // refused wider access to a system service.
    if (SC_HANDLE service = OpenServiceW(manager, ServiceName.c_str(), SERVICE_QUERY_STATUS)) {
      SERVICE_STATUS status{};
      if (QueryServiceStatus(service, &status)) state = status.dwCurrentState & 0xFF;
      CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return state;
  }

  OSVERSIONINFOEXW WindowsVersion() override {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    auto get = reinterpret_cast<TRtlGetVersion>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    if (!get || get(reinterpret_cast<OSVERSIONINFOW*>(&info)) != 0) {
      info = {};
      info.dwOSVersionInfoSize = sizeof info;
    }
    return info;
  }
};

TRealTaskSchedSystem GRealSystem;
TReplaceable<ITaskSchedSystem> GSystem(GRealSystem);

// Texts of the codes a user meets when a task is registered, run or listed.
std::wstring SchedText(uint32_t Code) {
  switch (Code) {
    case 0x8004130C: return _(L"The Task Scheduler service is not installed on this computer.");
    case 0x8004130D: return _(L"The task object could not be opened.");
    case 0x8004130E: return _(L"The object is either an invalid task object or is not a task object.");
    case 0x8004130F: return _(L"No account information could be found for the task.");
    case 0x80041310: return _(L"The account specified for the task could not be found.");
    case 0x80041314:
      return _(
          L"The task has been configured with an unsupported combination of account settings and run time options.");
    case 0x80041315: return _(L"The Task Scheduler service is not running.");
    case 0x80041316: return _(L"The task definition contains an unexpected element.");
    case 0x80041317: return _(L"The task definition contains an element or attribute from an unexpected namespace.");
    case 0x80041318: return _(L"The task definition contains a value which is incorrectly formatted or out of range.");
    case 0x80041319: return _(L"The task definition is missing a required element or attribute.");
    case 0x8004131A: return _(L"The task definition is malformed.");
    case 0x8004131D: return _(L"The task definition contains too many elements of the same type.");
    case 0x8004131F: return _(L"An instance of this task is already running.");
    case 0x80041320: return _(L"The task will not run because the user is not logged on.");
    case 0x80041322: return _(L"The Task Scheduler service is not available.");
    case 0x80041323: return _(L"The Task Scheduler service is too busy to handle the request.");
    case 0x80041326: return _(L"The task is disabled.");
    case 0x80041327: return _(L"The task has properties that are not compatible with earlier versions of Windows.");
    case 0x80041328: return _(L"The task settings do not allow the task to start on demand.");
    case 0xA0001322: return _(L"Task Scheduler 2.0 is not available on this version of Windows.");
    default: return {};
  }
}

}  // namespace

ITaskSchedSystem& TaskSchedSystem() { return GSystem.Get(); }

ITaskSchedSystem* SetTaskSchedSystem(ITaskSchedSystem* System) { return GSystem.Replace(System); }

TComPtr<ITaskService> CoTaskScheduler_::Create() {
  TComPtr<ITaskService> service;
  OleCheck(TaskSchedSystem().CreateTaskService(service));
  if (!service) OleCheck(E_NOINTERFACE);
  return service;
}

TComPtr<ITaskService> CoTaskScheduler_::CreateRemote(const std::wstring& MachineName) {
  std::wstring name = MachineName;
  COSERVERINFO server{};
  server.pwszName = name.data();
  MULTI_QI result{&IID_ITaskService, nullptr, S_OK};
  OleCheck(CoCreateInstanceEx(CLSID_TaskScheduler, nullptr, CLSCTX_REMOTE_SERVER, &server, 1, &result));
  TComPtr<ITaskService> service(static_cast<ITaskService*>(result.pItf));
  OleCheck(result.hr);
  return service;
}

DWORD GetServiceState(const std::wstring& MachineName, const std::wstring& ServiceName) {
  return TaskSchedSystem().ServiceState(MachineName, ServiceName);
}

std::wstring TaskSchedErrorMessage(HRESULT Code) {
  const auto code = static_cast<uint32_t>(Code);
  if (std::wstring text = SysErrorMessage(code); !text.empty()) return text;
  if (std::wstring text = SchedText(code); !text.empty()) return text;
  return SysErrorMessageOrCode(code);
}
