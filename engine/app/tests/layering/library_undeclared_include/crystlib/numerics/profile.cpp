#include "crystlib/math/zorl_angle_constants.h"
