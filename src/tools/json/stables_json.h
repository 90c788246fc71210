/* The JSON form of the stables document:
 *   {"system types": {NAME: {"majors": {MAJOR: {"stable": TEXT}, ...}}, ...}}
 * Every member shown is required and no other is allowed; keys compare byte for byte. */
#pragma once

#include "json/json.h"
#include "records/generated/data___stables.h"
#include "runtime/dympage.h"

/* Reads one document from the lexer into root and stops after its closing brace. 0, or -1 with
 * root->error set to an "invalid json, ..." text; the document stays filled up to the failure.
 * REQUIRES: root is empty and was allocated in arena. */
int data___stables___parse_json_f(dympage_t* arena, data___stables___root_t* root, json_lexer_t* lexer);
