/*
 * Generic helpers that call a COM property getter or setter through a member-function pointer on
 * the object a TComPtr holds. They convert between BSTR and std::wstring and between VARIANT_BOOL
 * and bool, and query a trigger for a more specific interface.
 */
#pragma once
// Reading and writing the properties of the Task Scheduler's COM objects:
// a failed call raises EOleSysError.
#include <windows.h>

#include <string>

#include "platform/ComObj.h"
#include "platform/Handles.h"

namespace ComProperties {

template <typename TObject, typename TMethod>
std::wstring GetText(const TComPtr<TObject>& Object, TMethod Method) {
  // TBStr holds the string the getter hands back and turns it into a std::wstring.
  TBStr value;
  OleCheck((Object.Get()->*Method)(&value));
  return value.Text();
}

template <typename TObject, typename TMethod>
void PutText(const TComPtr<TObject>& Object, TMethod Method, const std::wstring& Value) {
  TBStr value(Value);
  OleCheck((Object.Get()->*Method)(value.Get()));
}

template <typename TObject, typename TMethod>
bool GetBool(const TComPtr<TObject>& Object, TMethod Method) {
  VARIANT_BOOL value = VARIANT_FALSE;
  OleCheck((Object.Get()->*Method)(&value));
  // Only VARIANT_FALSE (0) reads as false; any other value, not only VARIANT_TRUE (-1), reads as
  // true.
  return value != VARIANT_FALSE;
}

template <typename TObject, typename TMethod>
void PutBool(const TComPtr<TObject>& Object, TMethod Method, bool Value) {
  OleCheck((Object.Get()->*Method)(Value ? VARIANT_TRUE : VARIANT_FALSE));
}

template <typename TValue, typename TObject, typename TMethod>
TValue GetValue(const TComPtr<TObject>& Object, TMethod Method) {
  // Value-initialized, so a numeric or enum property starts at zero before the getter fills it.
  TValue value{};
  OleCheck((Object.Get()->*Method)(&value));
  return value;
}

// The trigger's interface of its kind.
template <typename TKind>
TComPtr<TKind> KindOf(const TComPtr<ITrigger>& Trigger) {
  // The query goes through OleCheck, so a trigger lacking TKind raises instead of returning an
  // empty pointer.
  TComPtr<TKind> kind;
  OleCheck(Trigger.As(kind));
  return kind;
}

}  // namespace ComProperties
