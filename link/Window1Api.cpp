/*
 * Keeps a bare, unowned pointer to the registered window; without one, callers share a single
 * static object built from the base class.
 */
#include "link/Window1Api.h"

namespace {
Window1Api* g_window = nullptr;
}

Window1Api::~Window1Api() { unregisterInstance(this); }

Window1Api* Window1Api::existing() { return g_window; }

Window1Api& Window1Api::current()
{
    static Window1Api defaults;
    return g_window ? *g_window : defaults;
}

void Window1Api::registerInstance(Window1Api* window) { g_window = window; }

void Window1Api::unregisterInstance(Window1Api* window)
{
    // A replaced window, or the defaults object at exit, must not clear a newer registration.
    if (g_window == window)
        g_window = nullptr;
}
