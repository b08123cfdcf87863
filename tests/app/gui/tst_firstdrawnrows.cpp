// The start-up line: written only when its category is enabled, only once a view has drawn
// rows (not when it first shows empty), and once in the process.

#include "app/gui/FirstDrawnRows.h"

#include <QLoggingCategory>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QStringList lines;
QtMessageHandler previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (qstrcmp(context.category, "lumbra.startup") == 0)
        lines.append(message);
    else
        previous(type, context, message);
}

// The shown view drawn at once, with the queued line given its turn.
void drawn(QTableView& view) {
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.viewport()->repaint();
    QCoreApplication::processEvents();
}

// The view of `model`, watched, then shown and drawn.
void watchedAndDrawn(QTableView& view, QAbstractItemModel& model) {
    view.setModel(&model);
    logFirstDrawnRows(&view);
    view.show();
    drawn(view);
}

} // namespace

class TestFirstDrawnRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { previous = qInstallMessageHandler(collect); }
    void cleanupTestCase() { qInstallMessageHandler(previous); }

    void onceRowsAreDrawn() {
        // Off by default: nothing is watched, nothing written.
        {
            QStandardItemModel rows(4, 2);
            QTableView view;
            watchedAndDrawn(view, rows);
            QVERIFY(lines.isEmpty());
        }

        QLoggingCategory::setFilterRules(u"lumbra.startup.debug=true"_s);
        QStandardItemModel model(0, 2);
        QTableView view;
        watchedAndDrawn(view, model);
        QVERIFY(lines.isEmpty());

        model.appendRow({new QStandardItem(u"K1"_s), new QStandardItem(u"Kit"_s)});
        model.appendRow({new QStandardItem(u"K2"_s), new QStandardItem(u"Kit"_s)});
        QTRY_COMPARE(lines, QStringList{u"rows drawn: 2"_s});

        // Later views and paints write nothing more.
        QTableView other;
        watchedAndDrawn(other, model);
        drawn(view);
        QCOMPARE(lines.size(), 1);
    }
};

QTEST_MAIN(TestFirstDrawnRows)
#include "tst_firstdrawnrows.moc"
