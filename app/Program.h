#pragma once
// The whole run of the program: application object, main window and its start-up, event loop.

#include <functional>

// Runs the program and returns its exit code (main() is this call and nothing else). `started`
// runs once the application object exists, before the main window's start-up: tests that run
// the program as a child process script their user's actions with it.
int runProgram(int& argc, char** argv, const std::function<void()>& started = {});
