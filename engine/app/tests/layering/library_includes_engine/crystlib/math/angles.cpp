#include "engine/run/messages.h"
