/*
 * libTolvaren.so: the roster module's ten exports.
 *
 * The host passes its records by pointer (see foundation/session/HostRecords.h for their layout)
 * and out arguments by pointer. Every call returns only when its window has closed or its file is
 * written. No exception leaves an export: a failure inside the module is logged to tolvaren.log
 * in the module's home folder and the call returns as a failed call would.
 *
 * Strings handed back (FileName, the person source text) are new counted wide strings allocated
 * by the library with malloc; free each with TolvarenFreeString. The library never frees a string
 * the host passed in, also where it replaces an in/out argument: that string stays the host's.
 */
#ifndef TOLVAREN_H
#define TOLVAREN_H

#include <stdint.h>
#include <stdlib.h>

#include "foundation/session/HostRecords.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Designer for new and existing rosters of the "ZP"/"PX" modules. *mcid >= 0 opens that roster;
 * a negative id starts a new one, and an id below 1 receives the id the designer ends with.
 * True when the connection test passed. */
bool ShowZPTolvarenForm(const TCommParam* param, int32_t* mcid);
bool ShowPXTolvarenForm(const TCommParam* param, int32_t* mcid);

/* Fill a roster without showing it and write it as a workbook for the host. *fileName receives
 * the data file's name before anything else; the numeric outs keep their values when the
 * connection fails. */
void OutZPDidaVarDataFile(const TTolvarenParam* param, int32_t* maxRow, int32_t* maxCol,
                          int32_t* fixedRows, TolvarenWideString* fileName);
void OutPXDidaVarDataFile(const TTolvarenParam* param, int32_t* maxRow, int32_t* maxCol,
                          int32_t* fixedRows, TolvarenWideString* fileName);
void ShowRefreshDataForm2(const TTolvarenParam* param, int32_t* maxRow, int32_t* maxCol,
                          int32_t* fixedRows, TolvarenWideString* fileName);
void ShowRefreshDataForm(const TTolvarenParam* param, int32_t* maxRow, int32_t* maxCol,
                         TolvarenWideString* fileName);

/* The refresh dialog alone: *personSource in and, on OK, out. */
bool ShowTolvarenRefreshForm(const TCommParam* param, TolvarenWideString* personSource);

/* The main roster window. */
void ShowTolvarenMainForm2(const TTolvarenParam* param, bool personSourceIsParam);
void ShowTolvarenMainForm(const TTolvarenParam* param);

/* The new-roster wizard. */
void ShowAddTolvarenForm(const TCommParam* param);

/* Frees a string that the library handed back; null is ignored. */
static inline void TolvarenFreeString(TolvarenWideString s) {
  if (s) free((char*)s - sizeof(uint32_t));
}

#ifdef __cplusplus
}  // extern "C"
#endif

#endif
