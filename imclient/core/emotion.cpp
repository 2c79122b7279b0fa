/*
 * Builds the message markup of images and emotions, escaping their text for XML, and sets each
 * emotion's key and name.
 */
#include "core/emotion.h"

#include "core/xml_escape.h"

std::wstring CDirectSendImage::ToMarkup() const {
    return L"<OBJECT TYPE=\"IMG\" ID=\"" + ui::EscapeXml(m_fileName) + L"\">[图片]</OBJECT>";
}

namespace ui {

std::wstring CEmotion::ToMarkup() const { return EscapeXml(m_pattern); }

CSystemEmotion::CSystemEmotion(std::wstring pattern, std::wstring name, std::wstring description)
    : CEmotion(std::move(pattern), std::move(description)) {
    // Copied from the member, because the base constructor has already moved the parameter's text
    // away.
    m_key = m_pattern;
    m_name = std::move(name);
}

CStockEmotion::CStockEmotion(std::wstring pattern, std::wstring name, std::wstring description)
    : CEmotion(std::move(pattern), std::move(description)) {
    m_key = m_pattern;
    m_name = std::move(name);
}

}  // namespace ui
