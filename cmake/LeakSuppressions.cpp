// Linked into every test program of a sanitizer build (TOLVAREN_SANITIZE). fontconfig keeps its
// caches until the process ends; they are not the program's leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}
