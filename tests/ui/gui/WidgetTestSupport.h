#pragma once

#include <QApplication>
#include <QDir>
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
    const QString dir = QStringLiteral(LUMBRA_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    QVERIFY(widget.grab().save(dir + u'/' + name));
}
