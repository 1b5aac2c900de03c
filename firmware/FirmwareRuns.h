#pragma once
// The two long runs of the "Firmware" tab. Each runs on the user-interface thread from its
// button's one-shot timer and lets events run while it waits; the main window disables the
// tab's actions around a run and gives the buttons back at its end.

namespace FirmwareRuns {

// "Copy New Files from Quorvane": fetches a newer firmware file, checked, and its release notes
// from the maker's server into the firmware folder, examines the folder again and identifies
// the tuner again.
void DoMacDownload();

// "Send Firmware to WQP640": loads the newest local firmware file into the tuner through its
// boot loader, at 38400 bit/s, with the progress window; the previous line speed is asked for
// again afterwards and the tuner identified once more.
void SendAll();

}   // namespace FirmwareRuns
