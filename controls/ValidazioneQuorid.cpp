/*
 * Builds the grid editor's field validation from two callbacks that pass straight on to IOCont's
 * TestKey and TestColor, with type "HR" checked as "ND". It also sets the colour used for invalid
 * fields.
 */
#include "controls/ValidazioneQuorid.h"

#include "controls/IOCont.h"
#include "platform/Servizi.h"

ValidazioneCampi ValidazioneIOCont()
{
    ValidazioneCampi v;
    v.testKey = [](const QString& tipo, int& tasto, QString& testo) {
        // Times are typed as numbers.
        const QString famiglia = tipo == QStringLiteral("HR") ? QStringLiteral("ND") : tipo;
        // tasto and testo are passed by reference, so TestKey may change the key or the text. Only
        // the Tab effect returns true.
        const IOCont::Effetto effetto = IOCont::TestKey(famiglia, tasto, testo);
        if (effetto == IOCont::Effetto::Beep)
            Servizi::desktop().beep();
        return effetto == IOCont::Effetto::Tab;
    };
    v.testColor = [](const QString& tipo, QString& testo, const AttributiCampo& a) {
        const QString famiglia = tipo == QStringLiteral("HR") ? QStringLiteral("ND") : tipo;
        // The limits are cast to qint32 for IOCont's signature.
        return IOCont::TestColor(famiglia, testo, a.obbligatorio, a.speciale, a.tipo, static_cast<qint32>(a.minimo),
                                 static_cast<qint32>(a.massimo));
    };
    v.coloreNonValido = ColoriValidazione::ColoreNonValido;
    return v;
}
