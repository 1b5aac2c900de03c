// Reading the server's replies: what arrived on the control connection is taken within its bounds,
// cut into lines, each line judged by its form and handed to the step machine of the running
// operation, in order and never inside the handling of another; and the time limits of an
// operation: the inactivity limit, and the time the replies to one command may take.

#include "ftp/FTPSessionEngine.h"

#include "ftp/FTPEnvironment.h"

#include <QScopeGuard>

#include <algorithm>
#include <limits>

namespace {

const char kLocalReply[] = "200 NOOP command successful.";
const char kTimedOut[] = "Error: The connection timed out. Ending session.";

}   // namespace

// ---- Receiving -----------------------------------------------------------------------------------

void FTPSessionEngine::TakeReceived()
{
    if (!Session.CommandSocket)
        return;
    const qint64 room = FTPSessionClass::MaxBufferedBytes - Session.Buffer.size();
    if (room > 0 && Session.CommandSocket->bytesAvailable() > 0)
        Session.Buffer += Session.CommandSocket->read(room);
}

bool FTPSessionEngine::ReplyLineTooLong()
{
    const QByteArray& buffer = Session.Buffer;
    qsizetype length = buffer.indexOf('\n');
    if (length < 0)
        length = buffer.size();
    if (length > 0 && buffer.at(length - 1) == '\r')
        --length;
    if (length <= FTPSessionClass::MaxReplyLineBytes)
        return false;
    // No FTP reply is that long: whatever the server is doing, nothing it sends can be trusted.
    DistrustServer(QStringLiteral("Error: The server sent a reply line longer than %1 bytes.")
                       .arg(FTPSessionClass::MaxReplyLineBytes));
    return true;
}

bool FTPSessionEngine::ReplyTooLong()
{
    if (m_RepliesSinceCommand > FTPSessionClass::MaxRepliesPerCommand) {
        DistrustServer(QStringLiteral("Error: The server sent more than %1 replies to one command.")
                           .arg(FTPSessionClass::MaxRepliesPerCommand));
        return true;
    }
    // Checked before the line joins the reply: a reply stays within both bounds.
    if (m_ReplyLineCount >= FTPSessionClass::MaxReplyLines) {
        DistrustServer(
            QStringLiteral("Error: The server sent a reply longer than %1 lines.").arg(FTPSessionClass::MaxReplyLines));
        return true;
    }
    if (m_ReplyBytes > FTPSessionClass::MaxReplyBytes) {
        DistrustServer(
            QStringLiteral("Error: The server sent a reply longer than %1 bytes.").arg(FTPSessionClass::MaxReplyBytes));
        return true;
    }
    return false;
}

void FTPSessionEngine::DistrustServer(const QString& text)
{
    if (m_OperationRunning)
        EndWithError(text, true);
    else
        AbandonConnection();   // the next operation finds "Connection Lost."
}

bool FTPSessionEngine::HoldReplies()
{
    if (m_Pumping)
        return false;   // the loop that runs this takes them in turn anyway
    m_Pumping = true;
    return true;
}

void FTPSessionEngine::ReleaseReplies()
{
    m_Pumping = false;
    // A reply that arrived meanwhile gave its one signal to a held loop: it is taken now.
    Pump();
}

void FTPSessionEngine::Post(std::function<void()> action)
{
    m_Deferred.append(std::move(action));
    Pump();
}

void FTPSessionEngine::Pump()
{
    if (m_Pumping)
        return;   // the running loop below takes it in turn
    QPointer<FTPSessionClass> self(&Session);
    m_Pumping = true;
    // The time spent here handling what arrived is ours, not the server's: the replies' time
    // limit moves on by as much.
    m_HandlingSinceNs = m_Clock.nsecsElapsed();
    auto release = qScopeGuard([self] {
        if (!self)
            return;
        FTPSessionEngine& engine = *self->m_Engine;
        engine.m_Pumping = false;
        if (engine.m_ReplyDeadlineNs >= 0)
            engine.m_ReplyDeadlineNs += engine.m_Clock.nsecsElapsed() - engine.m_HandlingSinceNs;
        engine.m_HandlingSinceNs = -1;
    });
    for (;;) {
        TakeReceived();
        if (ReplyLineTooLong())
            return;
        if (Session.Buffer.contains('\n')) {
            Session.ParseCommandBuffer();
            if (!self)
                return;
            FTPEnvironment::Current().LetOthersRun();   // a long burst of lines does not hold up the others
            if (!self)
                return;
            continue;
        }
        if (!m_Deferred.isEmpty()) {
            const std::function<void()> action = m_Deferred.takeFirst();
            action();
            if (!self)
                return;
            continue;
        }
        break;
    }
}

