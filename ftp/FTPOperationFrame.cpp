// The frame every step machine runs in: the reply-line filters, the endings, the starters of
// logged-on operations and full sessions, the log-on steps they share and the "QUIT" that ends a
// full session.

#include "ftp/FTPSessionEngine.h"

#include "ftp/FTPDataSocket.h"

// ---- Reply lines and endings ---------------------------------------------------------------------

bool FTPSessionEngine::HasFinalForm(const QString& line)
{
    // "250 Okay." or a bare "250": both end a reply.
    return line.size() == 3 || (line.size() > 3 && line.at(3) == QLatin1Char(' '));
}

FTPSessionEngine::LineForm FTPSessionEngine::FormOutsideReply(const QByteArray& line)
{
    const auto digitsAt = [&line](qsizetype at) {
        if (line.size() < at + 3)
            return false;
        for (qsizetype i = at; i < at + 3; ++i) {
            if (line.at(i) < '0' || line.at(i) > '9')
                return false;
        }
        return true;
    };
    if (digitsAt(0)) {
        if (line.size() == 3 || line.at(3) == ' ')
            return LineForm::Final;
        return line.at(3) == '-' ? LineForm::Opening : LineForm::Misshapen;
    }
    qsizetype blanks = 0;
    while (blanks < line.size() && (line.at(blanks) == ' ' || line.at(blanks) == '\t'))
        ++blanks;
    return blanks > 0 && digitsAt(blanks) ? LineForm::Misshapen : LineForm::Stray;
}

bool FTPSessionEngine::PassesBlankTest(const QString& line)
{
    return !line.isEmpty() && line.at(0) != QLatin1Char(' ') && HasFinalForm(line);
}

bool FTPSessionEngine::PassesDashTest(const QString& line)
{
    return !line.isEmpty() && line.at(0) != QLatin1Char(' ') && !(line.size() >= 4 && line.at(3) == QLatin1Char('-'));
}

bool FTPSessionEngine::SameStep(const char* step) const
{
    return Session.CurrentFTPStep.compare(QLatin1String(step), Qt::CaseInsensitive) == 0;
}

QString FTPSessionEngine::QuotedPath(const QString& line)
{
    const qsizetype first = line.indexOf(QLatin1Char('"'));
    if (first < 0)
        return QString();
    const qsizetype second = line.indexOf(QLatin1Char('"'), first + 1);
    return second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1);
}

QString FTPSessionEngine::ErrorText(const QString& line) const
{
    // What else the server has sent follows on lines of its own, its first lines only: a server
    // that floods the connection does not flood the log. The text never ends with a line end.
    QString rest = BufferText();
    const auto chopLineEnds = [](QString& text) {
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
    };
    chopLineEnds(rest);
    const QString text = QStringLiteral("Error: ") + FTPSessionClass::ShownServerLines(line);
    if (rest.isEmpty())
        return text;
    // The first lines as they came, within both bounds; a line longer than the room is not shown.
    qsizetype cut = 0;
    qsizetype shown = 0;
    while (shown < ErrorTextLines && cut < rest.size()) {
        qsizetype next = rest.indexOf(QLatin1Char('\n'), cut);
        next = next < 0 ? rest.size() : next + 1;
        if (next > ErrorTextChars)
            break;
        cut = next;
        ++shown;
    }
    if (cut == rest.size())
        return text + QLatin1Char('\n') + FTPSessionClass::ShownServerLines(rest);
    const qsizetype more = rest.count(QLatin1Char('\n'), Qt::CaseSensitive) + 1 - shown;
    QString first = rest.left(cut);
    chopLineEnds(first);
    return text + (first.isEmpty() ? QString() : QLatin1Char('\n') + FTPSessionClass::ShownServerLines(first))
           + QStringLiteral("\n(and %1 more lines)").arg(more);
}

void FTPSessionEngine::ErrorEnding(const QString& line, qint64 code)
{
    const QString text = ErrorText(line);
    // A refusal of the command just sent leaves the conversation in step; any other surprise is
    // a protocol error after which no later reply can be trusted.
    const bool refusal = code >= 400 && code <= 599;
    EndWithError(text, !refusal || m_ReplyOutstanding);
}

