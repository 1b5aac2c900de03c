/*
 * Gives callers the installed progress report or a silent substitute, so a long run can report
 * without testing for null.
 */
#include "link/Progress.h"

Progress::~Progress() = default;

namespace {

class SilentProgress final : public Progress {
public:
    void open(const QString&) override { }
    void show() override { }
    void line(const QString&) override { }
    void range(int) override { }
    int maximum() const override { return 0; }
    void value(qint64) override { }
    void repaint() override { }
    void setClosable(bool) override { }
    void close() override { }
};

Progress* g_report = nullptr;

}   // namespace

Progress& progress()
{
    static SilentProgress silent;
    // Chosen anew on each call: a reference kept from before an install still leads to the earlier
    // report.
    return g_report ? *g_report : silent;
}

void installProgress(Progress* report) { g_report = report; }

void uninstallProgress(Progress* report)
{
    if (g_report == report)
        g_report = nullptr;
}
