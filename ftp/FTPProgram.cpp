#include "ftp/FTPProgram.h"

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

}   // namespace

FTPEnvironment& programFtpEnvironment()
{
    static ProgramEnvironment environment;
    return environment;
}
