/*
 * Defines JPEGPart::table from its members' own initialisers and exports kalvorenJPEGPart().
 */
#include "parts/JPEGPart.h"

KALVOREN_PART(JPEG)
