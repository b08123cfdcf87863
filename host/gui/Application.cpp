/*
 * Creates the Qt application and starts the host. createApplication arms failure reporting,
 * installs a message handler that turns a fatal Qt message into a failed start, and hands Qt only
 * the program name. startApplication starts the SQL bridge, wires the save dialog, the opener and
 * the services into the channel, and opens the main window, ending the start guard on success.
 * runEventLoop runs until the window table reports that its last window closed. The later two rely
 * on the application that createApplication made.
 */
#include "host/gui/Application.h"

#include "host/Channel.h"
#include "host/Memory.h"
#include "host/Services.h"
#include "host/sql/SqlBridge.h"
#include "host/gui/Windows.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace host {

namespace {

// While Qt starts, a fatal message is a failed start.
QtMessageHandler previousHandler = nullptr;
// True only while startMessageHandler is installed, so endStartGuard restores the previous handler
// once and later calls do nothing.
bool guardingStart = false;
// Set in createApplication and reported for every fatal message during start; the message's own
// context is not used for the place.
std::source_location startPlace;

void startMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // failStart never returns, so a fatal message during start never reaches the previous handler.
    if (type == QtFatalMsg)
        failStart({message, startPlace});
    if (previousHandler)
        previousHandler(type, context, message);
}

void endStartGuard() {
    if (!guardingStart)
        return;
    guardingStart = false;
    qInstallMessageHandler(previousHandler);
}

QWidget* dialogParent() {
    // Falls back to the first window in the table's label order; with no windows the dialog has no
    // parent.
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QStringList labels = WindowTable::instance().labels();
    return labels.isEmpty() ? nullptr : WindowTable::instance().find(labels.first());
}

// The native save dialog, open without blocking the event loop.
void nativeSaveDialog(const SaveDialogRequest& request, SaveDialogDone done) {
    const QFileInfo defaultPath(request.defaultPath);
    auto* dialog = new QFileDialog(dialogParent());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!request.defaultPath.isEmpty()) {
        // The directory comes from the absolute path and the file name is preselected:
        // "docs/report.pdf" opens the dialog in docs under the current directory, with
        // "report.pdf" filled in.
        dialog->setDirectory(defaultPath.absolutePath());
        dialog->selectFile(defaultPath.fileName());
    }
    QStringList filters;
    for (const FileFilter& filter : request.filters) {
        QStringList patterns;
        for (const QString& extension : filter.extensions)
            patterns.append(u"*."_s + extension);
        // Each filter becomes "Name (*.ext ...)"; for example, name "PDF" with extension "pdf"
        // gives "PDF (*.pdf)".
        filters.append(u"%1 (%2)"_s.arg(filter.name, patterns.join(u' ')));
    }
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        // The first filter's first extension becomes the default suffix, which the dialog appends
        // to a typed name that has none.
        if (!request.filters.first().extensions.isEmpty())
            dialog->setDefaultSuffix(request.filters.first().extensions.first());
    }
    // Shared by both handlers so that done runs exactly once. On a normal close, finished answers
    // first, and when WA_DeleteOnClose later destroys the dialog, the destroyed handler finds the
    // flag already set.
    auto answered = std::make_shared<bool>(false);
    auto finish = [done, answered](std::optional<QString> path) {
        if (std::exchange(*answered, true))
            return;
        done(std::move(path));
    };
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, finish](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty())
            finish(QDir::toNativeSeparators(chosen.first()));
        else
            finish(std::nullopt);
    });
    // A dialog that goes with its window, unfinished, counts as cancelled.
    QObject::connect(dialog, &QObject::destroyed, qApp, [finish] { finish(std::nullopt); });
    // open() returns at once; the answer arrives through finished or destroyed.
    dialog->open();
}

std::expected<void, QString> nativeOpener(const QUrl& address) {
    // openUrl reports false when nothing could handle the address; the error shows its display
    // form.
    if (!QDesktopServices::openUrl(address))
        return std::unexpected(u"no application could open %1"_s.arg(address.toDisplayString()));
    return {};
}

} // namespace

std::unique_ptr<QApplication> createApplication(int argc, char** argv) {
    // Failure reporting and the fatal-message handler are set up before QApplication is
    // constructed, so a fatal message during its construction becomes a failed start.
    boundAllocatorArenas();
    reportEscapedFailures();
    previousHandler = qInstallMessageHandler(startMessageHandler);
    guardingStart = true;
    startPlace = std::source_location::current();
    // Lumbra takes no arguments, and Qt's own (-reverse, -style, -platform, ...) are not for its
    // users: Qt gets the program's name alone. Qt keeps both for the application's life.
    static int ownArgc = 1;
    static char* ownArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    static char fallbackName[] = "lumbra";
    // Covers an argc of zero as well as a null argv[0].
    if (!ownArgv[0])
        ownArgv[0] = fallbackName;
    auto app = std::make_unique<QApplication>(ownArgc, ownArgv);
    return app;
}

std::expected<void, StartFailure> startApplication(const Config& config) {
    // The SQL bridge's start step creates the application's data folder.
    if (auto bridge = startSqlBridge(); !bridge)
        return std::unexpected(StartFailure{bridge.error()});

    QCoreApplication::setApplicationVersion(config::version());
    QApplication::setWindowIcon(windowIcon());

    Channel& channel = Channel::instance();
    detail::setNativeSaveDialog(nativeSaveDialog);
    detail::setNativeOpener(nativeOpener);
    registerHostServices(channel);
    registerWindowServices(channel);

    // On this return, and on the bridge failure above, the start guard stays installed; only a
    // successful start removes it.
    if (auto opened = WindowTable::instance().open(config.mainWindow); !opened)
        return std::unexpected(StartFailure{u"could not create the main window: %1"_s.arg(opened.error())});
    endStartGuard();
    return {};
}

int runEventLoop() {
    // The process ends with its last host window, hidden ones included.
    QApplication::setQuitOnLastWindowClosed(false);
    // Queued, so the exit takes place after the closing window's own handling returns to the event
    // loop.
    QObject::connect(
        &WindowTable::instance(), &WindowTable::lastWindowClosed, qApp, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    // With no window open, lastWindowClosed would never fire and exec would never return, so the
    // loop is skipped and the status is 0.
    if (WindowTable::instance().labels().isEmpty())
        return 0;
    return QApplication::exec();
}

} // namespace host
