/*
 * Defines TLSPart::table from its members' own initialisers and exports kalvorenTLSPart().
 */
#include "parts/TLSPart.h"

KALVOREN_PART(TLS)
