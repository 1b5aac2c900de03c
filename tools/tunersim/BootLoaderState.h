#pragma once
// Simulated tuner: state of one group of commands (filled in by the code that serves them).

struct BootLoaderState {
};
