#pragma once

class QAbstractItemView;

// Writes one debug line on the "lumbra.startup" category (off unless logging rules enable it)
// the first time in the process that the view has drawn rows: how long a start takes is
// measured from outside by waiting for that line.
void logFirstDrawnRows(QAbstractItemView* view);
