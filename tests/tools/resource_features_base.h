// Included by resource_features_ids.h: identifiers two levels down.
#pragma once

#define IDS_BASE_NESTED 0x20 /* hexadecimal, with a comment after it */
