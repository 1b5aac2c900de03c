#pragma once
// The FTP client inside this program: sessions report through the program's status sink, let the
// cooperative threads run between reply lines and show their messages in message boxes. The
// program's start-up installs it (FTPEnvironment::Install), and so does every test that runs the
// client as the program does.

class FTPEnvironment;

FTPEnvironment& programFtpEnvironment();
