/*
 * Holds the main window's menus as data: the menu bar's items in one flat list built once, and the
 * side menu's groups built anew on each call. A side item points at a menu item by the same array
 * name and index that a menu item carries, so the two tables must agree on those pairs. Indices
 * are keys, not positions: "mnuF" skips 2 and 5 to 9, and "mnuInfo" jumps to 10.
 */
#include "shell/TabellaMenu.h"

using namespace Qt::StringLiterals;

const QList<VoceMenu>& VociMenu()
{
    // Built by the lambda on the first call only; every later call returns a reference to the same
    // list, which lives to the end of the program.
    static const QList<VoceMenu> voci = [] {
        QList<VoceMenu> v;
        // Appends one VoceMenu per tuple, repeating the menu's name, caption and array on each, so
        // the items of one menu stay next to each other; creaMenu opens a new menu whenever the
        // name changes, so splitting a menu's items apart would make two menus.
        const auto menu = [&](const QString& nome, const QString& titolo, const QString& array,
                              std::initializer_list<std::tuple<int, QString, bool>> elementi) {
            for (const auto& [indice, testo, nascosta] : elementi)
                v.append({nome, titolo, array, indice, testo, nascosta});
        };
        menu(u"mnuFil"_s, u"&File"_s, u"mnuF"_s,
             {{0, u"&Barra Strumenti"_s, false}, {1, u"-"_s, false}, {3, u"Opzioni"_s, false}, {4, u"-"_s, false},
              {10, u"&Esci"_s, false}});
        menu(u"mnuAnagErogante"_s, u"&Eroganti"_s, u"mnuAE"_s,
             {{0, u"&Dati anagrafici"_s, false}, {2, u"&Caricamento Ausiliaria mese"_s, true}});
        menu(u"mnuDip"_s, u"&Percipienti"_s, u"mnuPerc"_s,
             {{0, u"&Dati generali"_s, false}, {1, u"&Campi dati generali"_s, true}, {2, u"-"_s, true},
              {3, u"Inserimento Selettivo"_s, true}, {4, u"Inserimento Personalizzato"_s, true}});
        menu(u"mnuIns"_s, u"&Inserimento"_s, u"mnuInsert"_s,
             {{0, u"&Causali presenze"_s, false}, {1, u"-"_s, false}, {2, u"Inserimento Presenze &Singolo"_s, false},
              {3, u"Inserimento Presenze &Multiplo"_s, false}, {4, u"-"_s, false},
              {5, u"Compilazione &automatica presenze"_s, false}, {6, u"-"_s, true},
              {7, u"Controllo presenze mensile"_s, true}, {8, u"Controllo presenze annuale"_s, true}});
        menu(u"mnuIE"_s, u"&Import/Export"_s, u"mnuImpExp"_s,
             {{0, u"&Esporta su Gestione Presenze"_s, false}, {1, u"&Importa da Gestione Presenze"_s, false},
              {2, u"-"_s, false}, {3, u"Importa da tracciato esterno"_s, false}});
        menu(u"MnuSt"_s, u"&Stampa"_s, u"mnuStampa"_s,
             {{0, u"Causali presenza"_s, false}, {1, u"&Stampa foglio presenze"_s, false}, {2, u"-"_s, false},
              {3, u"Stampa foglio presenze in &bianco"_s, false},
              {4, u"Stampa foglio presenze in bianco con &causali"_s, false}});
        // Items 2 and 3 have no caption and are hidden, like the other hidden items here, so they
        // take an index without showing anything.
        menu(u"mnuOArc"_s, u"Oper. Archivi"_s, u"mnuOA"_s,
             {{0, u"&Inizializzazione archivi"_s, true}, {1, u"-"_s, true}, {2, QString(), true}, {3, QString(), true},
              {4, u"&Copia archivi"_s, false}, {5, u"&Ripristino archivi"_s, false}, {6, u"-"_s, true},
              {7, u"Esporta file presenze"_s, true}, {8, u"Importa file presenze"_s, true}});
        menu(u"mnuInf"_s, u"&?"_s, u"mnuInfo"_s,
             {{0, u"Aggiornamenti su internet"_s, false}, {1, u"-"_s, false}, {10, u"&Informazioni"_s, false}});
        return v;
    }();
    return voci;
}

// A new list on each call, so the caller may change it freely.
QList<GruppoLaterale> GruppiLaterali(bool enpals)
{
    // All four entries of "Stampa" use picture 10; each side item's array and index must name an
    // item of VociMenu() for it to act.
    QList<GruppoLaterale> g = {
        {u"Varie"_s,
         {{u"Opzioni"_s, 1, u"mnuF"_s, 3}, {u"Aggiornamenti"_s, 2, u"mnuInfo"_s, 0},
          {u"Informazioni"_s, 3, u"mnuInfo"_s, 10}, {u"Esci"_s, 4, u"mnuF"_s, 10}}},
        {u"Presenze"_s,
         {{u"Causali"_s, 5, u"mnuInsert"_s, 0}, {u"Singolo"_s, 6, u"mnuInsert"_s, 2},
          {u"Multiplo"_s, 7, u"mnuInsert"_s, 3}, {u"Automatico"_s, 12, u"mnuInsert"_s, 5}}},
        {u"Import/Export"_s,
         {{u"Esporta"_s, 8, u"mnuImpExp"_s, 0}, {u"Importa"_s, 9, u"mnuImpExp"_s, 1},
          {u"Tracciato ext."_s, 11, u"mnuImpExp"_s, 3}}},
        {u"Stampa"_s,
         {{u"Causali"_s, 10, u"mnuStampa"_s, 0}, {u"Presenze"_s, 10, u"mnuStampa"_s, 1},
          {u"Presenze Bianco"_s, 10, u"mnuStampa"_s, 3}, {u"Presenze Causali"_s, 10, u"mnuStampa"_s, 4}}},
    };
    // The extra group's two items have no caption, no picture and no target, so they stand for no
    // menu item.
    if (enpals)
        g.append({u"ENPALS"_s, {{QString(), 0, QString(), 0}, {QString(), 0, QString(), 0}}});
    return g;
}
