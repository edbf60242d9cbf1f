#!/usr/bin/env python3
"""Writes the layout models of the attendance prints in the page-file language (cp1252, CR LF): the two of the
Libro Unico attendance sheet, resources/Modelli/Presenze01.Lay and Presenze02.Lay, and the two pages of the
DL86/88 form, ModDL8688-1.Lay and ModDL8688-2.Lay.

Both are landscape: the sheet's texts reach column 112.5, wider than a portrait A4 page. Presenze01 rules every
day column and reason line; Presenze02 rules the reason lines only. The places of the variable texts are fixed
by the sheet's writers (columns of 144 twips, rows of 240 twips, left margin 3): the employer, worker and month
lines each sit at the foot of their band (rows 2.6 to 3.82, 3.82 to 5.04, 5.04 to 6.24, tall enough for the
header's largest size, 12), the day header (each day's number over its weekday, both centred in the day's
column from 8.6 + 3 d to 11.6 + 3 d) fills rows 6.24 to 7.4, reason lines 7.5 to 37.1 every 0.8, legend rows
37.9 to 44.3 with codes ending at columns 9, 35.5, 62 and 88.5, footer row 45, totals ending at 108.5 and 112.5.
The day numbers are the writers': a month shows only its own days.

The DL86/88 form (left margin 2; its writers give columns as 2 + k): page 1 is portrait, its values in the
boxes of rows 12.5 to 38.5 and 58.9, crosses at 17.3, 36.4, 43 and 52.4, "Pag. 1 di 3" at row 65.5 ending at
column 77; page 2 is landscape, the worker at row 4.5 from column 61, one row a month from 10.5 (January) to
21.5 (December) with the day marks centred at 10 + 2.5 (d - 1), the month's values ending at 89.5, 98.25,
100.5, 108.75 and 111, the totals at row 22.5 and "Pag. 2 di 3" at row 41.5 ending at column 112.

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

    def pieno(self, c1, r1, c2, r2, colore=NERO):
        self.add("#line", tw(c1, COL), tw(r1, ROW), tw(c2, COL), tw(r2, ROW), str(colore), "BF")

    def testo(self, c, r, testo, font="Arial", dim=6, grassetto=False, allineamento="#txt_l"):
        self.forecolor(NERO)
        self.add("#fontname", font, "#fontsize", str(dim), "#fontbold", "-1" if grassetto else "0",
                 "#y", tw(r, ROW), "#x", tw(c, COL), allineamento, testo)


# The header bands: employer, worker, month, then the day header down to the first reason line's rule.
FASCE = (2.6, 3.82, 5.04, 6.24)
FONDO_LEGENDA = 44.98      # below the ninth legend row (44.3, Courier new 7) and above the footer (45)


def modello(righe_giorni):
    m = Modello()
    m.add("#startpage", "#PRORLandscape", "#fill", "1", "#color", "0")
    m.forecolor(NERO)

    m.testo(SINISTRA + 0.2, 1.4, "LIBRO UNICO DEL LAVORO - PRESENZE", dim=9, grassetto=True)
    m.box(SINISTRA, ALTO, DESTRA, BASSO)

    # Header: employer, worker and month bands, each label left of its value, on the values' baseline at the
    # usual size.
    for riga, etichette in ((3.16, ((3.3, "Ditta"), (40.5, "C.F."), (60.8, "Sede"), (104.0, "Cod."))),
                            (4.38, ((3.3, "Lavoratore"), (40.5, "C.F."), (60.8, "Qualifica"), (89.5, "INAIL"),
                                    (104.0, "Matr."))),
                            (5.58, ((50.5, "Mese"),))):
        for colonna, etichetta in etichette:
            m.testo(colonna, riga, etichetta)
    m.linea(SINISTRA, FASCE[1], DESTRA, FASCE[1], GRIGIO)
    m.linea(SINISTRA, FASCE[2], DESTRA, FASCE[2], GRIGIO)
    m.linea(SINISTRA, FASCE[3], DESTRA, FASCE[3])

    # Grid header: the reason column and the totals; the days are written with the month.
    m.testo(3.5, 6.55, "Causale")
    m.testo(108.5, 6.55, "Ore", allineamento="#txt_r")
    m.testo(112.5, 6.55, "Giorni", allineamento="#txt_r")

    # A rule above every reason line and one below the last.
    fondo = PRIMA_RIGA - 0.1 + PASSO * RIGHE
    for n in range(RIGHE + 1):
        riga = PRIMA_RIGA - 0.1 + PASSO * n
        m.linea(SINISTRA, riga, DESTRA, riga, NERO if n in (0, RIGHE) else GRIGIO)
    # Reason column, days and totals.
    for colonna in (11.6, 104.6, 108.6):
        m.linea(colonna, FASCE[3], colonna, fondo)
    if righe_giorni:
        for giorno in range(1, 31):
            colonna = 11.6 + 3 * giorno
            m.linea(colonna, FASCE[3], colonna, fondo, GRIGIO_CHIARO)

    # Legend: four columns of nine reasons below the grid.
    m.box(SINISTRA, fondo, DESTRA, FONDO_LEGENDA)
    m.testo(3.3, RIGA_LEGENDA + 0.05, "Legenda", dim=5)
    for colonna in (33.6, 60.1, 86.6):
        m.linea(colonna, fondo, colonna, FONDO_LEGENDA, GRIGIO)

    # Footer: the authorisation goes left on row 45, the book's name right.
    m.testo(112.5, RIGA_PIEDE + 0.1, "Libro Unico del Lavoro", allineamento="#txt_r")

    m.forecolor(NERO)
    return m.righe


# --- DL86/88 form ----------------------------------------------------------------------------------------------

def casella(m, c, r, etichetta):
    """A cross box whose cross (Arial 9 bold) is written at column c, row r; its label to the right."""
    m.box(c - 0.35, r - 0.2, c + 1.35, r + 0.95)
    m.testo(c + 2, r + 0.1, etichetta, dim=8)


def etichette(m, r, voci, dim=6):
    for colonna, testo in voci:
        m.testo(colonna, r, testo, dim=dim)


def quadro(m, r1, r2, titolo):
    """A framed section from column 5 to 79, its title on a grey band."""
    m.pieno(5, r1, 79, r1 + 0.9, GRIGIO_CHIARO)
    m.box(5, r1, 79, r2)
    m.linea(5, r1 + 0.9, 79, r1 + 0.9)
    m.testo(5.4, r1 + 0.12, titolo, dim=8, grassetto=True)


def modello_dl8688_1():
    m = Modello()
    m.add("#startpage", "#PRORPortrait", "#fill", "1", "#color", "0")
    m.forecolor(NERO)

    # Title beside the logo (columns 3 to 8, rows 2 to 7).
    m.testo(11, 2.3, "MODELLO DL 86/88", dim=14, grassetto=True)
    m.testo(11, 4.2, "Dichiarazione del datore di lavoro: giornate lavorate e retribuzioni dell'anno", dim=8)
    m.testo(11, 5.2, "(Decreto Legge n. 86 del 1988)", dim=7)
    m.linea(3, 8.2, 79, 8.2)

    # A: the employer, or the worker's branch for its INPS codes.
    quadro(m, 10, 20.8, "QUADRO A - DATORE DI LAVORO")
    etichette(m, 11.5, ((6, "Denominazione o ragione sociale"), (49, "Codice fiscale")))
    m.linea(48, 10.9, 48, 13.5)
    m.linea(5, 13.5, 79, 13.5)
    etichette(m, 13.6, ((6, "Matricola INPS"), (24, "C.S.C."), (39, "Codice autorizzazione"), (54, "Sede INPS")))
    for colonna in (23, 38, 53):
        m.linea(colonna, 13.5, colonna, 15.5)
    m.linea(5, 15.5, 79, 15.5)
    etichette(m, 15.8, ((6, "Settore di attivit\u00e0"),))
    casella(m, 20.5, 17.3, "Industria, commercio e servizi")
    casella(m, 45.5, 17.3, "Agricoltura")
    m.linea(5, 18.7, 79, 18.7)
    etichette(m, 19.45, ((6, "Telefono"), (31, "Fax")), dim=7)

    # B: the worker.
    quadro(m, 22, 32.1, "QUADRO B - LAVORATORE")
    etichette(m, 24.1, ((6, "Cognome"), (40, "Nome")))
    m.linea(39, 22.9, 39, 27.9)
    m.linea(5, 25.9, 79, 25.9)
    etichette(m, 26.1, ((40, "Codice fiscale"), (63, "Codice")))
    m.linea(62, 25.9, 62, 27.9)
    m.linea(5, 27.9, 79, 27.9)
    etichette(m, 28.1, ((6, "Data di nascita"), (22, "Comune di nascita"), (65, "Prov.")))
    for colonna in (21, 64):
        m.linea(colonna, 27.9, colonna, 29.9)
    m.linea(5, 29.9, 79, 29.9)
    etichette(m, 30.1, ((6, "Indirizzo di residenza"), (41, "Comune di residenza"), (71, "Prov.")))
    for colonna in (40, 70):
        m.linea(colonna, 29.9, colonna, 32.1)

    # C: the employment in the year and its days.
    quadro(m, 33.5, 46, "QUADRO C - RAPPORTO DI LAVORO NELL'ANNO")
    etichette(m, 34.7, ((6, "Tipo di rapporto"),))
    casella(m, 34.5, 36.4, "a tempo indeterminato")
    casella(m, 55.5, 36.4, "a tempo determinato")
    m.linea(5, 37.9, 79, 37.9)
    m.testo(6, 38.6, "Numero complessivo delle giornate lavorate nell'anno", dim=8)
    m.box(62, 38.3, 74, 39.6)
    m.linea(5, 40.4, 79, 40.4)
    etichette(m, 41.1, ((6, "Retribuzione"),))
    casella(m, 39, 43, "corrisposta per l'intero periodo")

    # D: contributions.
    quadro(m, 47.5, 55, "QUADRO D - CONTRIBUZIONE")
    etichette(m, 49, ((6, "Contribuzione versata"),))
    casella(m, 19, 52.4, "ordinaria")
    casella(m, 41, 52.4, "ridotta o agevolata")

    # E: the periods worked (the attachment) and the end of the employment.
    quadro(m, 56.3, 60.6, "QUADRO E - PERIODI LAVORATI E CESSAZIONE")
    etichette(m, 57.6, ((6, "Periodi di lavoro"), (54, "Motivo della cessazione del rapporto")))
    m.linea(53, 57.2, 53, 60.6)

    m.testo(6, 62.3, "Data", dim=8)
    m.linea(10, 63.2, 30, 63.2)
    m.testo(48, 62.3, "Timbro e firma del datore di lavoro", dim=8)
    m.linea(45, 64.6, 79, 64.6)

    m.forecolor(NERO)
    return m.righe


MESI = ("Gennaio", "Febbraio", "Marzo", "Aprile", "Maggio", "Giugno", "Luglio", "Agosto", "Settembre", "Ottobre",
        "Novembre", "Dicembre")
GIORNI_MESE = (31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)   # February 29 only in a leap year


def modello_dl8688_2():
    m = Modello()
    m.add("#startpage", "#PRORLandscape", "#fill", "1", "#color", "0")
    m.forecolor(NERO)
    M = 2                                 # the writers' left margin
    x = lambda k: M + k                   # a writers' column as the model draws it

    m.testo(x(0), 1.3, "MODELLO DL 86/88 - GIORNATE LAVORATE E RETRIBUZIONI PER MESE", dim=10, grassetto=True)
    m.testo(x(52), 4.6, "Lavoratore:", dim=8, grassetto=True)
    m.linea(x(52), 5.5, x(110), 5.5)

    # The table: month names, 31 day cells centred on the marks, the five value columns and the totals row.
    alto, testata, primo, totali, fondo = 6.5, 10.5, 10.5, 22.5, 23.5
    giorni = [x(6.75 + 2.5 * k) for k in range(32)]
    valori = [x(84.25), x(88), x(96.5), x(99), x(107), x(110)]
    m.box(x(0), alto, x(110), fondo)
    m.linea(x(0), testata, x(110), testata)
    for n in range(1, 13):
        m.linea(x(0), primo + n, x(110), primo + n, GRIGIO)
    m.linea(giorni[0], alto, giorni[0], fondo)
    m.linea(giorni[0], alto + 1.6, giorni[-1], alto + 1.6, GRIGIO)
    for colonna in giorni[1:-1]:
        m.linea(colonna, alto + 1.6, colonna, totali, GRIGIO_CHIARO)
    for colonna in valori[:-1]:
        m.linea(colonna, alto, colonna, fondo)

    m.testo(x(0.4), 8.2, "Mese", dim=7, grassetto=True)
    m.testo(x(30), 6.8, "Giorni del mese (X = giorno lavorato)", dim=7, grassetto=True)
    for giorno in range(1, 32):
        m.testo(x(8 + 2.5 * (giorno - 1) + 0.6), 9.3, str(giorno), dim=6, allineamento="#txt_r")
    for colonna, righe in ((84.45, ("Tot.", "GG")), (88.2, ("Retribuzione", "lorda")), (96.7, ("GG", "non", "retr.")),
                           (99.2, ("Retribuzione", "mensile")), (107.2, ("GG", "ANF"))):
        for n, testo in enumerate(righe):
            m.testo(x(colonna), 7.2 + 1.0 * n, testo, dim=6)
    for n, nome in enumerate(MESI):
        m.testo(x(0.4), primo + n + 0.2, nome, dim=7)
        # Days a month never has are blacked out; February 29 of a common year is the run's.
        for giorno in range(GIORNI_MESE[n] + 1, 32):
            m.pieno(giorni[giorno - 1], primo + n, giorni[giorno], primo + n + 1)
    m.testo(x(0.4), totali + 0.2, "TOTALE", dim=7, grassetto=True)

    m.testo(x(0.4), 24.3, "Nelle caselle dei giorni: X il giorno con ore o giornate registrate, "
                          "altrimenti il carattere della causale.", dim=6)
    m.testo(x(70), 30, "Timbro e firma del datore di lavoro", dim=8)
    m.linea(x(66), 33.5, x(110), 33.5)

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
    scrivi(os.path.join(cartella, "ModDL8688-1.Lay"), modello_dl8688_1())
    scrivi(os.path.join(cartella, "ModDL8688-2.Lay"), modello_dl8688_2())


if __name__ == "__main__":
    main()
