// The delete of a whole server directory tree, on a logged-on session and as a full session, and
// the walk over the remote directories that both share.
//
// The walk deletes only what lies inside the directory it was given:
// - only an absolute directory other than the root is taken, before anything is sent (TreeTop);
// - it enters every directory itself and goes on only when the server's "PWD" names exactly the
//   path the walk expects (letter case counts); any other answer stops it with an error;
// - paths are built from that directory and names as listed; a listed name that could reach
//   elsewhere ("..", a "/" inside it) stops it; links are deleted like files and never entered;
// - a directory's entries are used only once its listing is complete (the final reply and the
//   end of the data connection).

#include "ftp/FTPSessionEngine.h"

#include "ftp/FTPDataSocket.h"

namespace {

namespace T = FTPSessionTypeName;

QString quoted(const QString& path) { return QLatin1Char('"') + FTPSessionClass::ShownName(path) + QLatin1Char('"'); }

}   // namespace

QString FTPSessionEngine::TreeTop(const QString& path, const QString& verb, QString* refusal)
{
    refusal->clear();
    if (path.isEmpty()) {
        *refusal = QStringLiteral("Error: No directory was named to ") + verb + QLatin1Char('.');
        return QString();
    }
    if (!path.startsWith(QLatin1Char('/'))) {
        *refusal = QStringLiteral("Error: The directory to ") + verb
                   + QStringLiteral(" must be named by its absolute path, not ") + quoted(path) + QLatin1Char('.');
        return QString();
    }
    // A trailing "/", a "//" or a "/./" names the same directory; the walk compares the server's
    // paths with its own, so it starts from the plain form.
    QStringList names;
    for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            *refusal = QStringLiteral("Error: The directory to ") + verb
                       + QStringLiteral(" must be named without \"..\", not ") + quoted(path) + QLatin1Char('.');
            return QString();
        }
        names.append(name);
    }
    if (names.isEmpty()) {
        *refusal = verb == QLatin1String("delete")
                       ? QStringLiteral("Error: The root directory is never deleted.")
                       : QStringLiteral("Error: The root directory is never ") + verb + QStringLiteral("ed as a tree.");
        return QString();
    }
    return QLatin1Char('/') + names.join(QLatin1Char('/'));
}

// ---- Starters ----------------------------------------------------------------------------------------

void FTPSessionEngine::StartDeleteWalk()
{
    Session.DirList.clear();
    Session.DirList.append(FTPDirectoryClass(Session.DeleteDirectory, QString()));
    Session.CurrentDirectoryIndex = 0;
    Session.CurrentWorkingDirectory.clear();
    m_UnusableNames.clear();
    m_WalkExpected = Session.DeleteDirectory;
}

void FTPSessionClass::DeleteDir()
{
    QString refusal;
    DeleteDirectory = FTPSessionEngine::TreeTop(GetServerDirectoryPathName(), QStringLiteral("delete"), &refusal);
    if (!refusal.isEmpty()) {
        m_Engine->RefuseOperation(T::DeleteDirImmediate, refusal);
        return;
    }
    if (!m_Engine->SocketsActive())
        return;
    m_Engine->StartDeleteWalk();
    m_Engine->StartLoggedOnOperation(T::DeleteDirImmediate, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionClass::StartDeleteDir()
{
    QString refusal;
    DeleteDirectory = FTPSessionEngine::TreeTop(GetServerDirectoryPathName(), QStringLiteral("delete"), &refusal);
    if (!refusal.isEmpty()) {
        m_Engine->RefuseOperation(T::DeleteDir, refusal);
        return;
    }
    m_Engine->StartDeleteWalk();
    m_Engine->OpenControlConnection(T::DeleteDir, QStringLiteral("Start Delete Directory Sequence"), false);
}

// ---- Step machines -----------------------------------------------------------------------------------

void FTPSessionEngine::ExecuteDeleteDirImmediateSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    if (SameStep(FTPStepName::Start)) {
        OpenDataConnection();
        return;
    }
    if (!TreeDeleteSteps(line, code, false))
        StrayStepEnding();
}

void FTPSessionEngine::ExecuteDeleteDirSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    // The log-on, "TYPE A" and the top directory's data connection; the walk enters it itself.
    if (LogonAndAsciiSteps(line, code, false))
        return;
    if (TreeDeleteSteps(line, code, true))
        return;
    if (SameStep(FTPStepName::Quit))
        QuitEnding(QStringLiteral("The directory has been deleted."));
    else
        StrayStepEnding();
}

