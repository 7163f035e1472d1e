; The machine's settings folder, %ProgramData%\Halvreton, which the program reads and never writes.
; Every user may make folders in ProgramData, and a folder made there inherits entries that let every
; user add files to it: one made first by a user, or left to inheritance, would let any user write the
; settings that every user of the machine reads. So the installer, which runs as an administrator,
; makes it with permissions of its own; one already in place is taken over and given the same.

!include LogicLib.nsh

; Owned by the administrators; not inheriting ProgramData's entries; the system and the administrators
; with full control, users with read and list (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE).
!define HALVRETON_FOLDER_SDDL "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
!define HALVRETON_FILE_SDDL "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)"
!define CSIDL_COMMON_APPDATA 0x23
!define ERROR_ALREADY_EXISTS 183
!define OWNER_SECURITY_INFORMATION 1
!define DACL_SECURITY_INFORMATION 4
!define INVALID_HANDLE_VALUE -1
!define FILE_ATTRIBUTE_DIRECTORY 0x10
!define FILE_ATTRIBUTE_REPARSE_POINT 0x400
!define FILE_SHARE_READ 1
!define ERROR_SHARING_VIOLATION 32
!define OPEN_EXISTING 3
; FILE_READ_ATTRIBUTES | WRITE_DAC | WRITE_OWNER, which the privileges turned on below grant whatever
; the permissions it has
!define HALVRETON_TAKEOVER_ACCESS 0xC0080
; FILE_FLAG_BACKUP_SEMANTICS (folders too, and the privileges count) | FILE_FLAG_OPEN_REPARSE_POINT (a
; link itself, not what it points to)
!define HALVRETON_OPEN_AS_IT_IS 0x02200000

; Turns on one of the administrator's privileges for this process. $R0: its name.
Function HalvretonEnablePrivilege
  System::Call 'kernel32::GetCurrentProcess() p .R1'
  ; TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY
  System::Call 'advapi32::OpenProcessToken(p R1, i 0x28, *p .R2) i .R3'
  ${If} $R3 <> 0
    System::Call 'advapi32::LookupPrivilegeValueW(p 0, w R0, *l .R4) i .R3'
    ${If} $R3 <> 0
      ; TOKEN_PRIVILEGES: one privilege, its LUID, SE_PRIVILEGE_ENABLED
      System::Call '*(i 1, l R4, i 2) p .R5'
      System::Call 'advapi32::AdjustTokenPrivileges(p R2, i 0, p R5, i 0, p 0, p 0)'
      System::Free $R5
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p R2)'
  ${EndIf}
FunctionEnd

; Gives a file or folder that exists the owner and the permissions of a descriptor in SDDL, as written
; (its DACL protected from ProgramData's inherited entries). It is opened once, and what is checked and
; given the permissions is what that handle holds: looked up again by its name, it could be a link a
; user put in its place in between. $R0: the path, $R1: the SDDL, $R7: 1 for a folder, 0 for a file;
; $R2: empty, or why not; $R5: the open handle when $R2 is empty, which the caller closes.
Function HalvretonTakeOver
  ; Shared for reading only: nobody renames or removes it while it is open, and a handle a user opened
  ; before to write it or its folder (which would keep that right after the permissions change)
  ; makes this open fail instead.
  System::Call 'kernel32::CreateFileW(w R0, i ${HALVRETON_TAKEOVER_ACCESS}, i ${FILE_SHARE_READ}, p 0, i ${OPEN_EXISTING}, i ${HALVRETON_OPEN_AS_IT_IS}, p 0) p .R5 ?e'
  Pop $R4
  ${If} $R5 = ${INVALID_HANDLE_VALUE}
    ${If} $R4 = ${ERROR_SHARING_VIOLATION}
      StrCpy $R2 "a program has it open to change it: close it"
    ${Else}
      StrCpy $R2 "error $R4"
    ${EndIf}
    Return
  ${EndIf}
  ; BY_HANDLE_FILE_INFORMATION, in 32-bit words: its attributes, three times, the volume, the size,
  ; the number of names, the file's index.
  System::Call '*(i, i, i, i, i, i, i, i, i, i, i, i, i) p .R6'
  System::Call 'kernel32::GetFileInformationByHandle(p R5, p R6) i .R2 ?e'
  Pop $R4
  System::Call '*$R6(i .R3, i, i, i, i, i, i, i, i, i, i .R9)'
  System::Free $R6
  ${If} $R2 = 0
    StrCpy $R2 "error $R4"
  ${Else}
    StrCpy $R2 ""
    IntOp $R6 $R3 & ${FILE_ATTRIBUTE_DIRECTORY}
    ${If} $R6 <> 0
      StrCpy $R6 1
    ${EndIf}
    IntOp $R3 $R3 & ${FILE_ATTRIBUTE_REPARSE_POINT}
    ; A link would take the permissions, and the settings, somewhere else; a file with another name
    ; elsewhere would give that one the permissions too.
    ${If} $R3 <> 0
      StrCpy $R2 "it is a link"
    ${ElseIf} $R6 <> $R7
      StrCpy $R2 "it is not what it should be: a folder where a file belongs, or a file where a folder does"
    ${ElseIf} $R7 = 0
    ${AndIf} $R9 > 1
      StrCpy $R2 "it has $R9 names"
    ${EndIf}
  ${EndIf}
  ${If} $R2 == ""
    System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w R1, i 1, *p .R3, p 0) i .R2 ?e'
    Pop $R4
    ${If} $R2 = 0
      StrCpy $R2 "error $R4"
    ${Else}
      ; The owner first, then the permissions; the handle has the right to change both from the
      ; privileges, whatever permissions a user's folder had.
      System::Call 'advapi32::SetKernelObjectSecurity(p R5, i ${OWNER_SECURITY_INFORMATION}, p R3) i .R2 ?e'
      Pop $R4
      ${If} $R2 <> 0
        System::Call 'advapi32::SetKernelObjectSecurity(p R5, i ${DACL_SECURITY_INFORMATION}, p R3) i .R2 ?e'
        Pop $R4
      ${EndIf}
      System::Call 'kernel32::LocalFree(p R3)'
      ${If} $R2 <> 0
        StrCpy $R2 ""
      ${Else}
        StrCpy $R2 "error $R4"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $R2 != ""
    System::Call 'kernel32::CloseHandle(p R5)'
  ${EndIf}
