#include "link/Window1Api.h"
#include "link/Globals.h"
#include "link/SerialEngine.h"

#include <QDateTime>
#include <stdexcept>

namespace {
Window1Api* g_window = nullptr;
std::function<Window1Api*()> g_factory;
}

Window1Api::~Window1Api() { unregisterInstance(this); }

Window1Api& Window1Api::instance()
{
    if (!g_window && g_factory) {
        Window1Api* created = g_factory();
        if (!g_window)
            g_window = created;
    }
    if (!g_window)
        throw std::logic_error("The main window is not available");
    return *g_window;
}

Window1Api* Window1Api::existing() { return g_window; }

void Window1Api::setFactory(std::function<Window1Api*()> factory) { g_factory = std::move(factory); }

void Window1Api::registerInstance(Window1Api* window) { g_window = window; }

void Window1Api::unregisterInstance(Window1Api* window)
{
    if (g_window == window)
        g_window = nullptr;
}

void Window1Api::UpdateTimeStamp() { Globals::mTIMESTAMP = Globals::TimeStampText(QDateTime::currentDateTime()); }

void Window1Api::Write(const QByteArray& command) { SerialEngine::Write(Serial1(), command); }

bool Window1Api::SupportsTuneOnQsy() const { return Globals::m_dwMcuVersion >= 128; }
bool Window1Api::SupportsPowerStatusInitial() const { return Globals::m_dwMcuVersion >= 137; }
bool Window1Api::SupportsSleep() const { return Globals::m_dwMcuVersion >= 138; }
bool Window1Api::SupportsAutoFineTune() const { return Globals::m_dwMcuVersion >= 139; }
bool Window1Api::SupportsXCVRKey() const { return Globals::m_dwMcuVersion >= 178; }

bool Window1Api::HasRequiredFiles() const { return VersionedFilename::m_mstrPath != QLatin1String("-"); }
