#pragma once
// The whole run of the program: application object, main window and its start-up, event loop.

// Runs the program and returns its exit code (main() is this call and nothing else).
int runProgram(int& argc, char** argv);
