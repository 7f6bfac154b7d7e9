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
#ifndef TOLVAREN_HOST_RECORDS_H
#define TOLVAREN_HOST_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}  // extern "C"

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

#endif
