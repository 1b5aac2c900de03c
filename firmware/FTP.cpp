#include "firmware/FTP.h"

#include "firmware/MCULoader.h"
#include "ftp/FTPSessionClass.h"
#include "ftp/FTPStatusClass.h"
#include "link/Globals.h"
#include "link/LinkText.h"
#include "link/Window1Api.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace FTP {

qint64 CommandPort = 21;
QPointer<FTPSessionClass> Session;
QString strFileName;

namespace {

// How many tries a newer firmware file gets before the run gives up on it.
constexpr int kTries = 3;

// The status sink of the module's sessions. Besides the program's log lines and flags it keeps
// the outcome of the operation waited for, so that a wait ends only on its own session's report;
// once the module has replaced the session, the sink reports nothing.
class RunStatus : public FTPStatusClass {
public:
    using FTPStatusClass::FTPStatusClass;

    bool Done = false;     // the operation waited for succeeded
    bool Failed = false;   // it failed
    QString Reason;        // why it failed: the session's error text
    bool Closed = false;   // the session has been replaced: silent from now on

    void Successful_FTP(const QString& text) override
    {
        if (Closed)
            return;
        Done = true;
        FTPStatusClass::Successful_FTP(text);
    }
    void Error_FTP(const QString& text) override
    {
        if (Closed)
            return;
        Failed = true;
        Reason = text;
        FTPStatusClass::Error_FTP(text);
    }
    void Response_FTP(const QString& text) override
    {
        if (!Closed)
            FTPStatusClass::Response_FTP(text);
    }
    void Status_FTP(const QString& text) override
    {
        if (!Closed)
            FTPStatusClass::Status_FTP(text);
    }
};

// The firmware file being fetched lands here first; it sits inside the firmware folder so that
// moving a checked file into place is one rename on one file system.
std::unique_ptr<QTemporaryDir> s_staging;

RunStatus* statusOf(FTPSessionClass* session)
{
    return session ? dynamic_cast<RunStatus*>(session->FTPStatusInstance.get()) : nullptr;
}

FTPSessionClass& currentSession()
{
    if (!Session)
        throw std::logic_error("FTP: no session; log on first");
    return *Session;
}

void clearFlags(RunStatus* status)
{
    Globals::FTPDone = false;
    Globals::FTPError = false;
    if (status) {
        status->Done = false;
        status->Failed = false;
        status->Reason.clear();
    }
}

// Starts one operation on the module's session and waits, letting events run, until that
// session reports how it ended. True on success.
bool runOperation(const std::function<void(FTPSessionClass&)>& start)
{
    FTPSessionClass& session = currentSession();
    const QPointer<FTPSessionClass> guard(&session);
    RunStatus* status = statusOf(&session);
    clearFlags(status);
    start(session);
    // No limit of its own: every operation ends, at the latest by the session's inactivity timer.
    do {
        Platform::DoEvents(5);
        Platform::YieldToNextThread();
    } while (guard && status && !status->Done && !status->Failed);
    return guard && status && !status->Failed;
}

// Closes the session for good: it sends nothing more and its late reports reach nobody.
void closeSession(FTPSessionClass* session)
{
    if (!session)
        return;
    if (RunStatus* status = statusOf(session))
        status->Closed = true;
    session->CancelFTPSession(QString());
    session->deleteLater();
}

// Sessions belong to the application object, but they must be gone while it still stands:
// closing a connection reaches for the network stack, which needs the application.
void deleteSessionsAtExit()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        for (FTPSessionClass* session : app->findChildren<FTPSessionClass*>(Qt::FindDirectChildrenOnly)) {
            if (RunStatus* status = statusOf(session))
                status->Closed = true;
            delete session;
        }
    }
}

void log(const QString& text) { Globals::SetStatusText(text, false); }

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// Set when the file chosen last can never pass its check, however often it is fetched.
bool s_cannotPass = false;

// Where the fetched firmware file is checked: the staging folder while there is one, else the
// firmware folder itself.
QString checkedPath(const QString& name)
{
    return QDir(s_staging ? s_staging->path() : Globals::m_FolderPath).filePath(name);
}

// Deletes a file that failed its check and says so.
void deleteRejected(const QString& path, const QString& name)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        log(QStringLiteral("Deleted file ") + quoted(name));
    else
        log(QStringLiteral("Delete failed on ") + quoted(name) + QStringLiteral(". Error ") + QString::number(errno)
            + QLatin1Char('.'));
}

}   // namespace

// ---- Blocking calls ------------------------------------------------------------------------------

bool FTPLogon()
{
    closeSession(Session);
    static const bool cleanupAdded = [] {
        qAddPostRoutine(deleteSessionsAtExit);
        return true;
    }();
    Q_UNUSED(cleanupAdded);
    auto* session = new FTPSessionClass;
    session->setParent(QCoreApplication::instance());
    Session = session;
    session->SetLoginInfo(FTPSessionClass::DefaultServerAddress(), QLatin1String(UserID),
                          FTPSessionClass::DefaultAnonymousPassword());
    session->FTPStatusInstance = std::make_unique<RunStatus>(session);
    session->SetTimeoutSeconds(TimeoutSeconds);
    session->CommandPort = CommandPort;
    return runOperation([](FTPSessionClass& s) { s.Logon(); });
}

bool FTPChangeDir(const QString& path)
{
    currentSession().SetServerDirectoryPathName(path);
    return runOperation([](FTPSessionClass& s) { s.ChangeDir(); });
}

QString FTPGetDirectory()
{
    const bool ok = runOperation([](FTPSessionClass& s) {
        s.UseNameList = true;
        s.GetDirList();
    });
    if (!ok)
        return QStringLiteral("ERROR");
    QString listing = currentSession().DirectoryFileList;
    listing.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    listing.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return listing;
}

