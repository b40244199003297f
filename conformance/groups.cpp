// The battery's groups, in the order they run. Each group's checks live in a file of its own.
#include "conformance/groups.h"

namespace kalvar::conformance {

const std::vector<CheckGroup>& checkGroups() {
  static const std::vector<CheckGroup> groups = [] {
    std::vector<CheckGroup> all;
    // One line a group; keep the order stable, the report's matrix follows it.
    all.push_back(operationsGroup());
    all.push_back(arraysGroup());
    all.push_back(cursorsGroup());
    all.push_back(claimsGroup());
    all.push_back(diagnosticsGroup());
    all.push_back(conversionsGroup());
    all.push_back(unicodeGroup());
    all.push_back(transactionsGroup());
    all.push_back(positionedGroup());
    all.push_back(descriptorsGroup());
    all.push_back(bindingGroup());
    all.push_back(longdataGroup());
    all.push_back(statementsGroup());
    all.push_back(escapesGroup());
    all.push_back(catalogGroup());
    all.push_back(infoGroup());
    all.push_back(attributesGroup());
    all.push_back(connectingGroup());
    return all;
  }();
  return groups;
}

}  // namespace kalvar::conformance
