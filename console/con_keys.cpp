// Keys: the queue the back ends fill, read one byte at a time; an extended
// key is two bytes, 0 and its scan code.

#include "console/con_internal.h"

namespace {
ConWaitHook g_wait_hook = nullptr;
bool g_in_hook = false;
}  // namespace

ConWaitHook con_set_wait_hook(ConWaitHook hook) {
    const ConWaitHook old = g_wait_hook;
    g_wait_hook = hook;
    return old;
}

// A hook that ends the program may reach another wait on its way out; that
// one waits without it.
int con_run_wait_hook(bool endless) {
    if (!g_wait_hook || g_in_hook) return -1;
    g_in_hook = true;
    const int ms = g_wait_hook(endless);
    g_in_hook = false;
    return ms;
}

bool con_key_pressed() {
    con_enter();
    if (!g_keys.empty()) return true;
    g_backend->tick();
    const bool more = g_backend->fill_keys(0);
    con_enter();
    // At the end of input a key "waits", so that reading it acts as Break.
    return !g_keys.empty() || !more;
}

std::uint8_t con_read_key() {
    con_enter();
    while (g_keys.empty()) {
        g_backend->flush();
        const bool more = g_backend->fill_keys(con_run_wait_hook(false));
        con_enter();
        // No key can come: the program may watch what it waits on instead.
        if (!more && g_keys.empty() && g_backend->kind() == ConBackend::kHeadless &&
            con_run_wait_hook(true) >= 0) {
            con_enter();
            continue;
        }
        if (!more && g_keys.empty()) {
            con_request_break();
            con_check_break();
        }
    }
    const std::uint8_t k = g_keys.front();
    g_keys.pop_front();
    return k;
}

std::uint32_t con_keys_arrived() {
    return g_keys.arrived();
}

void con_feed_keys(std::string_view bytes) {
    for (char c : bytes) g_keys.push_back(static_cast<std::uint8_t>(c));
}
