#pragma once
// CorvaneHalt's window: it has no controls and exists so that the engine
// stop runs once it is shown. The program ends when it closes.
#include "platform/Forms.h"
#include "platform/Handles.h"

class THauptForm : public TForm {
public:
  THauptForm();

private:
  void FormShow();

  // The engine's mutex, held until the program ends when nothing ran.
  THandle mutex;
};
