#include "HostText.h"
