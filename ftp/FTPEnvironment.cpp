/*
 * Holds the one environment pointer that Current() reads on each call, and the plain behaviour
 * used while none is installed.
 */
#include "ftp/FTPEnvironment.h"

#include "ftp/FTPStatusSink.h"

#include <QtDebug>

namespace {

FTPEnvironment* g_installed = nullptr;

}   // namespace

std::unique_ptr<FTPStatusSink> FTPEnvironment::NewStatusSink(FTPSessionClass* session)
{
    return std::make_unique<FTPStatusSink>(session);
}

void FTPEnvironment::ShowMessage(const QString& text) { qWarning("%s", qPrintable(text)); }

FTPEnvironment& FTPEnvironment::Current()
{
    static FTPEnvironment plain;
    return g_installed ? *g_installed : plain;
}

// Passing null brings the plain one back.
void FTPEnvironment::Install(FTPEnvironment* environment) { g_installed = environment; }