void FTPSessionEngine::StrayStepEnding()
{
    EndWithError(QStringLiteral("Unknown error during (") + Session.CurrentFTPStep + QStringLiteral(")."), true);
}

void FTPSessionEngine::SucceedOperation(const QString& text)
{
    FinishOperation();
    if (Session.FTPStatusInstance)
        Session.FTPStatusInstance->Successful_FTP(text);
}

// ---- Starters ------------------------------------------------------------------------------------

bool FTPSessionEngine::StartLoggedOnOperation(const char* type, const QString& firstStep, const QString& firstCommand,
                                              const QString& statusText)
{
    if (!SocketsActive())
        return false;
    Session.FTPSessionType = QLatin1String(type);
    Session.NT = false;
    // Set up before the first step: its reports let events run, and a reply handled meanwhile
    // must find the operation in place.
    Session.Buffer.clear();
    m_MultiLineCode.clear();
    Session.IgnoreCancel = true;
    m_WaitingForTransferEnd = false;
    m_OperationRunning = true;
    RestartReplyClock();
    Session.ResetConnectionTimer();
    Session.NextFTPStep(firstStep, firstCommand, statusText);
    return true;
}

void FTPSessionEngine::OpenControlConnection(const char* type, const QString& statusText, bool ignoreCancel)
{
    Session.FTPSessionType = QLatin1String(type);
    Session.NT = false;
    Session.Buffer.clear();
    m_MultiLineCode.clear();
    Session.IgnoreCancel = ignoreCancel;
    m_LoggedOn = false;
    m_DataProtection = false;
    m_WaitingForTransferEnd = false;
    m_TlsHandshaking = false;
    m_TlsTimer->stop();
    m_ReplyLines.clear();
    m_ReplyLineCount = 0;
    m_RepliesSinceCommand = 0;
    if (m_Utf8Session) {
        // UTF-8 names were this server's choice for its last connection, not a setting.
        Session.ServerTextEncoding = m_EncodingBeforeUtf8;
        m_Utf8Session = false;
    }
    // The connections of an operation still running are replaced; it is not reported as ended.
    ReplaceSockets();
    if (Session.FTPS)
        Session.CommandSocket->setSslConfiguration(TlsConfiguration());
    m_OperationRunning = true;
    m_ReplyOutstanding = true;   // the server owes its greeting
    RestartReplyClock();
    Session.ResetConnectionTimer();
    if (!Session.NextFTPStep(FTPStepName::Connect, QString(), statusText))
        return;
    if (Session.CommandSocket)
        Session.CommandSocket->connectToHost(Session.ServerAddress, quint16(Session.CommandPort));
}

// ---- Log-on ---------------------------------------------------------------------------------------

