/*
 * Defines the table of libcrypto's functions and the exported entry that returns it.
 */
#include "libraries/CryptoLibrary.h"

KALVOREN_LIBRARY(Crypto)
