/* The JSON form of the version-information record (written only):
 *   {"platform version":TEXT,"system types":{NAME:{"version":TEXT},...}}
 * with the system types in ascending name order. */
#pragma once

#include "json/json.h"
#include "records/generated/image___version_info.h"

/* Writes root through the generator; texts go out up to their first NUL byte. 0, or -1 with
 * root->error set at the first value the generator refuses. */
int image___version_info___serialize_json_f(image___version_info___root_t* root, json_gener_t* gener);
