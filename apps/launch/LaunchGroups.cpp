#include "apps/launch/LaunchGroups.h"

#include <utility>

// The members' own initial values are a new group's.
TTaskProperties::TTaskProperties(std::wstring ADesc) : Desc(std::move(ADesc)) {}

void TTaskProperties::Reset() {
  TTaskProperties fresh(std::move(Desc));
  fresh.Index = Index;
  *this = std::move(fresh);
}

int TTaskProperties::AddTask(const std::wstring& AFilename, bool AEnabled) {
  Tasks.push_back({AFilename, AEnabled, false});
  return static_cast<int>(Tasks.size()) - 1;
}

void TTaskProperties::RemoveTask(int AIndex) {
  Tasks.at(static_cast<size_t>(AIndex));  // an index outside the list throws instead of erasing past the end
  Tasks.erase(Tasks.begin() + AIndex);
}
