/*
 * Defines PNGPart::table from its members' own initialisers and exports kalvorenPNGPart().
 */
#include "parts/PNGPart.h"

KALVOREN_PART(PNG)
