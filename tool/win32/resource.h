// Resource and control identifiers of the Windows window tool, shared by the
// resource script and the window code.
#pragma once

// The tool's icon (the first icon of the executable, shown by the shell).
#define IDI_M428 1

// Control identifiers. The two buttons use the dialog manager's IDOK and
// IDCANCEL so that Enter and Escape reach them through IsDialogMessage.
#define IDC_LABEL1 101
#define IDC_LABEL3 102
#define IDC_LABELA1 103
#define IDC_LABELM 104
