#include "LinkCore.h"