FunctionEnd

Var HalvretonFolder

Function HalvretonMachineSettingsFolder
  System::Call 'shell32::SHGetFolderPathW(p 0, i ${CSIDL_COMMON_APPDATA}, p 0, i 0, w .R0) i .R2'
  ${If} $R2 <> 0
    MessageBox MB_ICONSTOP "Windows did not name the ProgramData folder (error $R2)." /SD IDOK
    Abort
  ${EndIf}
  StrCpy $R8 "$R0\Halvreton"
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${HALVRETON_FOLDER_SDDL}", i 1, *p .R3, p 0) i .R2 ?e'
  Pop $R4
  ${If} $R2 = 0
    MessageBox MB_ICONSTOP "The permissions of $R8 could not be put together (error $R4)." /SD IDOK
    Abort
  ${EndIf}
  ; SECURITY_ATTRIBUTES: its size, the descriptor (after 4 bytes of padding), no inherited handle
  System::Call '*(i 24, i 0, p R3, i 0, i 0) p .R5'
  System::Call 'kernel32::CreateDirectoryW(w R8, p R5) i .R2 ?e'
  Pop $R4
  System::Free $R5
  System::Call 'kernel32::LocalFree(p R3)'
  ${If} $R2 <> 0
    DetailPrint "Made $R8: administrators write, users read"
    Return
  ${ElseIf} $R4 <> ${ERROR_ALREADY_EXISTS}
    MessageBox MB_ICONSTOP "$R8 could not be made (error $R4)." /SD IDOK
    Abort
  ${EndIf}
  ; In place before this installation (an earlier one's, or anyone's): taken over, and so is the
  ; settings file in it, the one file the program reads there.
  StrCpy $R0 SeTakeOwnershipPrivilege
  Call HalvretonEnablePrivilege
  StrCpy $R0 SeRestorePrivilege
  Call HalvretonEnablePrivilege
  StrCpy $R0 $R8
  StrCpy $R1 "${HALVRETON_FOLDER_SDDL}"
  StrCpy $R7 1
  Call HalvretonTakeOver
  ${If} $R2 == ""
    ; The folder stays open, so that the file's path goes through the folder just taken over.
    StrCpy $HalvretonFolder $R5
    ${If} ${FileExists} "$R0\Halvreton.conf"
      StrCpy $R0 "$R0\Halvreton.conf"
      StrCpy $R1 "${HALVRETON_FILE_SDDL}"
      StrCpy $R7 0
      Call HalvretonTakeOver
      ${If} $R2 == ""
        System::Call 'kernel32::CloseHandle(p R5)'
      ${EndIf}
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p $HalvretonFolder)'
  ${EndIf}
  ${If} $R2 != ""
    MessageBox MB_ICONSTOP "$R0 was in place and could not be given its permissions ($R2): remove it and install again." /SD IDOK
    Abort
  ${EndIf}
  DetailPrint "Took over $R8: administrators write, users read"
FunctionEnd
