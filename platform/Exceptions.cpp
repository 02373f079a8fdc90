/*
 * Builds each exception's wide message and keeps a UTF-8 copy of it for what().
 */
#include "platform/Exceptions.h"

#include "platform/TextCodec.h"

Exception::Exception(std::wstring message)
    : FMessage(std::move(message)), FWhat(ToUtf8(FMessage)) {}

EInOutError::EInOutError(std::wstring message, int errorCode)
    : Exception(std::move(message)), FErrorCode(errorCode) {}
