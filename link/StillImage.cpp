#include "StillImage.h"
