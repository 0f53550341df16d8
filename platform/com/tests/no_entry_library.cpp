// A shared library that is no component server: it exports none of the
// entry points.
extern "C" __attribute__((visibility("default"))) int NotAComponent() { return 42; }
