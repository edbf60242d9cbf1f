#include "shell/PaginaLibroUnico.h"

#include "controls/CasellaIO.h"
#include "data/Database.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PaginaLibroUnico::PaginaLibroUnico(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"PaginaLibroUnico"_s);
    auto* colonna = new QVBoxLayout(this);
    auto* spiega = new QLabel(u"Autorizzazione stampata a piè di pagina dei fogli presenze del Libro Unico, "
                              u"uguale per tutti gli utenti della cartella dati:"_s,
                              this);
    spiega->setWordWrap(true);
    colonna->addWidget(spiega);
    cartella_ = new QLabel(this);
    cartella_->setObjectName(u"lblLUCartella"_s);
    cartella_->setWordWrap(true);
    colonna->addWidget(cartella_);

    auto* modulo = new QFormLayout;
    const auto casella = [this, modulo](const QString& nome, const QString& etichetta, int lunghezza) {
        auto* c = new QLineEdit(this);
        c->setObjectName(nome);
        c->setMaxLength(lunghezza);
        modulo->addRow(etichetta, c);
        return c;
    };
    // The dates print on the legal sheet: a real date or nothing, through the validator.
    // Both are captioned "del": their messages say of which authorisation, as the sites of the employer window do.
    const auto data = [this, modulo](const QString& nome, const QString& etichetta, const QString& gruppo) {
        auto* c = new CasellaIO(u"DT"_s, {}, this);
        c->setObjectName(nome);
        c->setMaxLength(10);
        c->setDidascalia(etichetta + u" - "_s + gruppo);
        modulo->addRow(etichetta, c);
        return c;
    };
    codiceSede_ = casella(u"txtLUCodiceSede"_s, u"Codice sede"_s, 50);
    numero_ = casella(u"txtLUNumero"_s, u"Autorizzazione n."_s, 50);
    data_ = data(u"txtLUData"_s, u"del"_s, u"Autorizzazione n."_s);
    testoStandardAttivo_ = new QCheckBox(u"Stampa il testo standard al posto dei dati sopra"_s, this);
    testoStandardAttivo_->setObjectName(u"chkLUTestoStandard"_s);
    modulo->addRow(testoStandardAttivo_);
    testoStandard_ = casella(u"txtLUTestoStandard"_s, u"Testo standard"_s, 255);
    numeroNumerazione_ = casella(u"txtLUNumerazioneNumero"_s, u"Numerazione unica n."_s, 50);
    dataNumerazione_ = data(u"txtLUNumerazioneData"_s, u"del"_s, u"Numerazione unica n."_s);
    colonna->addLayout(modulo);
    colonna->addStretch();
}

void PaginaLibroUnico::Carica()
{
    cartella_->setText(QDir::toNativeSeparators(DirDati));
    caricati_ = AutorizzazioniLibroUnico::Leggi();
    testoStandardAttivo_->setChecked(caricati_.testoStandardAttivo);
    testoStandard_->setText(caricati_.testoStandard);
    codiceSede_->setText(caricati_.codiceSede);
    numero_->setText(caricati_.numero);
    data_->setText(caricati_.data);
    numeroNumerazione_->setText(caricati_.numeroNumerazione);
    dataNumerazione_->setText(caricati_.dataNumerazione);
    // A stored value of the time before dates were checked is shown and printed as it is until it is changed.
    data_->setTestoAmmesso(caricati_.data);
    dataNumerazione_->setTestoAmmesso(caricati_.dataNumerazione);
    for (CasellaIO* c : {data_, dataNumerazione_})
        c->setColore(ColoriValidazione::ColoreSfondoFinestra);
    // What was read is the comparison's base, blanks and all.
    caricati_ = valori();
}

AutorizzazioniLibroUnico PaginaLibroUnico::valori() const
{
    AutorizzazioniLibroUnico a;
    a.testoStandardAttivo = testoStandardAttivo_->isChecked();
    a.testoStandard = testoStandard_->text();
    a.codiceSede = codiceSede_->text().trimmed();
    a.numero = numero_->text().trimmed();
    a.data = data_->text().trimmed();
    a.numeroNumerazione = numeroNumerazione_->text().trimmed();
    a.dataNumerazione = dataNumerazione_->text().trimmed();
    return a;
}

QLineEdit* PaginaLibroUnico::DataNonValida() { return CasellaIO::PrimaRifiutata(this); }

Esito PaginaLibroUnico::Salva()
{
    const AutorizzazioniLibroUnico a = valori();
    // Unchanged values stay where they are: the settings' ones are not copied into the folder unasked.
    if (a == caricati_)
        return {};
    if (Esito e = a.SalvaCartellaDati(); !e)
        return e;
    caricati_ = a;
    return {};
}