void FTPSessionClass::ParseCommandBuffer()
{
    // Reply lines end with CR LF; some servers send LF alone, which every other client takes too.
    const qsizetype at = Buffer.indexOf('\n');
    if (at < 0)
        return;
    FTPSessionEngine& engine = *m_Engine;
    ResetConnectionTimer();   // every line shows that the server is alive
    if (engine.m_MultiLineCode.isEmpty()) {
        // A new reply starts (or a stray line comes, which counts as one).
        engine.m_ReplyLines.clear();
        engine.m_ReplyLineCount = 0;
        engine.m_ReplyBytes = 0;
        ++engine.m_RepliesSinceCommand;
    }
    engine.m_ReplyBytes += at + 1;
    if (engine.ReplyTooLong())
        return;
    ++engine.m_ReplyLineCount;
    QByteArray raw = Buffer.left(at);
    Buffer.remove(0, at + 1);
    if (raw.endsWith('\r'))
        raw.chop(1);
    const QString line = engine.DecodeServerText(raw);
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const qint64 code = NumericValue(blank < 0 ? line : line.left(blank));

    // RFC 959: "123-" opens a multi-line reply, which ends with the line that starts "123 " (or
    // is "123" alone). The lines between may hold anything, and are not judged.
    using Form = FTPSessionEngine::LineForm;
    Form form = Form::Stray;
    if (!engine.m_MultiLineCode.isEmpty()) {
        if (raw.startsWith(engine.m_MultiLineCode) && FTPSessionEngine::HasFinalForm(line)) {
            form = Form::Final;
            engine.m_MultiLineCode.clear();
        }
    } else {
        form = FTPSessionEngine::FormOutsideReply(raw);
        if (form == Form::Opening)
            engine.m_MultiLineCode = raw.left(3);
        else if (form != Form::Final && !raw.isEmpty() && engine.SameStep(FTPStepName::Quit))
            form = Form::Final;   // after "QUIT" whatever the server says is its goodbye
    }
    if (form == Form::Final && code >= 200)
        engine.m_ReplyOutstanding = false;
    if (engine.m_ReplyLines.size() < FTPSessionEngine::KeptReplyLines)
        engine.m_ReplyLines.append(line);

    if (FTPStatusInstance) {
        QPointer<FTPSessionClass> self(this);
        FTPStatusInstance->Session = this;
        FTPStatusInstance->Response_FTP(line);
        if (!self)
            return;
    }
    if (form == Form::Misshapen) {
        // Taken for a stray line, it would leave the operation waiting for the inactivity limit;
        // taken for a reply, it could be read as another one. The server is out of step either way.
        // A tab may be what makes the line no reply ("226<tab>done"): it is marked, not blanked.
        engine.DistrustServer(QStringLiteral("Error: The server sent a line that is no FTP reply: ")
                              + ShownServerLines(line, QChar::ReplacementCharacter));
        return;
    }
    if (form == Form::Final && engine.m_OperationRunning)
        engine.Dispatch(line, code);
}

void FTPSessionClass::ParseCommandBuffer(qint64 code)
{
    if (!m_Engine->m_OperationRunning)
        return;
    ResetConnectionTimer();
    m_Engine->Dispatch(QStringLiteral("x     "), code);
}

void FTPSessionEngine::FeedLocalReply()
{
    if (!m_OperationRunning)
        return;
    Session.ResetConnectionTimer();
    Dispatch(QLatin1String(kLocalReply), 200);
}

void FTPSessionEngine::Dispatch(const QString& line, qint64 code)
{
    if (const StepMachine machine = StepMachineFor(Session.FTPSessionType))
        (this->*machine)(line, code);
}