// ---- The walk ----------------------------------------------------------------------------------------

void FTPSessionEngine::EnterWalkDirectory(const QString& path)
{
    m_WalkExpected = path;
    Session.NextFTPStep(FTPStepName::Cwd, QStringLiteral("CWD ") + path,
                        QStringLiteral("Change directory to: ") + path);
}

bool FTPSessionEngine::DeleteWalkAt(const QString& reported)
{
    if (reported == m_WalkExpected) {
        Session.CurrentWorkingDirectory = reported;
        return true;
    }
    Session.EndFTPSession(QStringLiteral("Error: The server reported the directory ") + quoted(reported)
                          + QStringLiteral(" where ") + quoted(m_WalkExpected)
                          + QStringLiteral(" was expected; nothing more is deleted."));
    return false;
}

qint64 FTPSessionEngine::DeleteWalkNode()
{
    const qint64 index = Session.GetCurrentDirectoryIndex(Session.CurrentWorkingDirectory);
    if (index < 0) {
        Session.EndFTPSession(QStringLiteral("Error: The directory ") + quoted(Session.CurrentWorkingDirectory)
                              + QStringLiteral(" is not part of the tree being deleted; nothing more is deleted."));
        return -1;
    }
    Session.CurrentDirectoryIndex = index;
    return index;
}

