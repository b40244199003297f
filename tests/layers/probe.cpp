// One header included as a layer's own source would include it: tests/layers.sh builds this for a
// library and a header, and expects the compile to fail where the library does not link the
// header's layer.
#include KALVAR_PROBE_HEADER