FTPSessionEngine::StepMachine FTPSessionEngine::StepMachineFor(const QString& sessionType)
{
    namespace T = FTPSessionTypeName;
    // One row per operation name.
    static const struct {
        const char* name;
        StepMachine machine;
    } table[] = {
        {T::Logon, &FTPSessionEngine::ExecuteLogonSteps},
        {T::Logoff, &FTPSessionEngine::ExecuteLogoffSteps},
        {T::ChangeDir, &FTPSessionEngine::ExecuteChangeDirSteps},
        {T::ParentDir, &FTPSessionEngine::ExecuteParentDirSteps},
        {T::GetWorkingDir, &FTPSessionEngine::ExecuteGetWorkingDirSteps},
        {T::GetDirListImmediate, &FTPSessionEngine::ExecuteGetDirListImmediateSteps},
        {T::GetSingleFile, &FTPSessionEngine::ExecuteGetSingleFileSteps},
        {T::RestartGetSingleFile, &FTPSessionEngine::ExecuteRestartGetSingleFileSteps},
        {T::GetStatus, &FTPSessionEngine::ExecuteStatusSteps},
        {T::GetSystemInfo, &FTPSessionEngine::ExecuteSystemInfoSteps},
        {T::GetDirList, &FTPSessionEngine::ExecuteGetDirListSteps},
        {T::GetFile, &FTPSessionEngine::ExecuteGetFileSteps},
        {T::GetDirImmediate, &FTPSessionEngine::ExecuteGetDirImmediateSteps},
        {T::GetDir, &FTPSessionEngine::ExecuteGetDirSteps},
        {T::PutSingleFile, &FTPSessionEngine::ExecutePutSingleFileSteps},
        {T::RestartPutSingleFile, &FTPSessionEngine::ExecuteRestartPutSingleFileSteps},
        {T::PutFile, &FTPSessionEngine::ExecutePutFileSteps},
        {T::PutDirImmediate, &FTPSessionEngine::ExecutePutDirImmediateSteps},
        {T::PutDir, &FTPSessionEngine::ExecutePutDirSteps},
        {T::MakeDir, &FTPSessionEngine::ExecuteMakeDirSteps},
        {T::RemoveDir, &FTPSessionEngine::ExecuteRemoveDirSteps},
        {T::ChmodSingleFile, &FTPSessionEngine::ExecuteChmodSingleFileSteps},
        {T::SITECommand, &FTPSessionEngine::ExecuteSITESteps},
        {T::DirectCommand, &FTPSessionEngine::ExecuteDirectCommandSteps},
        {T::AbortTransfer, &FTPSessionEngine::ExecuteAbortTransferSteps},
        {T::DeleteSingleFile, &FTPSessionEngine::ExecuteDeleteSingleFileSteps},
        {T::RenameSingleFile, &FTPSessionEngine::ExecuteRenameSingleFileSteps},
        {T::DeleteFile, &FTPSessionEngine::ExecuteDeleteFileSteps},
        {T::RenameFile, &FTPSessionEngine::ExecuteRenameFileSteps},
        {T::DeleteDirImmediate, &FTPSessionEngine::ExecuteDeleteDirImmediateSteps},
        {T::DeleteDir, &FTPSessionEngine::ExecuteDeleteDirSteps},
    };
    for (const auto& entry : table) {
        if (sessionType.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.machine;
    }
    return nullptr;
}

// ---- Time limits ---------------------------------------------------------------------------------

void FTPSessionClass::ResetConnectionTimer()
{
    if (!m_Engine->m_OperationRunning)
        return;   // only a running operation can stall
    if (!ConnectionTimer)
        ConnectionTimer = new FTPConnectionTimer(this);
    // Every command, reply line and data event lands here, a dozen times for each file of a
    // tree: the time is noted, and the timer, once running, is left to find at its end how long
    // it has really been quiet (CheckTimeLimits).
    m_Engine->m_LastActivity.start();
    const int limit = FTPTimerMs(Timeout);
    if (ConnectionTimer->isActive() && m_Engine->m_ArmedTimeout == limit)
        return;
    m_Engine->m_ArmedTimeout = limit;
    ConnectionTimer->setSingleShot(true);
    ConnectionTimer->start(limit);
}

void FTPSessionEngine::TimerExpired()
{
    // In turn with the reply lines: a line that has arrived is handled before the limits are judged.
    Post([this] { CheckTimeLimits(); });
}

void FTPSessionEngine::CheckTimeLimits()
{
    if (!m_OperationRunning || !Session.ConnectionTimer)
        return;
    if (ReplyOverdue()) {
        // Lines that keep coming re-arm the inactivity limit; this one they do not.
        EndWithError(QStringLiteral("Error: The server did not complete its answer within %1 seconds.")
                         .arg(std::max<qint64>(FTPSessionClass::MaxReplySeconds, (Session.Timeout + 999) / 1000)),
                     true);
        return;
    }
    // Armed for what is left of the limit since the last activity, when there was any.
    const qint64 quiet = m_LastActivity.isValid() ? m_LastActivity.elapsed() : qint64(m_ArmedTimeout);
    if (quiet >= m_ArmedTimeout) {
        EndWithError(QLatin1String(kTimedOut), true);
        return;
    }
    qint64 wait = m_ArmedTimeout - quiet;
    if (m_ReplyDeadlineNs >= 0)
        wait = std::min(wait, std::max<qint64>(1, ReplyTimeLeftMs()));
    Session.ConnectionTimer->start(FTPTimerMs(wait));
}

qint64 FTPSessionEngine::ReplyBoundMs() const
{
    return std::max(FTPEnvironment::Current().ScaledMs(FTPSessionClass::MaxReplySeconds * 1000), Session.Timeout);
}

void FTPSessionEngine::RestartReplyClock() { m_ReplyDeadlineNs = m_Clock.nsecsElapsed() + ReplyBoundMs() * 1000000; }

void FTPSessionEngine::DataActivity()
{
    RestartReplyClock();
    Session.ResetConnectionTimer();
}

qint64 FTPSessionEngine::ReplyTimeLeftMs() const
{
    if (m_ReplyDeadlineNs < 0)
        return std::numeric_limits<qint64>::max();
    const qint64 now = m_Clock.nsecsElapsed();
    // While what arrived is being handled, the time limit moves on with the time (Pump).
    const qint64 deadline = m_ReplyDeadlineNs + (m_HandlingSinceNs >= 0 ? now - m_HandlingSinceNs : 0);
    return (deadline - now) / 1000000;
}
