#include "engine/run/messages.h"
#include "engine/listing/listing_writer.h"
