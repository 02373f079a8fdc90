/*
 * Checks that GetLogonSessionType and IsBatchLogon find the right session type for a user, and
 * that every LSA buffer goes back before the library is released. TLsaDouble installs itself
 * through SetLogonSessionLibrary for its lifetime and puts the previous library back when
 * destroyed. Each Load creates a TLsaApi that counts loads and unloads in one shared TLsaState and
 * hands out heap buffers recorded in Outstanding. FreeReturnBuffer frees only buffers it recorded,
 * so a second free or an unknown pointer sets FreedUnknown. The TLsaApi destructor notes whether
 * any buffer was still out when it ran.
 */
#include "foundation/LogonSessions.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Returned both by a failed enumeration and by a session whose data fails; the second test expects
// the library to turn the enumeration status into ERROR_ACCESS_DENIED for GetLastError.
constexpr NTSTATUS kAccessDenied = static_cast<NTSTATUS>(0xC0000022);

struct TSession {
  const wchar_t* User;  // null: a session without a user name
  ULONG LogonType;
  // Makes GetLogonSessionData fail for this session, so the walk must go on to the next one.
  bool DataFails = false;
};

// The LSA's buffers as this double hands them out: each one must come back
// once through FreeReturnBuffer, and the library must be released after.
struct TLsaState {
  std::vector<TSession> Sessions;
  NTSTATUS EnumerateStatus = 0;
  // Outstanding holds every buffer handed out and not yet freed; Lists holds only the LUID arrays,
  // so FreeReturnBuffer knows which delete fits each pointer.
  std::set<void*> Outstanding, Lists;
  int Freed = 0, DataAsked = 0, Loads = 0, Unloads = 0;
  bool FreedUnknown = false, UsedAfterUnload = false;
};

class TLsaApi : public ILogonSessionApi {
public:
  explicit TLsaApi(TLsaState& State) : FState(State) { ++FState.Loads; }
  ~TLsaApi() override {
    ++FState.Unloads;
    // Plain assignment, not an or: the flag reflects only the most recent unload, which is enough
    // because each check runs after both calls have finished.
    FState.UsedAfterUnload = !FState.Outstanding.empty();
  }

  NTSTATUS EnumerateLogonSessions(ULONG& Count, PLUID& List) override {
    // A failing status returns before Count or List is written, so no buffer is outstanding and
    // nothing needs freeing.
    if (FState.EnumerateStatus != 0) return FState.EnumerateStatus;
    Count = static_cast<ULONG>(FState.Sessions.size());
    List = new LUID[Count + 1]{};
    // Each LUID's LowPart is its index into Sessions, which GetLogonSessionData uses to find the
    // session; at() throws on an index that was never handed out.
    for (ULONG i = 0; i < Count; ++i) List[i].LowPart = i;
    FState.Outstanding.insert(List);
    FState.Lists.insert(List);
    return 0;
  }
  NTSTATUS GetLogonSessionData(LUID& Session, PSECURITY_LOGON_SESSION_DATA& Data) override {
    ++FState.DataAsked;
    const TSession& s = FState.Sessions.at(Session.LowPart);
    if (s.DataFails) return kAccessDenied;
    auto* data = new SECURITY_LOGON_SESSION_DATA{};
    data->LogonType = s.LogonType;
    if (s.User) {
      // Not terminated, as the LSA's strings need not be.
      const std::wstring name = std::wstring(s.User) + L"garbage";
      auto* buffer = new wchar_t[name.size()];
      name.copy(buffer, name.size());
      data->UserName.Buffer = buffer;
      // Length counts only the user name, so for "alice" it is 10 bytes while the buffer holds
      // "alicegarbage". A comparison that reads up to a terminator, or past Length, sees a
      // different name.
      data->UserName.Length = static_cast<USHORT>(wcslen(s.User) * sizeof(wchar_t));
      data->UserName.MaximumLength = data->UserName.Length;
    }
    Data = data;
    FState.Outstanding.insert(data);
    return 0;
  }
  NTSTATUS FreeReturnBuffer(void* Buffer) override {
    // erase returns 0 for a pointer that was never handed out or was already freed.
    if (FState.Outstanding.erase(Buffer) == 0) {
      FState.FreedUnknown = true;
      return kAccessDenied;
    }
    ++FState.Freed;
    if (FState.Lists.erase(Buffer)) {
      delete[] static_cast<LUID*>(Buffer);
    } else {
      auto* data = static_cast<SECURITY_LOGON_SESSION_DATA*>(Buffer);
      delete[] data->UserName.Buffer;
      delete data;
    }
    return 0;
  }

private:
  TLsaState& FState;
};

