#!/usr/bin/env python3
# Writes percipienti.xls, the one old-format workbook of the tests (Debian package python3-xlwt):
#   /usr/bin/python3 tests/duplication/dati/percipienti-xls.py tests/duplication/dati/percipienti.xls
import datetime
import sys

import xlwt

libro = xlwt.Workbook(encoding="utf-8")
foglio = libro.add_sheet("Percipienti")
libro.add_sheet("Altro").write(0, 0, "non letto")
data = xlwt.easyxf(num_format_str="dd/mm/yyyy")

foglio.write(0, 1, "Anagrafica Percipienti")
foglio.write(0, 2, "Varnel")
foglio.write(1, 0, "Cognome")
# row 3: a complete worker with a date cell and a numeric postal code
for colonna, valore in enumerate(["Rossi", "Mario", "RSSMRA80A01H501U", "Roma", "RM"]):
    foglio.write(2, colonna, valore)
foglio.write(2, 5, datetime.date(1980, 1, 1), data)
foglio.write(2, 10, 123)
foglio.write(2, 16, 2.5)
# row 5: accented text, row 4 left empty
foglio.write(4, 0, "Perché")
foglio.write(4, 1, "Nicolò")
foglio.write(4, 5, "12/03/2024")
libro.save(sys.argv[1])