bool FTPGetFile(const QString& name)
{
    FTPSessionClass& session = currentSession();
    Globals::FTPFile = name;
    while (session.GetFileCount() >= 0)
        session.GetNextFileName();   // a name left behind by an operation that never started
    session.AddFileName(name);
    return runOperation([](FTPSessionClass& s) { s.GetSingleFile(); });
}

void FTPLogoff()
{
    FTPSessionClass& session = currentSession();
    clearFlags(statusOf(&session));
    if (!session.IsLoggedOn() && session.FTPStatusInstance) {
        // The connection is gone already (a transfer stopped part-way gives it up): there is
        // nobody to log off from, and the run ends as every other run does.
        session.FTPStatusInstance->Successful_FTP(QStringLiteral("Logoff Complete."));
        return;
    }
    session.Logoff();
}

void ReportFailedFetch(const QString& name)
{
    const RunStatus* status = statusOf(Session);
    QString reason = status ? status->Reason : QString();
    if (reason.startsWith(QLatin1String("Error: ")))
        reason.remove(0, 7);   // the line says that already
    reason = reason.simplified();
    log(QStringLiteral("Could not copy ") + quoted(name) + QStringLiteral(" from Quorvane")
        + (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason));
}

// ---- The newest firmware on the server -------------------------------------------------------------

bool IsFirmwareName(const QString& name, const QString& prefix, const QString& extension)
{
    if (name.size() <= prefix.size() + extension.size() || !name.startsWith(prefix, Qt::CaseInsensitive)
        || !name.endsWith(extension, Qt::CaseInsensitive))
        return false;
    const QStringView version = QStringView(name).sliced(prefix.size(), name.size() - prefix.size() - extension.size());
    return std::all_of(version.begin(), version.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool FTPGetNewVersion(const QStringList& names, const QString& prefix, const QString& extension, qint64& count)
{
    QString best;
    double bestValue = 0;
    for (const QString& listed : names) {
        const QString name = listed.trimmed();
        if (IsFirmwareName(name, prefix, extension)) {
            const double value = LinkText::numericValue(
                name.mid(prefix.size(), name.size() - prefix.size() - extension.size()).toLatin1());
            if (value > bestValue) {
                bestValue = value;
                best = name;
            }
        }
        Platform::YieldToNextThread();
    }
    const double local = LinkText::numericValue(Window1Api::current().LocalFirmwareDigits().toLatin1());
    if (!(local < bestValue))
        return false;

    ++count;
    strFileName = best;
    FTPSessionClass& session = currentSession();
    if (!s_staging) {
        auto staging =
            std::make_unique<QTemporaryDir>(QDir(Globals::m_FolderPath).filePath(QStringLiteral(".incoming-XXXXXX")));
        if (!staging->isValid()) {
            Globals::SetStatusText(QStringLiteral("Error writing local file: ") + best, true);
            return false;
        }
        s_staging = std::move(staging);
    }
    const QString folder = session.GetLocalDirectoryPathName();
    session.SetLocalDirectoryPathName(s_staging->path() + QLatin1Char('/'));
    // A file larger than the loader takes is refused before it is fetched when the server says
    // how large it is, and otherwise as soon as more has arrived: a server that never stops
    // sending cannot fill the disk.
    session.MaxDownloadBytes = MCULoader::MaxFileSize;
    const bool arrived = FTPGetFile(best);
    if (Session == &session) {
        session.MaxDownloadBytes = -1;
        session.SetLocalDirectoryPathName(folder);
        if (const qint64 size = session.RefusedDownloadSize(); !arrived && size >= 0) {
            // Stopped part-way, the figure is only where it was stopped.
            log(session.RefusedDownloadPartWay() ? MCULoader::TooLargeReason(best)
                                                 : MCULoader::TooLargeReason(best, size));
            s_cannotPass = true;
        } else if (!arrived) {
            ReportFailedFetch(best);
        }
    }
    return arrived;
}

bool FTPHexVerify()
{
    const QString name = strFileName;
    const QString path = checkedPath(name);
    const QString target = QDir(Globals::m_FolderPath).filePath(name);
    s_cannotPass = MCULoader::TooLarge(QFileInfo(path).size());   // the check says why
    if (MCULoader::VerifyImage(path)) {
        Globals::SetStatusText(quoted(name) + QStringLiteral(" verification succeeded"), true);
        if (path == target)
            return true;
        // rename() puts the whole file in place in one step, over an older file of that name.
        if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0)
            return true;
        log(QStringLiteral("Unable to move ") + quoted(name) + QStringLiteral(" into the firmware folder. Error ")
            + QString::number(errno) + QLatin1Char('.'));
        QFile::remove(path);
        return false;
    }
    log(quoted(name) + QStringLiteral(" verification failed"));
    deleteRejected(path, name);
    return false;
}

bool FTPGetNewHexVersion(const QStringList& names, const QString& prefix, qint64& count)
{
    const auto removeStaging = qScopeGuard([] { s_staging.reset(); });
    bool arrived = false;
    s_cannotPass = false;
    for (int failed = 0;;) {
        if (!FTPGetNewVersion(names, prefix, QStringLiteral(".hex"), count))
            break;
        if (FTPHexVerify()) {
            arrived = true;
            break;
        }
        if (++failed == kTries || s_cannotPass) {
            log(QStringLiteral("Unable to copy file ") + quoted(strFileName));
            break;
        }
        Platform::YieldToNextThread();
    }
    return arrived;
}

}   // namespace FTP
