/*
 * Holds two pointers that the link code reaches through free functions; it owns neither object,
 * and installing simply replaces the previous pointer.
 */
#include "link/LinkServices.h"
#include "link/SerialEngine.h"

#include <stdexcept>

ActivityLog::~ActivityLog() = default;

namespace LinkServices {

namespace {
SerialPort* g_serial = nullptr;
ActivityLog* g_log = nullptr;
}   // namespace

SerialPort& serial()
{
    if (!g_serial)
        throw std::logic_error("No serial line is installed");
    return *g_serial;
}

void installSerial(SerialPort* port) { g_serial = port; }

void uninstallSerial(SerialPort* port)
{
    // A port that was already replaced can uninstall itself late without taking its successor
    // away.
    if (g_serial == port)
        g_serial = nullptr;
}

ActivityLog* log() { return g_log; }

void installLog(ActivityLog* log) { g_log = log; }

void uninstallLog(ActivityLog* log)
{
    if (g_log == log)
        g_log = nullptr;
}

void Write(const QByteArray& command) { SerialEngine::Write(serial(), command); }

}   // namespace LinkServices
