/*
 * Loads libmpv into the process on first use and defines the extern "C" mpv_* functions, each of
 * which forwards to the pointer of the same name in g_mpv. loadMpvLibrary() runs load() at most
 * once. load() opens the shared library, looks up every needed symbol into a local table, and
 * copies that table into g_mpv only when all of them were found. So g_mpv is either entirely null
 * or entirely filled. mpv_create() is the only forwarder that triggers the load. Every other
 * forwarder checks its own pointer and, while it is null, returns MPV_ERROR_UNINITIALIZED, returns
 * null or fixed text, or does nothing.
 */
#include "playback/MpvLibrary.h"

#include <mpv/client.h>

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

// Only the functions the player uses are forwarded; each one is reached only through a
// handle from mpv_create(), which is null while the library could not be loaded.

namespace sorvane::playback {

namespace {

// Holds one pointer per forwarded function. Each pointer has exactly the type of the declaration
// in mpv/client.h, so each forwarder passes its arguments through unchanged.
struct Functions
{
    decltype(&::mpv_command) command = nullptr;
    decltype(&::mpv_command_ret) command_ret = nullptr;
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_error_string) error_string = nullptr;
    decltype(&::mpv_free) free = nullptr;
    decltype(&::mpv_free_node_contents) free_node_contents = nullptr;
    decltype(&::mpv_get_property) get_property = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_observe_property) observe_property = nullptr;
    decltype(&::mpv_set_option_string) set_option_string = nullptr;
    decltype(&::mpv_set_property) set_property = nullptr;
    decltype(&::mpv_set_property_string) set_property_string = nullptr;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
    decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
    decltype(&::mpv_wait_event) wait_event = nullptr;
    decltype(&::mpv_wakeup) wakeup = nullptr;
};

// Written only inside load(), and only after every lookup has succeeded.
Functions g_mpv;
bool g_loaded = false;
std::once_flag g_once;

// Stores the symbol found by dlsym, cast to the pointer's type. Returns false when the symbol is
// absent, leaving the pointer null.
template <typename F> bool resolve(void *library, const char *name, F &function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// The library handle is never closed, so the resolved pointers stay valid for the rest of the
// process. On failure, g_loaded stays false.
void load()
{
    // The name of the client API's major version this program is built against.
    void *library = dlopen("libmpv.so." MPV_SONAME_VERSION, RTLD_NOW | RTLD_LOCAL);
    // Falls back to the unversioned file name when the versioned one cannot be opened.
    if (!library)
        library = dlopen("libmpv.so", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "sorvane: %s\n", dlerror());
        return;
    }
    // Resolves into a local table first. && stops at the first missing symbol, and g_mpv is
    // assigned only when all symbols resolved. This way the forwarders never see a half-filled
    // table.
    Functions f;
    const bool all = resolve(library, "mpv_command", f.command)
        && resolve(library, "mpv_command_ret", f.command_ret) && resolve(library, "mpv_create", f.create)
        && resolve(library, "mpv_error_string", f.error_string) && resolve(library, "mpv_free", f.free)
        && resolve(library, "mpv_free_node_contents", f.free_node_contents)
        && resolve(library, "mpv_get_property", f.get_property)
        && resolve(library, "mpv_initialize", f.initialize)
        && resolve(library, "mpv_observe_property", f.observe_property)
        && resolve(library, "mpv_set_option_string", f.set_option_string)
        && resolve(library, "mpv_set_property", f.set_property)
        && resolve(library, "mpv_set_property_string", f.set_property_string)
        && resolve(library, "mpv_set_wakeup_callback", f.set_wakeup_callback)
        && resolve(library, "mpv_terminate_destroy", f.terminate_destroy)
        && resolve(library, "mpv_wait_event", f.wait_event) && resolve(library, "mpv_wakeup", f.wakeup);
    if (!all) {
        std::fprintf(stderr, "sorvane: libmpv lacks a function the player needs\n");
        return;
    }
    g_mpv = f;
    g_loaded = true; // the library stays loaded until the process ends
}

} // namespace

