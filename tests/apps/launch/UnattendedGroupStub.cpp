// The groups' constructor for a tree whose groups module is not there yet:
// the unattended run's tests need groups and nothing else of that module.
#include <utility>

#include "apps/launch/LaunchGroups.h"

TTaskProperties::TTaskProperties(std::wstring ADesc) : Desc(std::move(ADesc)) {}
