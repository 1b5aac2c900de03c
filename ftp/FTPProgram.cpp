// The FTP client inside this program: sessions report through the program's status sink, let the
// cooperative threads run between reply lines and show their messages in message boxes. Installed
// before main() runs; the `ftp` library makes every executable that links it keep this file (see
// ftp/CMakeLists.txt).

#include "ftp/FTPEnvironment.h"
#include "ftp/FTPStatusClass.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"

namespace {

class ProgramEnvironment final : public FTPEnvironment {
public:
    std::unique_ptr<FTPStatusSink> NewStatusSink(FTPSessionClass* session) override
    {
        return std::make_unique<FTPStatusClass>(session);
    }
    void LetOthersRun() override { Platform::YieldToNextThread(); }
    void ShowMessage(const QString& text) override { Platform::MsgBox(text); }
};

ProgramEnvironment g_environment;
const bool g_installed = (FTPEnvironment::Install(&g_environment), true);

} // namespace

// Named by the `ftp` library's link option, so that the linker keeps this file in every executable.
extern "C" void wqp_ftp_program_environment() {}
