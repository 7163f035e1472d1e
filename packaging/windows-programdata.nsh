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
!define INVALID_FILE_ATTRIBUTES -1
!define FILE_ATTRIBUTE_REPARSE_POINT 0x400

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
; (its DACL protected from ProgramData's inherited entries). $R0: the path, $R1: the SDDL; $R2: empty,
; or why not.
Function HalvretonTakeOver
  ; A link put in its place would take the permissions, and the settings, somewhere else.
  System::Call 'kernel32::GetFileAttributesW(w R0) i .R6 ?e'
  Pop $R4
  ${If} $R6 = ${INVALID_FILE_ATTRIBUTES}
    StrCpy $R2 "error $R4"
    Return
  ${EndIf}
  IntOp $R6 $R6 & ${FILE_ATTRIBUTE_REPARSE_POINT}
  ${If} $R6 <> 0
    StrCpy $R2 "it is a link"
    Return
  ${EndIf}
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w R1, i 1, *p .R3, p 0) i .R2 ?e'
  Pop $R4
  ${If} $R2 = 0
    StrCpy $R2 "error $R4"
    Return
  ${EndIf}
  ; The owner first: a user's folder may deny the administrators the right to change its permissions,
  ; which its owner always has.
  System::Call 'advapi32::SetFileSecurityW(w R0, i ${OWNER_SECURITY_INFORMATION}, p R3) i .R2 ?e'
  Pop $R4
  ${If} $R2 <> 0
    System::Call 'advapi32::SetFileSecurityW(w R0, i ${DACL_SECURITY_INFORMATION}, p R3) i .R2 ?e'
    Pop $R4
  ${EndIf}
  System::Call 'kernel32::LocalFree(p R3)'
  ${If} $R2 <> 0
    StrCpy $R2 ""
  ${Else}
    StrCpy $R2 "error $R4"
  ${EndIf}
FunctionEnd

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
  Call HalvretonTakeOver
  ${If} $R2 == ""
  ${AndIf} ${FileExists} "$R8\Halvreton.conf"
    StrCpy $R0 "$R8\Halvreton.conf"
    StrCpy $R1 "${HALVRETON_FILE_SDDL}"
    Call HalvretonTakeOver
  ${EndIf}
  ${If} $R2 != ""
    MessageBox MB_ICONSTOP "$R0 was in place and could not be given its permissions ($R2): remove it and install again." /SD IDOK
    Abort
  ${EndIf}
  DetailPrint "Took over $R8: administrators write, users read"
FunctionEnd
