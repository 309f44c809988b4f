#include "SwitcherState.h"
