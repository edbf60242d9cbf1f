/*
 * Small helpers shared by the controls: Null defaults, number text made readable, date checks and
 * completion, a Like-pattern search over list and combo items, opening connections, and a
 * per-thread switch that silences warnings. CercaInLista and CercaInCombo clamp the range to the
 * widget's items. They then hand CercaIndice a reader for each item's text and act on the index it
 * finds.
 */
#include "controls/QuoridMod.h"

#include "platform/Vb.h"

#include <QComboBox>
#include <QListWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace QuoridMod {

Valore Nz(const Valore& valore, const std::optional<Valore>& predefinito)
{
    // Only Null is replaced; any other value, Empty included, comes back unchanged.
    if (!valore.isNull())
        return valore;
    return predefinito ? *predefinito : Valore(0);
}

QString NormalizzaNumero(QString& testo)
{
    // The dots leave the caller's string before the copy, so the caller keeps the comma.
    testo.remove(u'.');
    QString risultato = testo;
    const qsizetype virgola = risultato.indexOf(u',');
    // Only the first comma becomes a point: "1,2,3" gives "1.2,3".
    if (virgola >= 0)
        risultato[virgola] = u'.';
    return risultato;
}

int GiorniMese(int mese, int anno)
{
    // Bad months are caught here before the base routine sees them.
    if (mese < 1 || mese > 12)
        return 31;
    return ::GiorniMese(mese, anno);
}

namespace {

bool cifre(QStringView testo)
{
    // An empty segment is not digits, so "12//2020" fails.
    return !testo.isEmpty() && std::all_of(testo.begin(), testo.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The text is digits with "/" exactly at the given positions.
bool forma(QStringView testo, std::initializer_list<qsizetype> barre)
{
    qsizetype da = 0;
    for (const qsizetype barra : barre) {
        // The size test comes before at(), so a short text fails instead of reading past its end.
        // For "12/05/2020" with {2, 5}, the segments checked are "12" and "05", then the tail
        // "2020".
        if (barra >= testo.size() || testo.at(barra) != u'/' || !cifre(testo.mid(da, barra - da)))
            return false;
        da = barra + 1;
    }
    return cifre(testo.mid(da));
}

} // namespace

bool ControllaData(const QString& testo, bool speciale, int tipo)
{
    if (tipo == 0) {
        if (testo.size() != 10 || !forma(testo, {2, 5}))
            return false;
        const int giorno = testo.mid(0, 2).toInt(), mese = testo.mid(3, 2).toInt(), anno = testo.mid(6, 4).toInt();
        // Month and year go unchecked here: "00/00/0000" gives month 0, GiorniMese returns 31, and
        // day 0 passes.
        if (speciale)
            return giorno >= 0 && giorno <= GiorniMese(mese, anno);
        return mese >= 1 && mese <= 12 && anno >= 1900 && giorno >= 1 && giorno <= GiorniMese(mese, anno);
    }
    if (tipo == 1) {
        if (testo.size() != 7 || !forma(testo, {2}))
            return false;
        const int mese = testo.mid(0, 2).toInt(), anno = testo.mid(3, 4).toInt();
        // With speciale, "00/2020" passes, but the year must still be 1900 or later.
        return mese >= (speciale ? 0 : 1) && mese <= 12 && anno >= 1900;
    }
    return true;
}

QString CompletaData(const QString& testo)
{
    // "01022009" gives "01/02/2009".
    if (testo.size() == 8 && cifre(testo))
        return testo.mid(0, 2) + u'/' + testo.mid(2, 2) + u'/' + testo.mid(4, 4);
    const QStringList parti = testo.split(u'/');
    // The year must have exactly four digits: "12/3/09" comes back as it is, while "12/3/2009"
    // gives "12/03/2009".
    if (parti.size() != 3 || !cifre(parti[0]) || !cifre(parti[1]) || !cifre(parti[2]) || parti[0].size() > 2
        || parti[1].size() > 2 || parti[2].size() != 4)
        return testo;
    return parti[0].rightJustified(2, u'0') + u'/' + parti[1].rightJustified(2, u'0') + u'/' + parti[2];
}

QString EliChar(const QString& testo, const QString& carattere)
{
    // An empty carattere returns the text before remove is reached.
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
        // In mode "S", a 12-character item keeps its first 4 characters, and an item of 8
        // characters or fewer gives an empty key.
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
    // For an empty list, ultimo becomes -1, the scan never runs, and the result is false.
    const int trovato = CercaIndice(std::max(primo, 0), std::min(ultimo, lista.count() - 1), testo, modoChiave,
                                    [&lista](int i) { return lista.item(i)->text(); });
    if (trovato < 0)
        return false;
    // Only single selection moves the current row. setSelected then marks the hit in every mode,
    // and in multi-selection it adds to what was already selected.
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
// thread_local: each thread has its own switch, and it starts off.
thread_local bool visMsgBoxStop = false;
}

// The password is never passed on; only the path reaches ApriConnessione.
Connessione GetADOcn(const QString& percorso, const std::optional<QString>& /*password*/)
{
    return ApriConnessione(percorso);
}

bool VisMsgBoxStop() { return visMsgBoxStop; }
void ImpostaVisMsgBoxStop(bool silenzia) { visMsgBoxStop = silenzia; }

} // namespace QuoridMod
