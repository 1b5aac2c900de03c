#pragma once
// The step names of the FTP client's step machines and the two commands that NextFTPStep treats
// on its own. A session's current step (GetCurrentFTPStep) is one of these texts; steps and
// commands compare without regard to case. NextFTPStep is the one place that changes the step.

// The step names held in FTPSessionClass::CurrentFTPStep.
namespace FTPStepName {
// The start of an operation on a logged-on session, answered by the local reply.
inline constexpr char Start[] = "START";
// The tree download's spelling of the same step.
inline constexpr char TreeStart[] = "Start";

// Log-on and log-off.
inline constexpr char Connect[] = "CONNECT";
inline constexpr char Auth[] = "AUTH";
inline constexpr char Pbsz[] = "PBSZ";
inline constexpr char Prot[] = "PROT";
inline constexpr char User[] = "USER";
inline constexpr char Pass[] = "PASS";
inline constexpr char Feat[] = "FEAT";
inline constexpr char Opts[] = "OPTS";
inline constexpr char Quit[] = "QUIT";

// Directories and listings.
inline constexpr char Cwd[] = "CWD";
inline constexpr char Cdup[] = "CDUP";
inline constexpr char Pwd[] = "PWD";
inline constexpr char Next[] = "NEXT";
inline constexpr char List[] = "LIST";
inline constexpr char ListEnd[] = "LISTEND";
inline constexpr char Status[] = "STATUS";
inline constexpr char System[] = "SYSTEM";

// Data connections: the plain ones, those of a tree walk's files ("NEXT...") and of its
// subdirectories ("NEXTSUB...").
inline constexpr char Pasv[] = "PASV";
inline constexpr char NotPasv[] = "NOTPASV";
inline constexpr char Port[] = "PORT";
inline constexpr char NextPasv[] = "NEXTPASV";
inline constexpr char NextNotPasv[] = "NEXTNOTPASV";
inline constexpr char NextPort[] = "NEXTPORT";
inline constexpr char NextSubPasv[] = "NEXTSUBPASV";
inline constexpr char NextSubNotPasv[] = "NEXTSUBNOTPASV";
inline constexpr char NextSubPort[] = "NEXTSUBPORT";

// Downloads.
inline constexpr char Type[] = "TYPE";
inline constexpr char GetFile[] = "GETFILE";
inline constexpr char Size[] = "SIZE";
inline constexpr char Rest[] = "REST";
inline constexpr char Retr[] = "RETR";
inline constexpr char FileEnd[] = "FILEEND";
inline constexpr char Loop[] = "LOOP";
inline constexpr char GetFileLoop[] = "GETFILELOOP";
inline constexpr char NextType[] = "NEXTTYPE";
inline constexpr char NextSubDir[] = "NEXTSUBDIR";
inline constexpr char Parent[] = "PARENT";
inline constexpr char ParentPwd[] = "PARENTPWD";

// Uploads.
inline constexpr char Stor[] = "STOR";
inline constexpr char GetFiles[] = "GETFILES";
inline constexpr char ServerDir[] = "SERVERDIR";
inline constexpr char MakeTopDir[] = "MAKETOPDIR";
inline constexpr char SendFile[] = "SENDFILE";
inline constexpr char UpDir[] = "UPDIR";
inline constexpr char UserDir[] = "USERDIR";
inline constexpr char MakeDir[] = "MAKEDIR";

// Changes to the server's files.
inline constexpr char Mkd[] = "MKD";
inline constexpr char Rmd[] = "RMD";
inline constexpr char Done[] = "DONE";
inline constexpr char Abort[] = "ABORT";
inline constexpr char DeleteFile[] = "DELETEFILE";
inline constexpr char Dele[] = "DELE";
inline constexpr char From[] = "FROM";
inline constexpr char To[] = "TO";
inline constexpr char DeleteFileLoop[] = "DELETEFILELOOP";
inline constexpr char Delete[] = "DELETE";
inline constexpr char RemoveSubDir[] = "REMOVESUBDIR";
inline constexpr char RemoveTopDir[] = "REMOVETOPDIR";

// The three steps that open one data connection: "PASV" sent, or the local step before "PORT"
// and "PORT" sent.
struct DataConnection {
    const char* passive;
    const char* notPassive;
    const char* port;
};
inline constexpr DataConnection Data{Pasv, NotPasv, Port};
inline constexpr DataConnection NextData{NextPasv, NextNotPasv, NextPort};
inline constexpr DataConnection NextSubData{NextSubPasv, NextSubNotPasv, NextSubPort};
}   // namespace FTPStepName

// The commands of a step that NextFTPStep does not send as they stand.
namespace FTPStepCommand {
// Nothing is sent or reported: the step is answered at once by the local reply
// "200 NOOP command successful.".
inline constexpr char LocalReply[] = "NOOP";
// Sends a real "NOOP" to the server.
inline constexpr char ServerNoop[] = "FORCENOOP";
}   // namespace FTPStepCommand
