#pragma once

#include "ui/gui/Alert.h"
#include "ui/gui/LoadingButton.h"

#include <QPointer>
#include <QWidget>

class CatalogueContext;
class QLabel;

// The catalogue update page ("/update", and alone in the main window while its catalogue is
// empty): when the last update was made, when the service's latest catalogue was published,
// and the button that downloads the kit list and replaces the stored catalogue with it.
//
// Its state (busy, texts, server date) is made with the page and lost with it; an update that
// it started runs to its end without it.
class UpdatePage : public QWidget {
    Q_OBJECT
public:
    explicit UpdatePage(const CatalogueContext& catalogue, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    QLabel* lastUpdateLine() const { return m_lastUpdate; }
    QLabel* serverDateLine() const { return m_serverDate; }
    Alert* progressAlert() const { return m_progress; }
    Alert* errorAlert() const { return m_error; }
    LoadingButton* updateButton() const { return m_button; }

    // What the button does.
    void startUpdate();

private:
    void showLastUpdate();
    void showState();

    QPointer<const CatalogueContext> m_catalogue;
    bool m_busy = false;
    QString m_errorText;
    QString m_progressText;
    Alert::Kind m_progressKind = Alert::Kind::Neutral;
    QString m_serverDateText;

    QLabel* m_lastUpdate;
    QLabel* m_serverDate;
    Alert* m_progress;
    LoadingButton* m_button;
    Alert* m_error;
};
