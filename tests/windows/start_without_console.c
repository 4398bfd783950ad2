/* Starts a Windows program as Explorer does: no console and no standard
 * handles. Waits for it and ends with its exit status (255 when it cannot
 * be started).
 *
 * usage: start_without_console PROGRAM.exe [ARGUMENT...]
 * The arguments are put on the command line as given, each in quotes. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        fputs("usage: start_without_console PROGRAM.exe [ARGUMENT...]\n", stderr);
        return 255;
    }
    static wchar_t line[32768];
    size_t used = 0;
    for (int i = 1; i < argc; ++i) {
        int n = swprintf(line + used, sizeof line / sizeof line[0] - used, L"%s\"%ls\"", i > 1 ? L" " : L"", argv[i]);
        if (n < 0) return 255;
        used += (size_t)n;
    }
    STARTUPINFOW start;
    ZeroMemory(&start, sizeof start);
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESHOWWINDOW;
    start.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(argv[1], line, NULL, NULL, FALSE, DETACHED_PROCESS, NULL, NULL, &start, &process)) {
        fprintf(stderr, "start_without_console: cannot start the program (error %lu)\n", GetLastError());
        return 255;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 255;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return (int)status;
}
