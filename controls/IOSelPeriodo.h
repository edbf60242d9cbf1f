#pragma once

// The month picker of the main toolbar: 62 months, newest first, from the same month of next year back;
// the default is the month before today's.

#include "controls/ControlloQuorid.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QFrame;

// The list and the picked month, without widgets.
class SceltaPeriodo {
public:
    static constexpr int NumeroPeriodi = 62;
    static constexpr int IndicePredefinito = 13;

    // The items "yyyy/mm" for today: from today's month plus twelve months back over 62 months.
    static QStringList periodi(const QDate& oggi);

    const QStringList& voci() const { return voci_; }
    int corrente() const { return corrente_; }   // -1: none

    int mese() const { return mese_; }
    int anno() const { return anno_; }
    QString periodo() const { return periodo_; }

    // Rebuilds the list for today and picks the month before today's.
    void carica(const QDate& oggi);
    // Makes the item current: a pick.
    void scegli(int indice);
    // Stores the text and runs prima; then a text equal to an item ("yyyy/mm") selects it, as a pick.
    void impostaPeriodo(const QString& testo, const std::function<void()>& prima = {});

    // Raised at the end of every pick.
    std::function<void()> cambiato;

private:
    QStringList voci_;
    int corrente_ = -1;
    int mese_ = 0;
    int anno_ = 0;
    QString periodo_;
};

class IOSelPeriodo : public ControlloQuorid {
    Q_OBJECT
    Q_PROPERTY(int mese READ mese)
    Q_PROPERTY(int Anno READ Anno)
    Q_PROPERTY(QString Periodo READ Periodo WRITE setPeriodo)
    Q_PROPERTY(bool Enabled READ Enabled WRITE impostaEnabled)

public:
    explicit IOSelPeriodo(QWidget* parent = nullptr);

    // Fills the list from the clock service's today and picks the default month.
    void Init();

    int mese() const { return scelta_.mese(); }
    int Anno() const { return scelta_.anno(); }
    QString Periodo() const { return scelta_.periodo(); }
    // Only an item's text ("yyyy/mm") selects a month; any other text is stored as given.
    void setPeriodo(const QString& testo);
    bool Enabled() const { return enabled_; }
    void impostaEnabled(bool abilitato);

    const SceltaPeriodo& scelta() const { return scelta_; }

signals:
    void PeriodoCambiato();

private:
    void sincronizza();

    SceltaPeriodo scelta_;
    QFrame* coolBar_ = nullptr;
    QComboBox* cerca_ = nullptr;
    bool enabled_ = false;
};
