#pragma once
// The pages of the main window's tab panel by index, as TabPanel1, SelectTab and
// Globals::m_TabPanel count them from 0 (Window1::page numbers them from 1).

namespace Window1Pages {

constexpr int Port = 0;
constexpr int Firmware = 1;
constexpr int Operate = 2;
constexpr int Configuration = 3;
constexpr int Tester = 4;

}   // namespace Window1Pages
