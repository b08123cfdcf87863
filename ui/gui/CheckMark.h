#pragma once

#include <QRectF>

class QPainter;

// A check box as the interface draws it: a 16 px square with rounded corners, white inside a
// light border, or filled with the primary colour and ticked in white when checked.
inline constexpr int checkBoxSize = 16;
void paintCheckBox(QPainter& painter, const QRectF& box, bool checked);
