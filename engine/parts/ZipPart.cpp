/*
 * Defines ZipPart::table from its members' own initialisers and exports kalvorenZipPart().
 */
#include "parts/ZipPart.h"

KALVOREN_PART(Zip)
