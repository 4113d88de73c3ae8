/*
 * Defines CryptoPart::table from its members' own initialisers and exports kalvorenCryptoPart().
 */
#include "parts/CryptoPart.h"

KALVOREN_PART(Crypto)
