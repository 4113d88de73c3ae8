/*
 * Defines LZ4Part::table from its members' own initialisers and exports kalvorenLZ4Part().
 */
#include "parts/LZ4Part.h"

KALVOREN_PART(LZ4)