bool FTPSessionEngine::TreeDeleteSteps(const QString& line, qint64 code, bool session)
{
    // The top directory's data connection is up: enter it. The same for a subdirectory ("NEXTPASV" ...).
    if (DataConnectionSteps(line, code, [this] { EnterWalkDirectory(Session.DeleteDirectory); }))
        return true;
    if (DataConnectionSteps(
            line, code, [this] { EnterWalkDirectory(Session.CurrentWorkingDirectory); }, FTPStepName::NextData))
        return true;

    const auto askWhere = [this](const char* step) {
        Session.NextFTPStep(QLatin1String(step), QStringLiteral("PWD"),
                            QStringLiteral("Get working directory for ") + m_WalkExpected);
    };
    const auto local = [this](const char* step) {
        Session.NextFTPStep(QLatin1String(step), FTPStepCommand::LocalReply, QString());
    };

    if (SameStep(FTPStepName::Cwd)) {
        if (code != 250)
            ErrorEnding(line, code);
        else
            askWhere(FTPStepName::Pwd);
    } else if (SameStep(FTPStepName::Pwd)) {
        if (code != 257) {
            ErrorEnding(line, code);
            return true;
        }
        if (!DeleteWalkAt(QuotedPath(line)))
            return true;
        if (Session.DataSocket)
            Session.DataSocket->SetFileList();
        Session.NextFTPStep(FTPStepName::List, QStringLiteral("LIST -a"),
                            QStringLiteral("Get full directory list for ") + Session.CurrentWorkingDirectory);
    } else if (SameStep(FTPStepName::List)) {
        if (code == 150 || code == 125) {
            if (Session.DataSocket)
                Session.DataSocket->TransferAnnounced();
        } else if (code == 226) {
            local(FTPStepName::DeleteFileLoop);
        } else {
            ErrorEnding(line, code);
        }
    } else if (SameStep(FTPStepName::DeleteFileLoop)) {
        if (code != 200) {
            ErrorEnding(line, code);
            return true;
        }
        if (!TransferEndReached())
            return true;   // the end of the listing's data connection comes back here
        if (!m_UnusableNames.isEmpty()) {
            Session.EndFTPSession(QStringLiteral("Error: The listing of ") + quoted(Session.CurrentWorkingDirectory)
                                  + QStringLiteral(" names ") + quoted(m_UnusableNames.first().first)
                                  + QStringLiteral(", which is no plain name inside it; nothing more is deleted."));
            return true;
        }
        const qint64 index = DeleteWalkNode();
        if (index < 0)
            return true;
        FTPDirectoryClass& node = Session.DirList[index];
        if (node.GetFileCount() < 0) {
            local(FTPStepName::NextSubDir);
            return true;
        }
        // The last listed file first; it leaves the node before its "DELE" goes out.
        const QString name = node.GetNextFileName();
        node.DeleteFile(name);
        const QString path = Session.CurrentWorkingDirectory + QLatin1Char('/') + name;
        Session.NextFTPStep(FTPStepName::Delete, QStringLiteral("DELE ") + path, QStringLiteral("Delete: ") + path);
    } else if (SameStep(FTPStepName::Delete)) {
        if (code != 250)
            ErrorEnding(line, code);
        else
            local(FTPStepName::DeleteFileLoop);
    } else if (SameStep(FTPStepName::NextSubDir)) {
        if (code != 200) {
            ErrorEnding(line, code);
            return true;
        }
        const qint64 index = DeleteWalkNode();
        if (index < 0)
            return true;
        const QString sub = Session.DirList[index].GetNextSubDirectoryName();
        if (sub.isEmpty()) {
            Session.NextFTPStep(FTPStepName::Parent, QStringLiteral("CDUP"),
                                QStringLiteral("Handle parent directory "));
            return true;
        }
        // The subdirectory's data connection first, then into it (DataConnectionSteps above).
        Session.CurrentWorkingDirectory = sub;
        Session.CurrentDirectoryIndex = Session.GetCurrentDirectoryIndex(sub);
        if (!Session.PassiveMode)
            Session.NextDataPort();
        OpenDataConnection(FTPStepName::NextData);
    } else if (SameStep(FTPStepName::Parent)) {
        // RFC 959 answers "CDUP" with 200; many servers use 250.
        if (code != 250 && code != 200) {
            ErrorEnding(line, code);
            return true;
        }
        const qint64 index = DeleteWalkNode();
        if (index < 0)
            return true;
        // The directory just left is empty now; it goes by its full path.
        const QString left = Session.DirList[index].GetName();
        const QString parent = Session.DirList[index].GetParentDirectoryName();
        Session.DirList.removeAt(index);
        if (Session.DirList.isEmpty()) {
            Session.NextFTPStep(FTPStepName::RemoveTopDir, QStringLiteral("RMD ") + left,
                                QStringLiteral("Deleting ") + left);
            return true;
        }
        m_WalkExpected = parent;
        Session.NextFTPStep(FTPStepName::RemoveSubDir, QStringLiteral("RMD ") + left,
                            QStringLiteral("Deleting ") + left);
    } else if (SameStep(FTPStepName::RemoveSubDir)) {
        if (code != 250)
            ErrorEnding(line, code);
        else
            askWhere(FTPStepName::ParentPwd);
    } else if (SameStep(FTPStepName::ParentPwd)) {
        if (code != 257)
            ErrorEnding(line, code);
        else if (DeleteWalkAt(QuotedPath(line)))
            local(FTPStepName::NextSubDir);
    } else if (SameStep(FTPStepName::RemoveTopDir)) {
        if (code != 250)
            ErrorEnding(line, code);
        else if (session)
            EnterQuit();
        else
            SucceedOperation(QStringLiteral("The directory has been deleted."));
    } else {
        return false;
    }
    return true;
}
