/*
 * Defines FreeTypePart::table from its members' own initialisers and exports
 * kalvorenFreeTypePart().
 */
#include "parts/FreeTypePart.h"

KALVOREN_PART(FreeType)
