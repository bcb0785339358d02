#include "gamedata/FormationCatalogue.h"

FormationCatalogue gFormationCatalogue;
