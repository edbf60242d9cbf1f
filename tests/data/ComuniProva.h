#pragma once

// A small municipalities database (TirvoComuni.mdb as the catalogue defines it) for the lookup and the
// fiscal-code check. Failures throw std::runtime_error.
//
//   Comune        Prov  Codice  CAP    CodReg  Regione    Aliquota
//   MONTECALVO    AA    M001    27040  03      LOMBARDIA  0.8      (inserted before MONTE)
//   MONTE         AA    M002    27041  Null    Null       Null
//   ROMA          RM    H501    00118  12      LAZIO      0.9
//   SANT'ANGELO   BB    S001    82010  15      CAMPANIA   Null
//   SAN MARCO     BB    S002    82011  15      CAMPANIA   Null
//   SAN GIORGIO   BB    S003    82012  15      CAMPANIA   Null
//   MILANO        MI    F205    20121  03      LOMBARDIA  0.8
//   CORTO         CC    K12     00000  01      PIEMONTE   Null     (a code of three characters)
//   FRANCIA       EE    Z110
// Aggiornamento: 30 June 2025.

#include "support/AmbienteTest.h"

#include <QString>

namespace ComuniProva {

void crea(const QString& percorso);

} // namespace ComuniProva

// A test base whose program folder holds that database.
class AmbienteComuni : public AmbienteTest {
protected:
    void SetUp() override;
};
