// The platform's dynamic loader as the stand-in host uses it: open a module
// file (its load glue runs), find an exported routine by name, close it
// (its unload glue runs). A POSIX and a Windows implementation sit beside
// this header; neither includes the host interface, so the Windows one can
// include the platform's own headers.
#pragma once

#include <string>

// Exported with the test-facing API: the tests load modules through it too.
#pragma GCC visibility push(default)

namespace sim::library {

// The file name ending of a module on this platform: ".so" or ".dll".
extern const char *const kModuleSuffix;

// The loaded module, or null with the loader's message in error.
void *open(const std::string &path, std::string &error);

// A routine or object the module exports under that name, or null (with
// the loader's message in error, when given).
void *symbol(void *handle, const char *name, std::string *error = nullptr);

// Drops the reference open() took; false with the loader's message in error.
bool close(void *handle, std::string &error);

// Whether the file of that path is loaded in the process now.
bool isLoaded(const std::string &path);

}  // namespace sim::library

#pragma GCC visibility pop
