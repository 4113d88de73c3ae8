/*
 * Defines SquishPart::table from its members' own initialisers and exports kalvorenSquishPart().
 */
#include "parts/SquishPart.h"

KALVOREN_PART(Squish)
