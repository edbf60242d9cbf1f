#!/usr/bin/env python3
"""Writes the two layout models of the Libro Unico attendance sheet, resources/Modelli/Presenze01.Lay and
Presenze02.Lay, in the page-file language (cp1252, CR LF).

Both are landscape: the sheet's texts reach column 112.5, wider than a portrait A4 page. Presenze01 rules every
day column and reason line; Presenze02 rules the reason lines only. The places of the variable texts are fixed
by the sheet's writers (columns of 144 twips, rows of 240 twips, left margin 3):
employer line row 3.2, worker line 4.2, month 5.6, weekdays 6.7, reason lines 7.5 to 37.1 every 0.8, legend
rows 37.9 to 44.3 with codes ending at columns 9, 35.5, 62 and 88.5, footer row 45, totals ending at 108.5
and 112.5.

Run from the repository root: python3 scripts/modelli-presenze.py
"""

import os

COL = 144
ROW = 240
NERO = 0
GRIGIO = 0xA0A0A0          # inner rules
GRIGIO_CHIARO = 0xD8D8D8   # day-column rules

PRIMA_RIGA = 7.5           # first reason line
PASSO = 0.8
RIGHE = 38                 # reason lines above the legend
RIGA_LEGENDA = 37.9
RIGA_PIEDE = 45

SINISTRA, DESTRA = 3, 113  # frame
ALTO, BASSO = 2.6, 46.0


def tw(v, unita):
    return str(round(v * unita))


class Modello:
    def __init__(self):
        self.righe = []
        self.colore = None

    def add(self, *righe):
        self.righe.extend(righe)

    def forecolor(self, colore):
        if colore != self.colore:
            self.add("#forecolor", str(colore))
            self.colore = colore

    def linea(self, c1, r1, c2, r2, colore=NERO):
        self.forecolor(colore)
        self.add("#line", tw(c1, COL), tw(r1, ROW), tw(c2, COL), tw(r2, ROW), "", "")

    def box(self, c1, r1, c2, r2):
        self.forecolor(NERO)
        self.add("#line", tw(c1, COL), tw(r1, ROW), tw(c2, COL), tw(r2, ROW), "", "B")

    def testo(self, c, r, testo, font="Arial", dim=6, grassetto=False, allineamento="#txt_l"):
        self.forecolor(NERO)
        self.add("#fontname", font, "#fontsize", str(dim), "#fontbold", "-1" if grassetto else "0",
                 "#y", tw(r, ROW), "#x", tw(c, COL), allineamento, testo)


def modello(righe_giorni):
    m = Modello()
    m.add("#startpage", "#PRORLandscape", "#fill", "1", "#color", "0")
    m.forecolor(NERO)

    m.testo(SINISTRA + 0.2, 1.4, "LIBRO UNICO DEL LAVORO - PRESENZE", dim=9, grassetto=True)
    m.box(SINISTRA, ALTO, DESTRA, BASSO)

    # Header: employer, worker and month bands, each label left of its value.
    for riga, etichette in ((3.25, ((3.3, "Ditta"), (40.5, "C.F."), (60.8, "Sede"), (104.0, "Cod."))),
                            (4.25, ((3.3, "Lavoratore"), (40.5, "C.F."), (60.8, "Qualifica"), (89.5, "INAIL"),
                                    (104.0, "Matr."))),
                            (5.65, ((50.5, "Mese"),))):
        for colonna, etichetta in etichette:
            m.testo(colonna, riga, etichetta)
    m.linea(SINISTRA, 4.05, DESTRA, 4.05, GRIGIO)
    m.linea(SINISTRA, 5.2, DESTRA, 5.2, GRIGIO)
    m.linea(SINISTRA, 6.5, DESTRA, 6.5)

    # Grid header: the reason column, the day numbers right in each day cell (the weekday goes left), totals.
    m.testo(3.5, 6.75, "Causale")
    for giorno in range(1, 32):
        m.testo(11.45 + 3 * giorno, 6.8, str(giorno), dim=5, allineamento="#txt_r")
    m.testo(108.5, 6.75, "Ore", allineamento="#txt_r")
    m.testo(112.5, 6.75, "Giorni", allineamento="#txt_r")

    # A rule above every reason line and one below the last.
    fondo = PRIMA_RIGA - 0.1 + PASSO * RIGHE
    for n in range(RIGHE + 1):
        riga = PRIMA_RIGA - 0.1 + PASSO * n
        m.linea(SINISTRA, riga, DESTRA, riga, NERO if n in (0, RIGHE) else GRIGIO)
    # Reason column, days and totals.
    for colonna in (11.6, 104.6, 108.6):
        m.linea(colonna, 6.5, colonna, fondo)
    if righe_giorni:
        for giorno in range(1, 31):
            colonna = 11.6 + 3 * giorno
            m.linea(colonna, 6.5, colonna, fondo, GRIGIO_CHIARO)

    # Legend: four columns of nine reasons below the grid.
    m.box(SINISTRA, fondo, DESTRA, RIGA_PIEDE - 0.05)
    m.testo(3.3, RIGA_LEGENDA + 0.05, "Legenda", dim=5)
    for colonna in (33.6, 60.1, 86.6):
        m.linea(colonna, fondo, colonna, RIGA_PIEDE - 0.05, GRIGIO)

    # Footer: the authorisation goes left on row 45, the book's name right.
    m.testo(112.5, RIGA_PIEDE + 0.1, "Libro Unico del Lavoro", allineamento="#txt_r")

    m.forecolor(NERO)
    return m.righe


def scrivi(percorso, righe):
    with open(percorso, "wb") as f:
        f.write(("\r\n".join(righe) + "\r\n").encode("cp1252"))


def main():
    cartella = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "Modelli")
    os.makedirs(cartella, exist_ok=True)
    scrivi(os.path.join(cartella, "Presenze01.Lay"), modello(True))
    scrivi(os.path.join(cartella, "Presenze02.Lay"), modello(False))


if __name__ == "__main__":
    main()