bool loadMpvLibrary()
{
    // std::call_once runs load() once per process, even when it fails, so a missing library is not
    // looked for again. A concurrent caller waits until the first call has finished, then reads
    // g_loaded.
    std::call_once(g_once, load);
    return g_loaded;
}

} // namespace sorvane::playback

using sorvane::playback::g_mpv;
using sorvane::playback::loadMpvLibrary;

extern "C" {

int mpv_command(mpv_handle *ctx, const char **args)
{
    // Reports the same error code that the other int-returning forwarders use while the library is
    // not loaded.
    if (!g_mpv.command)
        return MPV_ERROR_UNINITIALIZED;
    return g_mpv.command(ctx, args);
}

int mpv_command_ret(mpv_handle *ctx, const char **args, mpv_node *result)
{
    if (!g_mpv.command_ret)
        return MPV_ERROR_UNINITIALIZED;
    return g_mpv.command_ret(ctx, args, result);
}

mpv_handle *mpv_create(void)
{
    // Loading happens here, so the first player to create a handle pays its cost. A null handle is
    // what makes the player report itself unavailable.
    return loadMpvLibrary() ? g_mpv.create() : nullptr;
}

const char *mpv_error_string(int error)
{
    // Returns fixed text instead of calling through a null pointer.
    if (!g_mpv.error_string)
        return "libmpv not loaded";
    return g_mpv.error_string(error);
}

void mpv_free(void *data)
{
    // Does nothing while unloaded; no memory from libmpv can exist in that case anyway.
    if (!g_mpv.free)
        return;
    g_mpv.free(data);
}

void mpv_free_node_contents(mpv_node *node)
{
    if (!g_mpv.free_node_contents)
        return;
    g_mpv.free_node_contents(node);
}

int mpv_get_property(mpv_handle *ctx, const char *name, mpv_format format, void *data)
{
    if (!g_mpv.get_property)
        return MPV_ERROR_UNINITIALIZED;
    return g_mpv.get_property(ctx, name, format, data);
}

int mpv_initialize(mpv_handle *ctx)
{
    if (!g_mpv.initialize)
        return MPV_ERROR_UNINITIALIZED;
    return g_mpv.initialize(ctx);
}

int mpv_observe_property(mpv_handle *mpv, uint64_t reply_userdata, const char *name, mpv_format format)
{
    if (!g_mpv.observe_property)
        return MPV_ERROR_UNINITIALIZED;
    return g_mpv.observe_property(mpv, reply_userdata, name, format);
}

int mpv_set_option_string(mpv_handle *ctx, const char *name, const char *data)
{
    if (!g_mpv.set_option_string)
        return MPV_ERROR_UNINITIALIZED;
    return g_mpv.set_option_string(ctx, name, data);
}

int mpv_set_property(mpv_handle *ctx, const char *name, mpv_format format, void *data)
{
    if (!g_mpv.set_property)
        return MPV_ERROR_UNINITIALIZED;
    return g_mpv.set_property(ctx, name, format, data);
}

int mpv_set_property_string(mpv_handle *ctx, const char *name, const char *data)
{
    if (!g_mpv.set_property_string)
        return MPV_ERROR_UNINITIALIZED;
    return g_mpv.set_property_string(ctx, name, data);
}

void mpv_set_wakeup_callback(mpv_handle *ctx, void (*cb)(void *d), void *d)
{
    if (!g_mpv.set_wakeup_callback)
        return;
    g_mpv.set_wakeup_callback(ctx, cb, d);
}

void mpv_terminate_destroy(mpv_handle *ctx)
{
    if (!g_mpv.terminate_destroy)
        return;
    g_mpv.terminate_destroy(ctx);
}

mpv_event *mpv_wait_event(mpv_handle *ctx, double timeout)
{
    // Returns null rather than an event while the library is not loaded.
    if (!g_mpv.wait_event)
        return nullptr;
    return g_mpv.wait_event(ctx, timeout);
}

void mpv_wakeup(mpv_handle *ctx)
{
    if (!g_mpv.wakeup)
        return;
    g_mpv.wakeup(ctx);
}

} // extern "C"
