/* A host written in C: it includes the public header alone, with no other include folder than
 * the header's own, and calls the library through it. */
#include "Tolvaren.h"

#include <stdio.h>

_Static_assert(sizeof(TCommParam) == 64, "TCommParam is 64 bytes");
_Static_assert(offsetof(TCommParam, AppHandle) == 24, "AppHandle at 24");
_Static_assert(sizeof(TTolvarenParam) == 104, "TTolvarenParam is 104 bytes");
_Static_assert(offsetof(TTolvarenParam, AutoRefresh) == 80, "AutoRefresh at 80");
_Static_assert(offsetof(TTolvarenParam, MCID) == 84, "MCID at 84");

int main(void) {
  /* Every export is declared with the type the library defines (the link resolves them all). */
  void (*fill)(const TTolvarenParam*, int32_t*, int32_t*, int32_t*, TolvarenWideString*) =
      ShowRefreshDataForm2;
  bool (*designer)(const TCommParam*, int32_t*) = ShowZPTolvarenForm;
  void (*mainForm)(const TTolvarenParam*, bool) = ShowTolvarenMainForm2;
  if (!fill || !designer || !mainForm) return 1;
  TolvarenFreeString(NULL);
  puts("ok");
  return 0;
}
