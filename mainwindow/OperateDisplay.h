#pragma once
// The "Operate" page's display of the tuner's live state, part of the Operate module: the poll
// timer copies what the last poll pass stored in Operate into the page's controls.

#include <QList>
#include <QString>

namespace Operate {

// Writes the last known state into the "Operate" page's controls, with m_updatingControls true
// while it writes. A control is written only when what it shows changes, so it alone redraws.
// Runs on the user-interface thread while no poll pass runs; sends nothing to the tuner.
void updateControls();

// The decimal total of the relays set in a pattern (bit n stands for table[n]).
QString relayTotalText(quint8 pattern, const QList<qint64>& table);
// The relay pattern for a typed value: the largest relays first, each taken when it still fits.
quint8 relayPatternFor(qint64 value, const QList<qint64>& table);
// A reading with two decimals and no leading zero ("1.50", ".75").
QString vswrText(double value);

}   // namespace Operate