class TLsaDouble : public ILogonSessionLibrary {
public:
  // FPrevious is filled from SetLogonSessionLibrary's return value, so the destructor can put back
  // whatever library was installed before.
  explicit TLsaDouble(TLsaState& State) : FState(State), FPrevious(SetLogonSessionLibrary(this)) {}
  ~TLsaDouble() override { SetLogonSessionLibrary(FPrevious); }
  std::unique_ptr<ILogonSessionApi> Load() override {
    // A null result stands for a library that cannot be loaded; GetLogonSessionType must then give
    // 0 without calling into any API.
    if (Missing) return nullptr;
    return std::make_unique<TLsaApi>(FState);
  }
  bool Missing = false;

private:
  TLsaState& FState;
  ILogonSessionLibrary* FPrevious;
};

TEST(LogonSessions, TheFirstNonZeroTypeOfTheUsersSessions) {
  const struct {
    const char* Name;
    std::vector<TSession> Sessions;
    ULONG Type;
    int DataAsked;
  } cases[] = {
      {"no session", {}, 0, 0},
      {"another user's only", {{L"alice", Interactive}}, 0, 1},
      {"the user's batch session", {{L"alice", Interactive}, {L"backup", Batch}}, Batch, 2},
      {"case does not matter", {{L"BackUp", Batch}}, Batch, 1},
      {"a longer name is another user", {{L"backups", Batch}}, 0, 1},
      {"a shorter name is another user", {{L"back", Batch}}, 0, 1},
      {"type 0 is passed over", {{L"backup", 0}, {L"backup", Service}}, Service, 2},
      {"the first one wins", {{L"backup", Interactive}, {L"backup", Batch}}, Interactive, 1},
      {"a session without data or name is passed over",
       {{L"backup", Batch, true}, {nullptr, Batch}, {L"backup", Network}},
       Network,
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TLsaState state;
    state.Sessions = c.Sessions;
    {
      // The double lives only in this block, so the library is restored and every TLsaApi
      // destroyed before the counters below are read.
      TLsaDouble lsa(state);
      EXPECT_EQ(GetLogonSessionType(L"backup"), c.Type);
      EXPECT_EQ(IsBatchLogon(L"backup"), c.Type == Batch);
    }
    // Both calls walk the sessions, hence twice the count. Each walk stops at the first session of
    // this user with a non-zero type, so "the first one wins" asks for data only once.
    EXPECT_EQ(state.DataAsked, 2 * c.DataAsked);
    EXPECT_TRUE(state.Outstanding.empty()) << "every buffer is given back";
    EXPECT_FALSE(state.FreedUnknown);
    EXPECT_FALSE(state.UsedAfterUnload) << "the buffers go back before the library";
    // Each of the two calls loads the library once and unloads it once.
    EXPECT_EQ(state.Loads, 2);
    EXPECT_EQ(state.Unloads, 2);
  }
}

TEST(LogonSessions, NoTypeWithoutTheLibraryOrTheList) {
  TLsaState state;
  state.Sessions = {{L"backup", Batch}};
  TLsaDouble lsa(state);
  lsa.Missing = true;
  EXPECT_EQ(GetLogonSessionType(L"backup"), 0u);

  lsa.Missing = false;
  state.EnumerateStatus = kAccessDenied;
  SetLastError(0);
  // The enumeration fails, so no session data may be asked for, and the library must still be
  // unloaded.
  EXPECT_EQ(GetLogonSessionType(L"backup"), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(state.DataAsked, 0);
  EXPECT_EQ(state.Unloads, state.Loads);
}

}  // namespace
