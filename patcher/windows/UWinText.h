// Text between the apply library (UTF-8) and the Win32 API (UTF-16).
#pragma once

#include <string>

std::wstring WideFromUtf8(const std::string &text);
std::string Utf8FromWide(const std::wstring &text);
