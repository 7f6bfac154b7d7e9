// The host's records as the module reads them: defined once, in the public header, and checked
// here against the layout the host relies on.
#ifndef TOLVAREN_HOST_RECORDS_H
#define TOLVAREN_HOST_RECORDS_H

#include <cstddef>

#include "include/Tolvaren.h"

static_assert(sizeof(TCommParam) == 64);
static_assert(offsetof(TCommParam, AppHandle) == 24);
static_assert(offsetof(TCommParam, UserName) == 32);
static_assert(offsetof(TCommParam, Reserve2) == 56);
static_assert(sizeof(TTolvarenParam) == 104);
static_assert(offsetof(TTolvarenParam, Condition) == 64);
static_assert(offsetof(TTolvarenParam, PersonSource) == 72);
static_assert(offsetof(TTolvarenParam, AutoRefresh) == 80);
static_assert(offsetof(TTolvarenParam, MCID) == 84);
static_assert(offsetof(TTolvarenParam, MCIDList) == 88);
static_assert(offsetof(TTolvarenParam, ModuleList) == 96);

#endif
