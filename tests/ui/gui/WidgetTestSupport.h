#pragma once

#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QWidget>

// Applies the application style sheet straight from the source tree.
inline void applyStyleSheet() {
    QFile file(QStringLiteral(LUMBRA_SOURCE_DIR "/assets/lumbra.qss"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
}

// Saves a picture of the widget under <build>/screenshots.
inline void saveScreenshot(QWidget& widget, const QString& name) {
    QVERIFY(widget.grab().save(testsupport::screenshotPath(name)));
}
