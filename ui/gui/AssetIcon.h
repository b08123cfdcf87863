#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QStringView>

// The SVG icons of the asset table (host/AssetKeys.h), drawn in black strokes, tinted with one
// colour and rendered sharp at any size and device pixel ratio.

// An icon whose pixmaps are the drawing in `colour` (in `disabled` for the disabled mode).
QIcon assetIcon(QStringView key, const QColor& colour, const QColor& disabled = QColor(0, 0, 0, 64));

// The drawing in `colour`, `size` px square at the given device pixel ratio.
QPixmap assetPixmap(QStringView key, const QColor& colour, int size, qreal ratio = 1);
