#pragma once

// The grid editor's validation through the program's one field validator, IOCont.

#include "data/EditorGriglia.h"

ValidazioneCampi ValidazioneIOCont();
