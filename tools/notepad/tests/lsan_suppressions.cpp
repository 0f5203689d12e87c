// fontconfig keeps a cache it never frees; every test program that lays out text
// with Qt reports it under LeakSanitizer. Our own allocations stay checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
