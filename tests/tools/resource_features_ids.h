// Identifiers of resource_features.rc.
#pragma once
#include "resource_features_base.h"

#define IDS_FROM_HEADER 10
#define IDD_SAMPLE 200
#define IDC_NAME 1001
// Minus one is customary for controls that nobody looks up.
#define IDC_STATIC -1