bool FTPSessionEngine::LogonSteps(const QString& line, qint64 code, bool changeDirectory,
                                  const std::function<void()>& loggedOn)
{
    const auto sendUser = [this] {
        Session.NextFTPStep(FTPStepName::User, QStringLiteral("USER ") + Session.ServerUserID,
                            QStringLiteral("Send UserID"));
    };
    const auto afterLogon = [this, changeDirectory, &loggedOn] {
        if (changeDirectory && !Session.GetServerDirectoryPathName().isEmpty()) {
            Session.NextFTPStep(FTPStepName::Cwd, QStringLiteral("CWD ") + Session.GetServerDirectoryPathName(),
                                QStringLiteral("Change directory to: ") + Session.GetServerDirectoryPathName());
        } else {
            loggedOn();
        }
    };
    if (SameStep(FTPStepName::Connect)) {
        if (code != 220 && code != 530) {
            ErrorEnding(line, code);
            return true;
        }
        if (line.contains(QLatin1String("Microsoft"), Qt::CaseInsensitive))
            Session.NT = true;
        SendLogonStart();
    } else if (SameStep(FTPStepName::Auth)) {
        if (code != 234) {
            ErrorEnding(line, code);
            return true;
        }
        if (!m_TlsHandshaking && Session.CommandSocket)
            StartControlTls();   // the end of the handshake sends "PBSZ 0"
    } else if (SameStep(FTPStepName::Pbsz)) {
        if (code != 200) {
            ErrorEnding(line, code);
            return true;
        }
        Session.NextFTPStep(FTPStepName::Prot, QStringLiteral("PROT P"), QStringLiteral("Sending PROT"));
    } else if (SameStep(FTPStepName::Prot)) {
        // Without "PROT P" the data would travel in the clear: a refusal ends the log-on.
        if (code != 200) {
            ErrorEnding(line, code);
            return true;
        }
        m_DataProtection = true;
        sendUser();
    } else if (SameStep(FTPStepName::User)) {
        // 230 to "USER": the server logs this user on without a password.
        if (code == 230) {
            EnterFeatures();
            return true;
        }
        if (code != 331) {
            ErrorEnding(line, code);
            return true;
        }
        Session.NextFTPStep(FTPStepName::Pass, QStringLiteral("PASS ") + Session.ServerPassword,
                            QStringLiteral("Send Password"));
    } else if (SameStep(FTPStepName::Pass)) {
        if (code != 230) {
            ErrorEnding(line, code);
            return true;
        }
        EnterFeatures();
    } else if (SameStep(FTPStepName::Feat)) {
        // Whatever the answer, the log-on goes on; only a listed UTF8 feature changes anything.
        if (code == 211 && ListsFeature(m_ReplyLines, QStringLiteral("UTF8"))) {
            Session.NextFTPStep(FTPStepName::Opts, QStringLiteral("OPTS UTF8 ON"),
                                QStringLiteral("Switch names to UTF-8"));
            return true;
        }
        afterLogon();
    } else if (SameStep(FTPStepName::Opts)) {
        // RFC 2640: a server that lists UTF8 uses UTF-8 names whether or not it takes the
        // option (some answer it 501 and still do).
        UseUtf8ForThisSession();
        afterLogon();
    } else if (changeDirectory && SameStep(FTPStepName::Cwd)) {
        if (code != 250) {
            ErrorEnding(line, code);
            return true;
        }
        loggedOn();
    } else {
        return false;
    }
    return true;
}

void FTPSessionEngine::EnterFeatures()
{
    m_LoggedOn = true;
    Session.NextFTPStep(FTPStepName::Feat, QStringLiteral("FEAT"), QStringLiteral("Ask for the server's features"));
}

bool FTPSessionEngine::ListsFeature(const QStringList& reply, const QString& feature)
{
    // RFC 2389: each feature line starts with one blank, then the feature's name and its options.
    for (const QString& line : reply) {
        if (!line.startsWith(QLatin1Char(' ')))
            continue;
        const QString name = line.trimmed().section(QLatin1Char(' '), 0, 0);
        if (name.compare(feature, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void FTPSessionEngine::UseUtf8ForThisSession()
{
    if (!m_Utf8Session) {
        m_EncodingBeforeUtf8 = Session.ServerTextEncoding;
        m_Utf8Session = true;
    }
    Session.ServerTextEncoding = QStringConverter::Utf8;
}

void FTPSessionEngine::SendLogonStart()
{
    if (Session.FTPS)
        Session.NextFTPStep(FTPStepName::Auth, QStringLiteral("AUTH TLS"), QStringLiteral("\"Sending AUTH\""));
    else
        Session.NextFTPStep(FTPStepName::User, QStringLiteral("USER ") + Session.ServerUserID,
                            QStringLiteral("Send UserID"));
}

// ---- The end of a full session -------------------------------------------------------------------

void FTPSessionEngine::EnterQuit()
{
    Session.NextFTPStep(FTPStepName::Quit, QStringLiteral("QUIT"), QStringLiteral("FTP Session Complete."));
}

void FTPSessionEngine::QuitEnding(const QString& successText)
{
    // The work is done whatever the server says to "QUIT".
    TakeReceived();
    m_LoggedOn = false;
    Session.EndFTPSession(successText);
}
