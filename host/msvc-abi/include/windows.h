// The few declarations of the Windows platform that the module's glue and
// platform layer (host/module_glue_windows.cpp, host/platform_windows.cpp)
// use, for the Microsoft-ABI module build, which has no platform headers.
// The functions are kernel32.dll's, reached through an import library the
// build makes (kernel32.def).
#pragma once

#include <stddef.h>
#include <stdint.h>

#define WINAPI __stdcall

typedef int BOOL;
typedef unsigned long DWORD;
typedef void *LPVOID;
typedef void *HANDLE;
struct HINSTANCE__;
typedef HINSTANCE__ *HINSTANCE;  // as host/platform.h declares it
typedef HINSTANCE HMODULE;
typedef int (WINAPI *FARPROC)();

struct _SECURITY_ATTRIBUTES;     // never given here
struct _OVERLAPPED;              // never given here
struct _IMAGE_DOS_HEADER;        // only its address is taken
typedef struct _IMAGE_DOS_HEADER IMAGE_DOS_HEADER;

#define TRUE 1
#define FALSE 0

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(-1))
#define FILE_ATTRIBUTE_DIRECTORY 0x10ul
#define FILE_ATTRIBUTE_NORMAL 0x80ul
#define GENERIC_READ 0x80000000ul
#define GENERIC_WRITE 0x40000000ul
#define FILE_SHARE_READ 0x1ul
#define FILE_SHARE_WRITE 0x2ul
#define FILE_SHARE_DELETE 0x4ul
#define CREATE_ALWAYS 2ul
#define OPEN_EXISTING 3ul

extern "C" {
BOOL WINAPI DisableThreadLibraryCalls(HMODULE module);
HMODULE WINAPI GetModuleHandleA(const char *name);
FARPROC WINAPI GetProcAddress(HMODULE module, const char *name);
DWORD WINAPI GetFileAttributesA(const char *path);
HANDLE WINAPI CreateFileA(const char *path, DWORD access, DWORD share, _SECURITY_ATTRIBUTES *security,
                          DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL WINAPI ReadFile(HANDLE file, void *buffer, DWORD size, DWORD *read, _OVERLAPPED *overlapped);
BOOL WINAPI WriteFile(HANDLE file, const void *buffer, DWORD size, DWORD *written, _OVERLAPPED *overlapped);
BOOL WINAPI CloseHandle(HANDLE handle);
BOOL WINAPI DeleteFileA(const char *path);
}
