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
