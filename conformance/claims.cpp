#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {
CheckGroup claimsGroup() { return {"claims", "Claims against behaviour", {}}; }
}  // namespace kalvar::conformance
