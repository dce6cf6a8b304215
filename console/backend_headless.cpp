// The headless back end: the model only. No key can arrive except those fed
// by con_feed_keys, so a wait for one is the end of input.

#include "console/con_internal.h"

namespace {

class HeadlessBackend final : public ConBackendOps {
  public:
    ConBackend kind() const override { return ConBackend::kHeadless; }
    bool fill_keys(int timeout_ms) override { return timeout_ms == 0; }
};

}  // namespace

ConBackendOps* con_headless_backend() {
    static HeadlessBackend backend;
    return &backend;
}
