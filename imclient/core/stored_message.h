#pragma once
// The stored message form: the body of every one-to-one and circle chat
// message, on the wire and in the chat log:
//   <message><msg-content>markup</msg-content><char-format>Base64 of the
//   92-byte record</char-format></message>
// Every vertical tab of the markup is written as CR LF; CR travels as a
// character reference so that no XML reader on the way folds CR LF into LF.

#include <string>
#include <string_view>

#include "core/char_format.h"

std::wstring BuildMessageXml(const std::wstring& markup, const ui::CharFormatBytes& format);

// False when `stored` is not an XML element "message". A missing
// "msg-content" gives empty markup; a missing "char-format", or one that
// decodes to fewer than 92 bytes, gives the default format.
bool ParseMessageXml(std::wstring_view stored, std::wstring& markup, ui::CharFormat& format);
