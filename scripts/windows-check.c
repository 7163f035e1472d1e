// The Credential Manager's entries for scripts/windows.sh's checks under Wine, through the interface
// the program's keyring library uses (Wine has no cmdkey):
//
//   windows-check credential NAME  exit status 0 when a generic credential of that name is stored
//   windows-check forget NAME      deletes that credential; exit status 0 also when there was none
#include <windows.h>
#include <stdio.h>
#include <wchar.h>
#include <wincred.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && wcscmp(argv[1], L"credential") == 0) {
        PCREDENTIALW credential;
        if (!CredReadW(argv[2], CRED_TYPE_GENERIC, 0, &credential))
            return 1;
        CredFree(credential);
        return 0;
    }
    if (argc == 3 && wcscmp(argv[1], L"forget") == 0)
        return CredDeleteW(argv[2], CRED_TYPE_GENERIC, 0) || GetLastError() == ERROR_NOT_FOUND ? 0 : 1;
    fputs("usage: windows-check credential NAME | forget NAME\n", stderr);
    return 2;
}
