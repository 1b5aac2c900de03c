/*
 * Connects FTP sessions to the program's platform layer and status sink through one shared
 * environment object.
 */
#include "ftp/FTPProgram.h"

#include "ftp/FTPEnvironment.h"
#include "ftp/FTPStatusClass.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"

#include <algorithm>
#include <climits>

namespace {

class ProgramEnvironment final : public FTPEnvironment {
public:
    std::unique_ptr<FTPStatusSink> NewStatusSink(FTPSessionClass* session) override
    {
        return std::make_unique<FTPStatusClass>(session);
    }
    void LetOthersRun() override { Platform::YieldToNextThread(); }
    void ShowMessage(const QString& text) override { Platform::MsgBox(text); }
    // The limit is capped at INT_MAX before the cast to int, which could otherwise turn a large
    // value negative.
    qint64 ScaledMs(qint64 ms) const override { return Platform::scaledMs(int(std::min<qint64>(ms, INT_MAX))); }
};

}   // namespace

FTPEnvironment& programFtpEnvironment()
{
    static ProgramEnvironment environment;
    return environment;
}
