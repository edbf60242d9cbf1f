#pragma once

// The file and folder choosers of the import, export and archive windows, over the dialog service.

#include <QString>

// Filter in the system's form: pairs of description and pattern separated by "|"
// ("File di testo (*.txt)|*.txt|Tutti i file (*.*)|*.*"). Returns the chosen path, or "" on cancel.
QString ApriFileDialog(const QString& filtro, const QString& titolo, const QString& estensioneDefault,
                       const QString& cartellaIniziale = {});

// Title code "0": "Selezionare la destinazione dati!", "1": "Selezionare l'origine dati!", any other text is
// the title. Returns the folder, or "" on cancel.
QString SelezionaCartella(const QString& titoloOCodice);

// Every occurrence of `cercato` in the text replaced, in one left-to-right pass.
QString SostituisciTesto(const QString& testo, const QString& cercato, const QString& sostituto);

// The "|" filter turned into Qt's form ("File di testo (*.txt);;Tutti i file (*.*)").
QString FiltroQt(const QString& filtro);
