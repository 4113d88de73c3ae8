#include "libraries/TLSLibrary.h"

KALVOREN_LIBRARY(TLS)
