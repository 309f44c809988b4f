#include "ATEMConnection.h"
