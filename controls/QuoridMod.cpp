#include "controls/QuoridMod.h"

#include "platform/Vb.h"

#include <QComboBox>
#include <QListWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace QuoridMod {

Valore Nz(const Valore& valore, const std::optional<Valore>& predefinito)
{
    if (!valore.isNull())
        return valore;
    return predefinito ? *predefinito : Valore(0);
}

QString NormalizzaNumero(QString& testo)
{
    testo.remove(u'.');
    QString risultato = testo;
    const qsizetype virgola = risultato.indexOf(u',');
    if (virgola >= 0)
        risultato[virgola] = u'.';
    return risultato;
}

int GiorniMese(int mese, int anno)
{
    if (mese < 1 || mese > 12)
        return 31;
    return ::GiorniMese(mese, anno);
}

namespace {

// A part of the date text as Val reads it, rounded to a whole number; false when it does not fit a 16-bit
// integer, which four characters can reach through an exponent ("9E99").
bool parte(const QString& testo, qsizetype da, qsizetype lunghezza, int& valore)
{
    bool ok = false;
    valore = Vb::CInt(Vb::Val(testo.mid(da, lunghezza)), &ok);
    return ok;
}

} // namespace

bool ControllaData(const QString& testo, bool speciale, int tipo)
{
    if (tipo == 0) {
        if (testo.size() != 10)
            return false;
        int giorno = 0, mese = 0, anno = 0;
        if (!parte(testo, 0, 2, giorno) || !parte(testo, 3, 2, mese) || !parte(testo, 6, 4, anno))
            return false;
        if (speciale)
            return giorno >= 0 && giorno <= GiorniMese(mese, anno);
        return mese >= 1 && mese <= 12 && anno >= 1900 && giorno >= 1 && giorno <= GiorniMese(mese, anno);
    }
    if (tipo == 1) {
        if (testo.size() != 7)
            return false;
        int mese = 0, anno = 0;
        if (!parte(testo, 0, 2, mese) || !parte(testo, 3, 4, anno))
            return false;
        return mese >= (speciale ? 0 : 1) && mese <= 12 && anno >= 1900;
    }
    return true;
}

QString EliChar(const QString& testo, const QString& carattere)
{
    if (carattere.isEmpty())
        return testo;
    QString risultato = testo;
    risultato.remove(carattere, Qt::CaseSensitive);
    return risultato;
}

int CercaIndice(int primo, int ultimo, const QString& testo, const QString& modoChiave,
                const std::function<QString(int)>& voce)
{
    const QString apice = u"'"_s;
    const QString sonda = EliChar(testo, apice);
    // A linear scan: the items' order does not follow the pattern when it starts with a wildcard.
    for (int i = primo; i <= ultimo; ++i) {
        QString chiave = voce(i);
        if (modoChiave == u"S"_s)
            chiave = EliChar(chiave.left(std::max<qsizetype>(chiave.size() - 8, 0)), apice);
        else if (modoChiave == u"N"_s)
            chiave = EliChar(chiave.left(5), apice);
        if (Vb::Like(chiave, sonda))
            return i;
    }
    return -1;
}

bool CercaInLista(int primo, int ultimo, const QString& testo, const QString& modoChiave, QListWidget& lista)
{
    const int trovato = CercaIndice(std::max(primo, 0), std::min(ultimo, lista.count() - 1), testo, modoChiave,
                                    [&lista](int i) { return lista.item(i)->text(); });
    if (trovato < 0)
        return false;
    if (lista.selectionMode() == QAbstractItemView::SingleSelection)
        lista.setCurrentRow(trovato);
    lista.item(trovato)->setSelected(true);
    return true;
}

bool CercaInCombo(int primo, int ultimo, const QString& testo, const QString& modoChiave, QComboBox& combo)
{
    const int trovato = CercaIndice(std::max(primo, 0), std::min(ultimo, combo.count() - 1), testo, modoChiave,
                                    [&combo](int i) { return combo.itemText(i); });
    if (trovato < 0)
        return false;
    combo.setCurrentIndex(trovato);
    return true;
}

namespace {
thread_local bool visMsgBoxStop = false;
}

Connessione GetADOcn(const QString& percorso, const std::optional<QString>& /*password*/)
{
    return ApriConnessione(percorso);
}

bool VisMsgBoxStop() { return visMsgBoxStop; }
void ImpostaVisMsgBoxStop(bool silenzia) { visMsgBoxStop = silenzia; }

} // namespace QuoridMod
