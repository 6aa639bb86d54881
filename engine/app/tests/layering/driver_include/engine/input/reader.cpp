#include "engine/app/run_problem.h"
