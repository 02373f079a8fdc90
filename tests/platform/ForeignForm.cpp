// A form of another process for the tests of finding our own controls: one
// main form with a button, titled by the first argument, until it is closed.
// Its windows carry the same control property as those of the test.
#include <windows.h>

#include <string>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (__argc < 2) return 2;
  TForm form({.Caption = __wargv[1], .ClientWidth = 300, .ClientHeight = 120, .Position = poScreenCenter});
  TButton button(&form,
                 {.Name = L"btForeign", .Left = 10, .Top = 10, .Width = 120, .Height = 30, .Caption = L"Foreign"});
  Application.Run(form);
  return 0;
}
