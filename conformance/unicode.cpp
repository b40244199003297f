#include "conformance/checksteps.h"
#include "conformance/groups.h"

namespace kalvar::conformance {
CheckGroup unicodeGroup() { return {"unicode", "Unicode and the W entry points", {}}; }
}  // namespace kalvar::conformance
