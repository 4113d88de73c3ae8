/*
 * Defines ASTCPart::table from its members' own initialisers and exports kalvorenASTCPart().
 */
#include "parts/ASTCPart.h"

KALVOREN_PART(ASTC)
