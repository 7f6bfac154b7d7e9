/*
 * libTolvaren.so: the roster module's ten exports.
 *
 * The host passes its records (below) by pointer and out arguments by pointer. Every call
 * returns only when its window has closed or its file is written. No exception leaves an export: a
 * failure inside the module is logged to tolvaren.log in the module's home folder and the call
 * returns as a failed call would.
 *
 * Strings handed back (FileName, the person source text) are new counted wide strings allocated
 * by the library with malloc; free each with TolvarenFreeString. The library never frees a string
 * the host passed in, also where it replaces an in/out argument: that string stays the host's.
 */
#ifndef TOLVAREN_H
#define TOLVAREN_H

/* Complete on its own: a host written in C or C++ includes this header and nothing else. */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#ifndef __cplusplus
#include <stdbool.h>
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * The records that the host passes to the module's exports. C layout, x86-64.
 *
 * Strings are counted UTF-16 ("wide strings"): the pointer points at the characters, the 32-bit
 * byte count (not counting the terminating 0 character) stands in the 4 bytes before them. A null
 * pointer is an empty string. Pointers and the window handle are 8 bytes.
 *
 *   TCommParam (64 bytes)               TTolvarenParam (104 bytes)
 *   offset field                        offset field
 *    0     ServerName    wide string     0     CommParam     TCommParam
 *    8     Password      wide string    64     Condition     wide string
 *   16     DatabaseName  wide string    72     PersonSource  wide string
 *   24     AppHandle     window id      80     AutoRefresh   1 byte (0/1), 3 bytes padding
 *   32     UserName      wide string    84     MCID          32-bit integer
 *   40     DBUserID      wide string    88     MCIDList      wide string
 *   48     Reserve1      wide string    96     ModuleList    wide string
 *   56     Reserve2      wide string
 */

typedef char16_t* TolvarenWideString;

typedef struct TCommParam {
  TolvarenWideString ServerName;
  TolvarenWideString Password;
  TolvarenWideString DatabaseName;
  uint64_t AppHandle; /* native window id of the host's main window; 0 = none */
  TolvarenWideString UserName;
  TolvarenWideString DBUserID;
  TolvarenWideString Reserve1;
  TolvarenWideString Reserve2;
} TCommParam;

typedef struct TTolvarenParam {
  TCommParam CommParam;
  TolvarenWideString Condition;
  TolvarenWideString PersonSource;
  uint8_t AutoRefresh;
  int32_t MCID;
  TolvarenWideString MCIDList;
  TolvarenWideString ModuleList;
} TTolvarenParam;

/* Designer for new and existing rosters of the "ZP"/"PX" modules. *mcid >= 0 opens that roster;
 * a negative id starts a new one, and an id below 1 receives the id the designer ends with.
 * True when the connection test passed. */
bool ShowZPTolvarenForm(const TCommParam* param, int32_t* mcid);
bool ShowPXTolvarenForm(const TCommParam* param, int32_t* mcid);

/* Fill a roster without showing it and write it as a workbook for the host. *fileName receives
 * the data file's name before anything else. A call that writes no file (no connection, no such
 * roster, a bad record, no turn on the data file) leaves the numeric outs as the host put them:
 * put a value there that no filled roster gives, such as -1, and take the file as this call's
 * result only when they changed. Such a call removes the earlier call's file where it can; the
 * name it hands back may still name a file another call wrote. The data-file calls of one home
 * folder take turns on its one data file; a call waits for its turn at most TOLVAREN_HOST_WAIT
 * seconds (600 without it) and fails after that. */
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
