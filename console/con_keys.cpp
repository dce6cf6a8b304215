// Keys: the queue the back ends fill, read one byte at a time; an extended
// key is two bytes, 0 and its scan code.

#include "console/con_internal.h"

namespace {
ConWaitHook g_wait_hook = nullptr;
}  // namespace

void con_set_wait_hook(ConWaitHook hook) {
    g_wait_hook = hook;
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
        const bool more = g_backend->fill_keys(-1);
        con_enter();
        if (!more && g_keys.empty() && g_wait_hook && g_backend->kind() == ConBackend::kHeadless) {
            g_wait_hook();  // no key can come: let the program watch what it waits on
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

void con_feed_keys(std::string_view bytes) {
    for (char c : bytes) g_keys.push_back(static_cast<std::uint8_t>(c));
}
