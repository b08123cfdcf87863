#include "app/gui/AppTheme.h"

#include "host/gui/Windows.h"
#include "ui/gui/FocusRing.h"
#include "ui/gui/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QTranslator>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Enter on a focused button presses it, as Space does: the toolkit's buttons take both keys,
// while Qt's own take Enter only as a dialog's default button.
class EnterPressesButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Check boxes and the like keep Space alone.
        if (!button || button->isCheckable() || !button->isEnabled() || !button->hasFocus())
            return false;
        button->click();
        return true;
    }
};

} // namespace

namespace theme {

QFont baseFont() {
    QFont font;
    // The system's own face is tried by the font engine after the list.
    font.setFamilies(
        {u"Segoe UI"_s, u"Roboto"_s, u"Helvetica Neue"_s, u"Arial"_s, u"Noto Sans"_s, u"Noto Color Emoji"_s});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(14);
    return font;
}

void applyToolkitSettings() {
    static bool done = false;
    if (done)
        return;
    done = true;
    const QLocale french(QLocale::French, QLocale::France);
    QLocale::setDefault(french);
    auto* translator = new QTranslator(qApp);
    if (translator->load(french, u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    qApp->installEventFilter(new EnterPressesButtons(qApp));
    FocusRing::install();
    // The style sheet and the fonts of the asset table, on the whole application.
    host::loadInterfaceAssets();
}

void apply(QWidget* root) {
    applyToolkitSettings();
    root->setLocale(QLocale(QLocale::French, QLocale::France));
    root->setFont(baseFont());
    QPalette palette = root->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    palette.setColor(QPalette::Window, surface);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, surface);
    palette.setColor(QPalette::Link, primary);
    root->setPalette(palette);
}

} // namespace theme
