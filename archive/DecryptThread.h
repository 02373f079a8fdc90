#pragma once
// The worker that restores an enc file (layout in archive/EncFiles.h):
// without an encryption object it copies the file unchanged.
//
// The header and the password are checked before anything is created; the
// decrypted data go into a temporary file beside the destination, which
// replaces it only when the authentication code matched.
#include <string>

#include "archive/CopyThread.h"
#include "archive/EncFiles.h"

class TDecryptThread : public TCopyThread {
public:
  TDecryptThread(const std::wstring& ASourceName, const std::wstring& ADestName, TEncryption* AEncryption,
                 bool ASuspend, int ABufSize, TThreadPriority APriority);

protected:
  int Run() override { return FCrypting ? DecryptFile() : CopyFile(); }
  // 0 or 4; a stored key mode is given to the encryption object.
  int ReadEncHeader(TStream& Source, TEncHeader& Header);
  int DecryptFile();
};
