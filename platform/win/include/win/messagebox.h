#pragma once
// Modal message boxes. There is no screen here: each box writes its caption and text to standard
// error and to a sink that tests read, and is answered from a queue that tests fill; with an empty
// queue the box answers with its default button.
//
// A program that a test starts as a process of its own gets its answers and reports its dialogs
// through two settings, read at the first box or folder dialog (win/shell.h):
//   KORV_DIALOG_ANSWERS  a file of answers, queued ahead of any a test queues in the process, one a
//                        line: "box <number>" answers a message box (IDOK ... IDNO), "folder <path>"
//                        chooses a folder (the rest of the line, UTF-8), "folder-cancel" cancels a
//                        folder dialog. Blank lines and lines beginning with '#' are skipped; a
//                        malformed line is reported on standard error and skipped.
//   KORV_DIALOG_LOG      a file to which each box and folder dialog is appended as one line:
//                          box <type> <answer> "<caption>" "<text>"
//                          folder <flags> "<title>" "<selection>" "<folder>"   (or cancel at the end)
//                        The type and flags are decimal; texts are UTF-8 with '"', '\\' and control
//                        characters written as \", \\, \n, \r, \t or \xHH.
#include <string>
#include <vector>

#include "win/types.h"

// Buttons (low four bits of the type).
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
// Icons.
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
// Default button.
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
// Modality and placement.
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Narrow texts are taken as UTF-8.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---- test interface -------------------------------------------------------------------------
struct korvMessageBoxRecordS {
  HWND owner;
  std::u16string caption;
  std::u16string text;
  UINT type;
  int answer;  // what the box returned
};

// The boxes shown since the last call, oldest first; the sink is emptied.
std::vector<korvMessageBoxRecordS> korvTakeMessageBoxes();
// Queues the answer of a coming box (first queued, first used).
void korvQueueMessageBoxAnswer(int answer);
// Drops queued answers and shown boxes.
void korvResetMessageBoxes();
