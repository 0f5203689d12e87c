// The fifteen creatable classes the server offers; each module keeps its own
// classes' identities beside them.
#pragma once
#include "attendance/class_ids.h"
#include "device/class_ids.h"
#include "patrol/class_ids.h"
#include "sync/class_ids.h"
