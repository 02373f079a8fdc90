#pragma once
// The common base of the suite's exception classes. Everything we raise on
// purpose derives from it, so a handler can tell our own errors from
// std::bad_alloc and friends.
#include <exception>
#include <string>

class Exception : public std::exception {
public:
  explicit Exception(std::wstring message);
  const std::wstring& Message() const noexcept { return FMessage; }
  // The message as UTF-8, for code that only speaks std::exception.
  const char* what() const noexcept override { return FWhat.c_str(); }

private:
  std::wstring FMessage;
  std::string FWhat;
};

// A value that cannot be converted, or a format that does not fit its arguments.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// Stream errors under the names the settings code has always caught.
class EStreamError : public Exception {
public:
  using Exception::Exception;
};

// A file that exists but cannot be opened or read.
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// A file that cannot be created.
class EFCreateError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// A file that could not be written completely.
class EWriteError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// A file-system failure with the Windows error code that caused it.
class EInOutError : public Exception {
public:
  EInOutError(std::wstring message, int errorCode);
  int ErrorCode() const noexcept { return FErrorCode; }

private:
  int FErrorCode;
};
